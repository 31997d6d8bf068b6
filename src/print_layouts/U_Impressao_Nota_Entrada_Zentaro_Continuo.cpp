// U_Impressao_Nota_Entrada_Zentaro_Continuo.cpp - the Zentaro firm's
// layout for continuous forms (160 x 88, 8 lpi, 20 cpi, "PRG #7955"):
// items from line 28, 25 a page (24 after the carried line), the invoice
// on as many pages as it needs (ImpressaoPaginada.h). Companies 4 and 5
// go to their plants' layouts.
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Continuo.h"

#include "print_layouts/ImpressaoPaginada.h"

namespace print_layouts {

namespace {

using namespace platform::print;

// Supplies the coordinates of one paged invoice form and hands them to the shared printing
// routine. The entry point adds its own map to the arguments it received and calls
// ImprimePaginado; no invoice data is read here. The map is built on the first call and then
// shared read-only, so a change to the form is a change of numbers in mapa().
constexpr const char* k8 = "********";

const TMapaPaginado& mapa() {
  // The lambda fills a local map so that the static can be const; fields left out, such as
  // numeroSimples, keep the struct's initial value.
  static const TMapaPaginado m = [] {
    TMapaPaginado t{};
    t.tag = "PRG #7955";
    t.geometria = {160, 88, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.despachaPlantas = true;
    t.primeiraLinha = 27;
    t.capacidade = 25;
    t.xx = {3, 122};
    t.formulario = {4, 147, expandido};
    t.formularioRodape = {84, 147, expandido};
    t.naturezaNome = {10, 2};
    t.naturezaCodigo = {10, 55};
    t.parte.nome = {13, 2};
    t.parte.documento = {13, 104};
    t.parte.emissao = {13, 150};
    t.parte.endereco = {15, 2};
    t.parte.cep = {15, 119};
    t.parte.entrada = {15, 150};
    t.parte.cidade = {17, 2};
    t.parte.fone = {17, 64};
    t.parte.uf = {17, 93};
    t.parte.inscricao = {17, 103};
    t.parte.hora = {17, 150};
    t.colunaTransporte = 10;
    t.itemCodigo = 2;
    t.itemDescricao = 14;
    t.itemUnidade = 89;
    t.itemQuantidade = 100;
    t.itemUnitario = 120;
    t.itemTotal = 140;
    t.itemAliquota = 153;
    t.obsColuna = 11;
    t.totaisLinha1 = 57;
    t.totaisLinha2 = 59;
    t.totaisColunas1 = t.totaisColunas2 = {17, 50, 85, 115, 145};
    t.transporte = {{63, 3},  {63, 99}, {63, 107}, {63, 133}, {65, 2},   {65, 96},
                    {65, 126}, {65, 133}, {67, 11}, {67, 23},  {67, 125}, {67, 149}};
    t.asteriscos = {{57, 17, k8}, {57, 50, k8}, {57, 85, k8}, {57, 115, k8}, {57, 145, k8},
                    {59, 17, k8}, {59, 50, k8}, {59, 85, k8}, {59, 115, k8}, {59, 145, k8},
                    {63, 2, k8},  {63, 99, "*"}, {63, 107, k8}, {63, 133, k8},
                    {65, 2, k8},  {65, 96, k8}, {65, 126, "**"}, {65, 133, k8},
                    {67, 5, k8},  {67, 23, k8}, {67, 126, k8}, {67, 151, k8}};
    return t;
  }();
  return m;
}

}  // namespace

void imprime_nota_entrada_zentaro_continuo(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota) {
  ImprimePaginado(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
