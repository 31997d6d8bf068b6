// U_Impressao_Nota_Entrada_Zentaro.cpp - the Zentaro firm's general
// entry-invoice layout (160 x 86, 8 lpi, 20 cpi, statements tagged
// "PRG#7783"), the reference member of the layouts: the amount in words
// from line 27 and the first three due dates on the lines where it ended.
//
// Before anything else the company pre-query sends company 4 to the Taquen
// layout and company 5 to the Sorvel layout, with the same arguments, and
// then ends with the silent abort: no page of its own. Every other company,
// also 0 for a key of no invoice, prints here.
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro.h"

#include "platform/Exception.h"
#include "print_layouts/ImpressaoNotaEntrada.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Sorvel.h"
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Taquen.h"

namespace print_layouts {

namespace {

using platform::print::TQteLpp;
using platform::print::TTamanhoFonte;

const TMapaPaginaUnica& mapa() {
  static const TMapaPaginaUnica m = [] {
    TMapaPaginaUnica t{};
    t.tag = "PRG#7783";
    t.tagVencimentos = "";
    t.geometria = {160, 86, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.limiteItens = 20;
    t.xx = {6, 116};
    t.formulario = {4, 117};
    t.naturezaNome = {12, 1};
    t.naturezaCodigo = {12, 51};
    t.parte.nome = {16, 1};
    t.parte.documento = {16, 96};
    t.parte.emissao = {16, 140};
    t.parte.endereco = {19, 1};
    t.parte.cep = {19, 112};
    t.parte.entrada = {19, 140};
    t.parte.cidade = {21, 1};
    t.parte.fone = {21, 61};
    t.parte.uf = {21, 89};
    t.parte.inscricao = {21, 96};
    t.parte.hora = {21, 140};
    t.extenso = {27, 14};
    t.vencimentos = {{true, 0, 101, 123, 145}, {true, 1, 101, 123, 145}, {true, 2, 101, 123, 145}};
    t.primeiraLinhaItem = 33;
    t.itemCodigo = 1;
    t.itemDescricao = 11;
    t.itemUnidade = 84;
    t.itemQuantidade = 97;
    t.itemUnitario = 113;
    t.itemTotal = 135;
    t.itemAliquota = 149;
    t.obsColuna = 11;
    t.obsTamanho = 80;
    t.totaisLinha1 = 56;
    t.totaisLinha2 = 59;
    t.totaisColunas = {19, 50, 85, 115, 145};
    t.transporte.nome = {63, 2};
    t.transporte.tipoFrete = {63, 95};
    t.transporte.placa = {63, 100};
    t.transporte.documento = {63, 126};
    t.transporte.endereco = {65, 2};
    t.transporte.cidade = {65, 90};
    t.transporte.uf = {65, 120};
    t.transporte.inscricao = {65, 126};
    t.transporte.volumes = {68, 11};
    t.transporte.especie = {68, 20};
    t.transporte.pesoBruto = {68, 120};
    t.transporte.pesoLiquido = {68, 146};
    return t;
  }();
  return m;
}

}  // namespace

void imprime_nota_entrada_zentaro(platform::vcl::TComponent* Owner, platform::print::TRDprint* RDprint,
                                  double SequencialNota) {
  const double empresa = EmpresaDaNota(SequencialNota);
  if (empresa == 4) {
    imprime_nota_entrada_zentaro_taquen(Owner, RDprint, SequencialNota);
    platform::Abort();
  }
  if (empresa == 5) {
    imprime_nota_entrada_zentaro_sorvel(Owner, RDprint, SequencialNota);
    platform::Abort();
  }
  ImprimePaginaUnica(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
