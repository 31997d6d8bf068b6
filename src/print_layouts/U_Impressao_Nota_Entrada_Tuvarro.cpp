// U_Impressao_Nota_Entrada_Tuvarro.cpp - the Tuvarro plant's layout (160 x
// 86, 8 lpi, 20 cpi, "PRG#7783"), reached only from the Calvessa and
// Dravin layouts for company 3: the invoice's supplier as the party, the
// amount in words in one piece of 80 at 22/58 (only a to z raised), the
// first two payable titles on lines 22 and 23, the items' fiscal
// classification and tax situation.
#include "print_layouts/U_Impressao_Nota_Entrada_Tuvarro.h"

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
    t.geometria = {160, 86, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.limiteItens = 20;
    t.xx = {7, 116};
    t.formulario = {5, 116};
    t.naturezaCodigo = {12, 1};
    t.naturezaNome = {12, 6};
    t.parte.nome = {15, 1};
    t.parte.documento = {15, 96};
    t.parte.emissao = {15, 136};
    t.parte.endereco = {17, 1};
    t.parte.cep = {17, 112};
    t.parte.entrada = {17, 136};
    t.parte.cidade = {19, 1};
    t.parte.fone = {19, 63};
    t.parte.uf = {19, 89};
    t.parte.inscricao = {19, 96};
    t.extenso = {22, 58};
    t.extensoPedacos = 1;
    t.extensoSoAZ = true;
    t.vencimentos = {{false, 22, 1, 40, 22}, {false, 23, 1, 40, 22}};
    t.primeiraLinhaItem = 30;
    t.itemCodigo = 1;
    t.itemDescricao = 11;
    t.itemClassificacao = 65;
    t.itemSituacao = 70;
    t.itemUnidade = 77;
    t.itemQuantidade = 87;
    t.itemUnitario = 97;
    t.itemTotal = 119;
    t.itemAliquota = 131;
    t.obsColuna = 11;
    t.obsTamanho = 80;
    t.totaisLinha1 = 66;
    t.totaisLinha2 = 68;
    t.totaisColunas = {19, 48, 77, 104, 133};
    t.transporte = {{71, 2},  {71, 85}, {71, 90}, {71, 126}, {73, 2},   {73, 90},
                    {73, 105}, {73, 126}, {75, 11}, {75, 20}, {75, 106}, {75, 133}};
    return t;
  }();
  return m;
}

}  // namespace

void imprime_nota_entrada_tuvarro(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                  double SequencialNota) {
  ImprimePaginaUnica(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
