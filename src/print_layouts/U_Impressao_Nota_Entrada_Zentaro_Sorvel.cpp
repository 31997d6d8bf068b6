// U_Impressao_Nota_Entrada_Zentaro_Sorvel.cpp - the layout of the Zentaro
// firm's Sorvel plant (150 x 96, 8 lpi, 20 cpi, statements tagged
// "PRG#7921"): four due dates, the party's district, the form number again
// at the foot. Also the target of company 5 in the firm's general layouts.
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Sorvel.h"

#include "print_layouts/ImpressaoNotaEntrada.h"

namespace print_layouts {

namespace {

using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

// Holds the positions of a single-page invoice form and prints through the shared
// ImprimePaginaUnica. Unlike the paged layouts, the map has a limit of items and no page capacity,
// and it is passed on unchanged with the caller's arguments. It is built on the first call and
// stays constant, so later calls reuse it.
const TMapaPaginaUnica& mapa() {
  static const TMapaPaginaUnica m = [] {
    TMapaPaginaUnica t{};
    t.tag = "PRG#7921";
    t.tagVencimentos = "PRG#7921";
    t.geometria = {150, 96, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.limiteItens = 20;
    t.xx = {2, 85};
    t.formulario = {2, 120};
    t.naturezaNome = {7, 5};
    t.naturezaCodigo = {7, 47};
    t.parte.nome = {10, 5};
    t.parte.documento = {11, 88};
    t.parte.emissao = {11, 123};
    t.parte.endereco = {12, 5};
    t.parte.bairro = {13, 81};
    t.parte.cep = {13, 104};
    t.parte.entrada = {13, 123};
    t.parte.cidade = {14, 5};
    t.parte.fone = {15, 61};
    t.parte.uf = {15, 81};
    t.parte.inscricao = {15, 92};
    t.parte.hora = {15, 123};
    t.vencimentos = {{false, 17, 12, 38, 57}, {false, 17, 79, 104, 123}, {false, 18, 12, 38, 57},
                     {false, 18, 79, 104, 123}};
    t.primeiraLinhaItem = 21;
    t.itemCodigo = 6;
    t.itemDescricao = 16;
    t.itemUnidade = 87;
    t.itemQuantidade = 72;
    t.itemUnitario = 100;
    t.itemTotal = 118;
    t.itemAliquota = 133;
    t.obsColuna = 16;
    // From column 16, 122 characters end at column 137, inside the 150 columns of the page; moving
    // obsColuna right by more than 13 would pass the edge.
    t.obsTamanho = 122;
    t.totaisLinha1 = 39;
    t.totaisLinha2 = 41;
    t.totaisColunas = {21, 46, 75, 101, 126};
    t.transporte.nome = {44, 5};
    t.transporte.tipoFrete = {45, 89};
    t.transporte.placa = {45, 92};
    t.transporte.documento = {45, 118};
    t.transporte.endereco = {46, 5};
    t.transporte.cidade = {47, 74};
    t.transporte.uf = {47, 102};
    t.transporte.inscricao = {47, 120};
    t.transporte.volumes = {48, 11};
    t.transporte.especie = {48, 32};
    t.transporte.pesoBruto = {49, 100};
    t.transporte.pesoLiquido = {49, 120};
    // Must stay within the 96 lines set in geometria and below the carrier block, whose last line
    // is 49.
    t.formularioRodape = {64, 118};
    return t;
  }();
  return m;
}

}  // namespace

void imprime_nota_entrada_zentaro_sorvel(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                         double SequencialNota) {
  ImprimePaginaUnica(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
