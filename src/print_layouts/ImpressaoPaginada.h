// ImpressaoPaginada.h - the paged frame of the entry-invoice layouts: an
// invoice continues over as many form pages as its items need (the paged
// Zentaro layouts and Ostrevo-Kalinde, each with its own print map).
//
// One call, in this order:
//
//   1. the company pre-query ("PRG #7955"); when it fails, the notice
//      "Nota Fiscal não encontrada para impressão." and company 0; the
//      map's dispatch sends company 4 or 5 to its plant layout, then the
//      silent abort
//   2. the Common query, the page geometry, Abrir
//   3. per invoice row (a new page before every row but the first): the
//      page header (it puts the line counter at its first value and the
//      page's count at 0), then per item: line, item index and page count
//      up by one; a page break before the item when the page count passes
//      the capacity, or at the last item (QTD_ITENS) when it and the
//      observation lines (ceil(length / 130)) pass it:
//        "A TRANSPORTAR....           " and the subtotal on the item's line,
//        the star fill, Novapagina, the page header, on the next line
//        "DE TRANSPORTE....           " and the subtotal, the page count 2,
//        the item on the line after
//      the item (its values when above 0) and its total into the subtotal
//      (always); after the last item the observations in pieces of 130;
//      totals, carrier and the map's foot on the last page
//   4. the final part: the printer dialog on the component's first use
//      (Tag 0 -> 1; Cancel cancels the job), Fechar; the invoices marked
//      once Fechar sent the job
//
// An error while composing cancels the job and marks nothing; a failed
// marking leaves the job sent and the invoice unmarked, its error to the caller.
#pragma once

#include "print_layouts/ImpressaoNotaEntrada.h"

#include <array>
#include <string>
#include <vector>

namespace print_layouts {

/// A position printed in a style (0: the default).
struct TPosEstilo {
  int linha = 0;
  int coluna = 0;
  platform::print::TFonte estilos = 0;
};

/// One text of the star fill.
struct TAsterisco {
  int linha, coluna;
  const char* texto;
};

/// The print map of a paged layout.
struct TMapaPaginado {
  const char* tag;  ///< every statement's ("PRG #7955")
  TGeometria geometria;
  /// Company 4 and 5 to the Taquen and Sorvel layouts (the Zentaro firm's dispatch).
  bool despachaPlantas;
  int primeiraLinha;  ///< the line counter after every page header
  int capacidade;     ///< item and observation lines per page
  // page header
  TPos xx;
  TPosEstilo formulario, formularioRodape, naturezaNome;
  TPos naturezaCodigo;
  TPosParte parte;
  // items, carry lines and observations
  int colunaTransporte;
  int itemCodigo, itemDescricao, itemUnidade, itemQuantidade, itemUnitario, itemTotal, itemAliquota;
  int obsColuna;
  // the last page
  int totaisLinha1, totaisLinha2;
  std::array<int, 5> totaisColunas1, totaisColunas2;
  TPosTransporte transporte;
  TPos numeroSimples;   ///< the form number "000000" without style; line 0: none
  TPos rodapeCliente;   ///< "Cliente: " and the party, cut to 60; line 0: none
  TPos rodapeValor;     ///< "Valor Total: " and the invoice total as money; line 0: none
  /// Every page that ends with a page break.
  std::vector<TAsterisco> asteriscos;
};

/// Prints the invoice with the map (steps above).
void ImprimePaginado(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota,
                     const TMapaPaginado& mapa);

}  // namespace print_layouts
