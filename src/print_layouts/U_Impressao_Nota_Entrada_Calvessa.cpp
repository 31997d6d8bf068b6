// U_Impressao_Nota_Entrada_Calvessa.cpp - the Calvessa firm's layout (160 x 86, 8 lpi, 20 cpi):
// the invoice's supplier as the party, its query and marking tagged
// "PRG#7873" and its items "PRG#7783"; the observations in pieces of 133
// from the second line below the last item; 20 item and observation lines.
//
// Company 3 goes to the Tuvarro layout with the same arguments, then the
// silent abort: no page of its own.
#include "print_layouts/U_Impressao_Nota_Entrada_Calvessa.h"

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
    t.geometria = {160, 86, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.limiteItens = 20;
    t.formulario = {6, 113};
    t.naturezaCodigo = {14, 56};
    t.naturezaNome = {14, 12};
    t.parte.nome = {18, 12};
    t.parte.documento = {18, 101};
    t.parte.emissao = {18, 140};
    t.parte.endereco = {20, 12};
    t.parte.cep = {20, 112};
    t.parte.entrada = {20, 140};
    t.parte.cidade = {23, 12};
    t.parte.fone = {23, 65};
    t.parte.uf = {23, 91};
    t.parte.inscricao = {23, 98};
    t.primeiraLinhaItem = 29;
    t.itemCodigo = 12;
    t.itemDescricao = 22;
    t.itemUnidade = 91;
    t.itemQuantidade = 96;
    t.itemUnitario = 109;
    t.itemTotal = 133;
    t.itemAliquota = 147;
    t.totaisLinha1 = 57;
    t.totaisLinha2 = 59;
    t.totaisColunas = {23, 52, 83, 111, 141};
    t.transporte = {{63, 12}, {63, 93}, {63, 100}, {63, 126}, {65, 12},  {65, 85},
                    {65, 118}, {65, 124}, {68, 15}, {68, 38},  {68, 120}, {68, 141}};
    t.obsColuna = 22;
    t.obsTamanho = 133;
    t.obsSalto = 1;
    return t;
  }();
  return m;
}

}  // namespace

void imprime_nota_entrada_calvessa(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint, double SequencialNota) {
  if (EmpresaDaNota(SequencialNota) == 3) {
    imprime_nota_entrada_tuvarro(Owner, RDprint, SequencialNota);
    platform::Abort();
  }
  ImprimePaginaUnica(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
