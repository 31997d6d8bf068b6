// U_Impressao_Nota_Entrada_Zentaro_Wendal.cpp - the Zentaro firm's Wendal
// layout (165 x 88, 8 lpi, 20 cpi, "PRG #7955"): items from line 28, 24 a
// page, the nature compressed to 20 cpi (ImpressaoPaginada.h). Companies 4
// and 5 go to their plants' layouts.
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Wendal.h"

#include "print_layouts/ImpressaoPaginada.h"

namespace print_layouts {

namespace {

using namespace platform::print;

// Gives the shared paged printer the positions of one more invoice form. The entry point passes
// the caller's arguments and the map to ImprimePaginado and does nothing else. The map is filled
// once, on the first call, and is read-only from then on.
constexpr const char* k8 = "********";

const TMapaPaginado& mapa() {
  static const TMapaPaginado m = [] {
    TMapaPaginado t{};
    t.tag = "PRG #7955";
    t.geometria = {165, 88, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.despachaPlantas = true;
    t.primeiraLinha = 27;
    t.capacidade = 24;
    t.xx = {3, 122};
    t.formulario = {1, 147, expandido};
    t.formularioRodape = {81, 147, expandido};
    // The third value sets the print style of this field alone; naturezaCodigo beside it gives
    // none and keeps the default.
    t.naturezaNome = {9, 2, comp20};
    t.naturezaCodigo = {9, 48};
    t.parte.nome = {13, 3};
    t.parte.documento = {13, 104};
    t.parte.emissao = {13, 150};
    t.parte.endereco = {16, 3};
    t.parte.cep = {16, 119};
    t.parte.entrada = {16, 150};
    t.parte.cidade = {19, 3};
    t.parte.fone = {19, 66};
    t.parte.uf = {19, 95};
    t.parte.inscricao = {19, 103};
    t.parte.hora = {19, 150};
    t.colunaTransporte = 10;
    t.itemCodigo = 1;
    t.itemDescricao = 10;
    t.itemUnidade = 75;
    t.itemQuantidade = 79;
    t.itemUnitario = 88;
    t.itemTotal = 110;
    t.itemAliquota = 132;
    t.obsColuna = 10;
    t.totaisLinha1 = 53;
    t.totaisLinha2 = 56;
    t.totaisColunas1 = {18, 45, 80, 110, 145};
    // The second totals row starts at column 19 and the first at 18, so the two rows need separate
    // lists here.
    t.totaisColunas2 = {19, 45, 80, 110, 145};
    t.transporte = {{60, 3},  {60, 92}, {60, 98}, {60, 135}, {62, 3},   {62, 80},
                    {62, 119}, {62, 133}, {65, 11}, {65, 23}, {65, 117}, {65, 145}};
    t.asteriscos = {{53, 18, k8}, {53, 45, k8}, {53, 80, k8}, {53, 110, k8}, {53, 145, k8},
                    {56, 19, k8}, {56, 45, k8}, {56, 80, k8}, {56, 110, k8}, {56, 145, k8},
                    {60, 2, k8},  {60, 92, "*"}, {60, 98, k8}, {60, 133, k8},
                    {62, 3, k8},  {62, 80, k8}, {62, 119, "**"}, {62, 133, k8},
                    {65, 5, k8},  {65, 23, k8}, {65, 117, k8}, {65, 145, k8}};
    return t;
  }();
  return m;
}

}  // namespace

void imprime_nota_entrada_zentaro_wendal(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota) {
  ImprimePaginado(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
