// U_Impressao_Nota_Entrada_Zentaro_Lumbra.cpp - the Zentaro firm's Lumbra
// layout (165 x 88, 8 lpi, 20 cpi, spooler off, "PRG #7955"): items from
// line 26, 25 a page, the plain form number at 69/108 on the last page
// (ImpressaoPaginada.h). Companies 4 and 5 go to their plants' layouts.
#include "print_layouts/U_Impressao_Nota_Entrada_Zentaro_Lumbra.h"

#include "print_layouts/ImpressaoPaginada.h"

namespace print_layouts {

namespace {

using namespace platform::print;

// Describes one paged invoice form as a table of lines and columns and prints through the shared
// ImprimePaginado. The entry point forwards its arguments with the map, which is created on first
// use and not changed afterwards. What makes this form differ from its siblings is therefore all
// in the values set in mapa().
constexpr const char* k8 = "********";

const TMapaPaginado& mapa() {
  static const TMapaPaginado m = [] {
    TMapaPaginado t{};
    t.tag = "PRG #7955";
    t.geometria = {165, 88, TQteLpp::Oito, TTamanhoFonte::S20cpp, false};
    t.despachaPlantas = true;
    t.primeiraLinha = 25;
    t.capacidade = 25;
    t.xx = {2, 122};
    t.formulario = {3, 147, expandido};
    t.formularioRodape = {83, 147, expandido};
    t.naturezaNome = {9, 3};
    t.naturezaCodigo = {9, 55};
    t.parte.nome = {12, 3};
    t.parte.documento = {12, 108};
    t.parte.emissao = {12, 150};
    t.parte.endereco = {14, 3};
    t.parte.cep = {14, 119};
    t.parte.entrada = {14, 150};
    t.parte.cidade = {16, 3};
    t.parte.fone = {16, 64};
    t.parte.uf = {16, 93};
    t.parte.inscricao = {16, 103};
    t.parte.hora = {16, 150};
    t.colunaTransporte = 10;
    t.itemCodigo = 2;
    t.itemDescricao = 14;
    t.itemUnidade = 89;
    t.itemQuantidade = 61;
    t.itemUnitario = 120;
    t.itemTotal = 140;
    t.itemAliquota = 153;
    t.obsColuna = 11;
    t.totaisLinha1 = 52;
    t.totaisLinha2 = 54;
    // The assignment runs from right to left: the list goes into totaisColunas2 and is then copied
    // to totaisColunas1, so both rows share their columns.
    t.totaisColunas1 = t.totaisColunas2 = {19, 50, 85, 115, 145};
    t.transporte = {{58, 3},  {58, 99}, {58, 107}, {58, 133}, {60, 2},   {60, 100},
                    {60, 132}, {60, 138}, {62, 11}, {62, 23},  {62, 125}, {62, 149}};
    t.numeroSimples = {69, 108};
    t.asteriscos = {{52, 19, k8}, {52, 50, k8}, {52, 85, k8}, {52, 115, k8}, {52, 145, k8},
                    {54, 19, k8}, {54, 50, k8}, {54, 85, k8}, {54, 115, k8}, {54, 145, k8},
                    {58, 2, k8},  {58, 99, "*"}, {58, 107, k8}, {58, 133, k8},
                    {60, 2, k8},  {60, 96, k8}, {60, 126, "**"}, {60, 133, k8},
                    {62, 5, k8},  {62, 23, k8}, {62, 125, k8}, {62, 149, k8}};
    return t;
  }();
  return m;
}

}  // namespace

void imprime_nota_entrada_zentaro_lumbra(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota) {
  ImprimePaginado(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
