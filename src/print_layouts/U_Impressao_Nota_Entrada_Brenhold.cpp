// U_Impressao_Nota_Entrada_Brenhold.cpp - the Brenhold layout (83 x 72, 6 lpi,
// 10 cpi, compressed styles by field, 11 items) through the preview.
#include "print_layouts/U_Impressao_Nota_Entrada_Brenhold.h"

#include "print_layouts/ImpressaoClienteTransportadora.h"

namespace print_layouts {

namespace {

using namespace platform::print;

// Builds the map on the first call and returns that same constant object from then on, so a change
// here reaches every print of this layout.
const TMapaClienteTransportadora& mapa() {
  static const TMapaClienteTransportadora m = [] {
    TMapaClienteTransportadora t{};
    t.geometria = {83, 72, TQteLpp::Seis, TTamanhoFonte::S10cpp, true};
    t.limiteItens = 11;
    t.xx = {6, 61};
    // A third value sets the style of that field alone; fields without one keep zero there.
    t.formulario = {6, 70, expandido};
    t.formularioRodape = {69, 71, expandido};
    t.naturezaNome = {11, 2, comp17};
    t.naturezaCodigo = {11, 28, comp20};
    t.nome = {14, 2, comp17};
    t.nomeTamanho = 94;
    t.documento = {14, 53};
    t.emissao = {14, 73};
    t.endereco = {16, 2, comp17};
    t.enderecoTamanho = 77;
    t.cep = {16, 62};
    t.entrada = {16, 73};
    t.cidade = {18, 2};
    t.fone = {18, 38, comp17};
    t.uf = {18, 49};
    t.inscricao = {18, 53};
    t.primeiraLinhaItem = 25;
    // One style serves the whole item row, unlike the header, where each field names its own.
    t.estiloItem = comp12;
    t.itemCodigo = 2;
    t.itemDescricao = 8;
    t.itemClassificacao = 36;
    t.itemSituacao = 40;
    t.itemUnidade = 44;
    t.itemQuantidade = 46;
    t.itemUnitario = 57;
    t.itemTotal = 65;
    t.itemAliquota = 76;
    t.obsColuna = 8;
    t.baseIcms = {47, 3};
    t.valorIcms = {47, 20};
    t.totalProdutos = {47, 70};
    t.frete = {49, 3};
    t.zero = {49, 36};
    t.valorIpi = {49, 50};
    t.valorTotal = {49, 70};
    t.transpNome = {52, 2};
    t.tipoFrete = {52, 50};
    t.transpDocumento = {52, 65};
    t.transpEndereco = {54, 2};
    t.transpCidade = {54, 44};
    t.transpUf = {54, 62};
    t.transpInscricao = {54, 66};
    t.volumes = {56, 6};
    t.especie = {56, 19};
    t.pesoBruto = {56, 56};
    t.pesoLiquido = {56, 70};
    return t;
  }();
  return m;
}

}  // namespace

// The map has static storage, so the reference passed on stays valid for as long as the preview
// may need it.
void imprime_nota_entrada_brenhold(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota) {
  ImprimeClienteTransportadora(Owner, RDprint, SequencialNota, mapa());
}

}  // namespace print_layouts
