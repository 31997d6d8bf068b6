// ImpressaoClienteTransportadora.h - the frame the Brenhold and Vaskerel
// layouts share: the customer and the carrier the print dialog confirmed on
// the list row (the invoice's own carrier first), statements tagged
// "PRG #7653", the preview on for the call (the caller's setting put back
// after it), one page, the invoice marked once the job was sent from the
// preview.
//
//   header by the map; items from the map's first line, their values only
//   when above 0; the observations line by line after the last item; the
//   capacity test on the items; totals, carrier, the foot number; closing
//   (Novapagina, the printer dialog on the component's first use, Fechar
//   through the preview); the marking.
#pragma once

#include "print_layouts/ImpressaoPaginada.h"

namespace print_layouts {

/// The print map of the Brenhold and Vaskerel layouts (line 0: not printed).
struct TMapaClienteTransportadora {
  TGeometria geometria;
  int limiteItens;
  TPos xx;
  TPosEstilo formulario, formularioRodape, naturezaNome, naturezaCodigo;
  TPosEstilo nome;
  std::size_t nomeTamanho;  ///< 0: whole
  TPos documento, emissao;
  TPosEstilo endereco;
  std::size_t enderecoTamanho;  ///< 0: whole
  TPos bairro, cep, entrada, cidade;
  TPosEstilo fone;
  TPos uf, inscricao;
  // items: first line; the style of every item field; columns
  int primeiraLinhaItem;
  platform::print::TFonte estiloItem;
  int itemCodigo, itemDescricao, itemClassificacao, itemSituacao, itemUnidade, itemQuantidade, itemUnitario,
      itemTotal, itemAliquota;
  int obsColuna;
  // totals and carrier
  TPos baseIcms, valorIcms, totalProdutos, frete, zero, valorIpi, valorTotal;
  TPos transpNome, tipoFrete, transpDocumento, transpEndereco, transpCidade, transpUf, transpInscricao, volumes,
      especie, pesoBruto, pesoLiquido;
};

/// The text filled in front with blanks up to `n` characters (never cut).
std::string PreencheEsquerda(std::string_view texto, std::size_t n);

/// Prints the invoice with the map (steps above).
void ImprimeClienteTransportadora(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota,
                                  const TMapaClienteTransportadora& mapa);

}  // namespace print_layouts
