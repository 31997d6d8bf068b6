// U_ImpressaoNotaEntradaVelmora.cpp - the Velmora layout (160 x 66, 6 lpi,
// 20 cpi, "PRG#7783"): the invoice's supplier as the party, every payable
// title in one running line from 18/1 ("number  date  value", nine blank
// columns between, a new line past column 146), the registration on line
// 21, items from line 22 and 13 item and observation lines.
#include "print_layouts/U_ImpressaoNotaEntradaVelmora.h"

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
    t.fornecedor = true;
    t.geometria = {160, 66, TQteLpp::Seis, TTamanhoFonte::S20cpp, true};
    t.limiteItens = 13;
    t.xx = {4, 111};
    t.formulario = {4, 128};
    t.naturezaNome = {9, 1};
    t.naturezaCodigo = {9, 52};
    t.parte.nome = {12, 1};
    t.parte.documento = {12, 96};
    t.parte.emissao = {12, 138};
    t.parte.endereco = {14, 1};
    t.parte.bairro = {14, 83};
    t.parte.cep = {14, 111};
    t.parte.entrada = {14, 138};
    t.parte.cidade = {16, 1};
    t.parte.fone = {16, 68};
    t.parte.uf = {16, 89};
    t.parte.inscricao = {21, 96};
    t.vencimentosCorridos = {18, 1};
    t.vencimentosAte = 146;
    t.primeiraLinhaItem = 22;
    t.itemCodigo = 1;
    t.itemDescricao = 9;
    t.itemUnidade = 93;
    t.itemQuantidade = 97;
    t.itemUnitario = 108;
    t.itemTotal = 127;
    t.itemAliquota = 145;
    t.obsColuna = 9;
    t.obsTamanho = 80;
    t.totaisLinha1 = 41;
    t.totaisLinha2 = 43;
    t.totaisColunas = {19, 50, 85, 115, 140};
    t.transporte = {{46, 2},  {46, 73}, {46, 79}, {46, 105}, {48, 2},   {48, 70},
                    {48, 97}, {48, 105}, {50, 11}, {50, 20}, {50, 105}, {50, 138}};
    return t;
  }();
  return m;
}

}  // namespace

void ImpressaoNotaEntradaVelmora(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                 double SequencialNota) {
  ImprimePaginaUnica(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
