// U_ImpressaoNotaEntradaDravin.cpp - the Dravin plant's layout, the Calvessa
// layout's twin on a longer form with the district (160 x 100, 8 lpi, 20 cpi):
// the invoice's supplier as the party, its query and marking tagged
// "PRG#7873" and its items "PRG#7783"; the observations in pieces of 133
// from the second line below the last item; 20 item and observation lines.
//
// Company 3 goes to the Tuvarro layout with the same arguments, then the
// silent abort: no page of its own.
#include "print_layouts/U_ImpressaoNotaEntradaDravin.h"

#include "platform/Exception.h"
#include "print_layouts/ImpressaoNotaEntrada.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Tuvarro.h"

namespace print_layouts {

namespace {

using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

const TMapaPaginaUnica& mapa() {
  static const TMapaPaginaUnica m = [] {
    TMapaPaginaUnica t{};
    t.tag = "PRG#7873";
    t.tagVencimentos = "";
    t.tagItens = "PRG#7783";
    t.fornecedor = true;
    t.geometria = {160, 100, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.limiteItens = 20;
    t.formulario = {1, 127};
    t.naturezaCodigo = {11, 59};
    t.naturezaNome = {11, 12};
    t.parte.nome = {15, 12};
    t.parte.documento = {15, 114};
    t.parte.emissao = {15, 149};
    t.parte.endereco = {17, 12};
    t.parte.bairro = {17, 89};
    t.parte.cep = {17, 121};
    t.parte.entrada = {17, 149};
    t.parte.cidade = {20, 12};
    t.parte.fone = {20, 66};
    t.parte.uf = {20, 98};
    t.parte.inscricao = {20, 106};
    t.primeiraLinhaItem = 26;
    t.itemCodigo = 11;
    t.itemDescricao = 21;
    t.itemUnidade = 99;
    t.itemQuantidade = 109;
    t.itemUnitario = 124;
    t.itemTotal = 145;
    t.itemAliquota = 157;
    t.totaisLinha1 = 58;
    t.totaisLinha2 = 61;
    t.totaisColunas = {23, 52, 83, 111, 141};
    t.transporte = {{65, 12}, {65, 102}, {65, 107}, {65, 133}, {67, 12},  {67, 87},
                    {67, 128}, {67, 133}, {70, 15}, {70, 28},  {70, 120}, {70, 145}};
    t.obsColuna = 22;
    t.obsTamanho = 133;
    t.obsSalto = 1;
    return t;
  }();
  return m;
}

}  // namespace

void ImprimeNotaEntradaDravin(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint, double SequencialNota) {
  if (EmpresaDaNota(SequencialNota) == 3) {
    imprime_nota_entrada_tuvarro(Owner, RDprint, SequencialNota);
    platform::Abort();
  }
  ImprimePaginaUnica(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
