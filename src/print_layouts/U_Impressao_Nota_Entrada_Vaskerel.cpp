// U_Impressao_Nota_Entrada_Vaskerel.cpp - the Vaskerel layout (175 x 96, 8 lpi,
// 20 cpi, every field in the default style, 20 items) through the preview.
#include "print_layouts/U_Impressao_Nota_Entrada_Vaskerel.h"

#include "print_layouts/ImpressaoClienteTransportadora.h"

namespace print_layouts {

namespace {

using namespace platform::print;

// The map is built once, on the first call, and the same constant object is handed out afterwards,
// so a print cannot alter the layout for the next one. Positions are pairs of line and column,
// while the item fields hold a column only, because their line changes with each item.
const TMapaClienteTransportadora& mapa() {
  static const TMapaClienteTransportadora m = [] {
    // Value-initialised, so a field not assigned below keeps its default rather than an undefined
    // value.
    TMapaClienteTransportadora t{};
    t.geometria = {175, 96, TQteLpp::Oito, TTamanhoFonte::S20cpp, true};
    t.limiteItens = 20;
    t.xx = {4, 125};
    t.formulario = {4, 155};
    t.formularioRodape = {90, 151};
    t.naturezaNome = {11, 2};
    t.naturezaCodigo = {11, 62};
    t.nome = {15, 2};
    t.documento = {15, 110};
    t.emissao = {15, 151};
    t.endereco = {17, 2};
    t.bairro = {17, 90};
    t.cep = {17, 130};
    t.entrada = {17, 151};
    t.cidade = {20, 2};
    t.fone = {20, 75};
    t.uf = {20, 103};
    t.inscricao = {20, 115};
    t.primeiraLinhaItem = 32;
    t.itemCodigo = 1;
    t.itemDescricao = 11;
    t.itemClassificacao = 87;
    t.itemSituacao = 93;
    t.itemUnidade = 100;
    t.itemQuantidade = 104;  // past the unit at 100, which the quantity's blanks would cover there
    t.itemUnitario = 122;
    t.itemTotal = 145;
    t.itemAliquota = 160;
    t.obsColuna = 2;
    t.baseIcms = {60, 3};
    t.valorIcms = {60, 40};
    t.totalProdutos = {60, 145};
    t.frete = {63, 3};
    t.valorIpi = {63, 110};
    t.valorTotal = {63, 145};
    t.transpNome = {67, 2};
    t.tipoFrete = {67, 89};
    t.transpDocumento = {67, 135};
    t.transpEndereco = {69, 2};
    t.transpCidade = {69, 75};
    t.transpUf = {69, 124};
    t.transpInscricao = {69, 135};
    t.volumes = {72, 6};
    t.especie = {72, 30};
    t.pesoBruto = {72, 128};
    t.pesoLiquido = {72, 150};
    return t;
  }();
  return m;
}

}  // namespace

// Holds no printing steps of its own: whatever is particular to this layout is in mapa().
void imprime_nota_entrada_vaskerel(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota) {
  ImprimeClienteTransportadora(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
