// U_Impressao_Nota_Entrada_Zentaro_Taquen.cpp - the layout of the Zentaro
// firm's Taquen plant (150 x 96, 8 lpi, 20 cpi): five due dates in two
// groups on lines 17 to 19, the form number again at the foot and the item
// copy list from line 72. Also the target of company 4 in the firm's
// general layouts.
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Taquen.h"

#include "print_layouts/ImpressaoNotaEntrada.h"

namespace print_layouts {

namespace {

using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

const TMapaPaginaUnica& mapa() {
  static const TMapaPaginaUnica m = [] {
    TMapaPaginaUnica t{};
    t.tag = "PRG#7783";
    t.tagVencimentos = "";
    t.geometria = {150, 96, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.limiteItens = 20;
    t.xx = {3, 100};
    t.formulario = {3, 120};
    t.naturezaNome = {8, 5};
    t.naturezaCodigo = {8, 48};
    t.parte.nome = {11, 5};
    t.parte.documento = {11, 92};
    t.parte.emissao = {11, 123};
    t.parte.endereco = {13, 5};
    t.parte.cep = {13, 104};
    t.parte.entrada = {13, 123};
    t.parte.cidade = {15, 5};
    t.parte.fone = {15, 61};
    t.parte.uf = {15, 83};
    t.parte.inscricao = {15, 92};
    t.parte.hora = {15, 123};
    t.vencimentos = {{false, 17, 12, 38, 57}, {false, 17, 79, 104, 123}, {false, 18, 12, 38, 57},
                     {false, 18, 79, 104, 123}, {false, 19, 79, 104, 123}};
    t.primeiraLinhaItem = 22;
    t.itemCodigo = 9;
    t.itemDescricao = 16;
    t.itemUnidade = 82;
    t.itemQuantidade = 91;
    t.itemUnitario = 104;
    t.itemTotal = 122;
    t.itemAliquota = 134;
    t.obsColuna = 16;
    t.obsTamanho = 122;
    t.totaisLinha1 = 43;
    t.totaisLinha2 = 45;
    t.totaisColunas = {21, 46, 75, 101, 126};
    t.transporte.nome = {48, 5};
    t.transporte.tipoFrete = {48, 89};
    t.transporte.placa = {48, 92};
    t.transporte.documento = {48, 120};
    t.transporte.endereco = {50, 5};
    t.transporte.cidade = {50, 74};
    t.transporte.uf = {50, 102};
    t.transporte.inscricao = {50, 120};
    t.transporte.volumes = {52, 11};
    t.transporte.especie = {52, 32};
    t.transporte.pesoBruto = {52, 100};
    t.transporte.pesoLiquido = {52, 120};
    t.formularioRodape = {66, 118};
    t.copiaLinha = 72;
    t.copiaColunas = {9, 17, 101, 108, 122};
    return t;
  }();
  return m;
}

}  // namespace

void imprime_nota_entrada_zentaro_taquen(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                         double SequencialNota) {
  ImprimePaginaUnica(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
