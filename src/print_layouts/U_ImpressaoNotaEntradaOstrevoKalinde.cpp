// U_ImpressaoNotaEntradaOstrevoKalinde.cpp - the Ostrevo-Kalinde layout
// (165 x 88, 8 lpi, 20 cpi, "PRG #7955"): the invoice's customer as the
// party, items from line 24, 32 a page (31 after the carried line), and on
// the last page the customer and the invoice value at the foot
// (ImpressaoPaginada.h). No company dispatch.
#include "print_layouts/U_ImpressaoNotaEntradaOstrevoKalinde.h"

#include "print_layouts/ImpressaoPaginada.h"

namespace print_layouts {

namespace {

using namespace platform::print;

constexpr const char* k8 = "********";

// Fills the map once, on the first call, and hands out the same constant object afterwards.
// Positions give line before column, while the geometry gives columns before lines.
const TMapaPaginado& mapa() {
  static const TMapaPaginado m = [] {
    TMapaPaginado t{};
    t.tag = "PRG #7955";
    t.geometria = {165, 88, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.despachaPlantas = false;
    t.primeiraLinha = 23;
    t.capacidade = 32;
    t.formulario = {2, 147, TFonte(negrito | comp12)};
    t.xx = {3, 126};
    t.naturezaNome = {9, 1, comp17};
    t.naturezaCodigo = {9, 61};
    t.parte.nome = {12, 1};
    t.parte.documento = {12, 108};
    t.parte.emissao = {12, 142};
    t.parte.endereco = {14, 1};
    t.parte.bairro = {14, 84};
    t.parte.cep = {14, 120};
    t.parte.entrada = {14, 142};
    t.parte.cidade = {16, 1};
    t.parte.fone = {16, 72};
    t.parte.uf = {16, 101};
    t.parte.inscricao = {16, 107};
    t.parte.hora = {16, 142};
    // Printed along with the page header although it lies at the foot, so continued pages carry
    // the number too.
    t.formularioRodape = {83, 147, comp12};
    t.colunaTransporte = 10;
    t.itemCodigo = 2;
    t.itemDescricao = 11;
    t.itemUnidade = 79;
    t.itemQuantidade = 86;
    t.itemUnitario = 105;
    t.itemTotal = 137;
    t.itemAliquota = 149;
    t.obsColuna = 11;
    t.totaisLinha1 = 59;
    t.totaisLinha2 = 61;
    t.totaisColunas1 = t.totaisColunas2 = {17, 45, 83, 115, 145};
    t.transporte = {{64, 3},  {64, 101}, {64, 107}, {64, 135}, {66, 3},   {66, 76},
                    {66, 129}, {66, 135}, {68, 11}, {68, 27},  {68, 123}, {68, 149}};
    // The text is cut to 60 characters, so it ends by column 94, before the value at 100.
    t.rodapeCliente = {83, 35};
    t.rodapeValor = {83, 100};
    // Fills the totals and carrier lines of a page that continues, where the last page has its
    // values; moving those fields means moving these entries as well.
    t.asteriscos = {{59, 17, k8}, {59, 50, k8}, {59, 82, k8}, {59, 115, k8}, {59, 150, k8},
                    {61, 17, k8}, {61, 50, k8}, {61, 115, k8}, {61, 150, k8},
                    {64, 3, k8},  {64, 107, k8}, {64, 135, k8}, {64, 101, "*"},
                    {66, 3, k8},  {66, 76, k8}, {66, 135, k8}, {66, 129, "**"},
                    {68, 5, k8},  {68, 27, k8}, {68, 125, k8}, {68, 150, k8}, {68, 55, "*****"}, {68, 76, "*****"}};
    return t;
  }();
  return m;
}

}  // namespace

// With dispatch off, the company query still runs, and its failure shows the notice before
// printing goes on.
void ImpressaoNotaEntradaOstrevoKalinde(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota) {
  ImprimePaginado(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
