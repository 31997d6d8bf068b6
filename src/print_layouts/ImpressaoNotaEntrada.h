// ImpressaoNotaEntrada.h - the common frame of the entry-invoice print
// layouts: their queries, formats, page set-up, closing and marking, and
// the single-page frame that a layout fills with its print map.
//
// A layout runs, in this order (ImprimePaginaUnica):
//
//   1. the Common query (and the due-date query when it prints due dates)
//   2. the page geometry written to the print component, Abrir
//   3. for the invoice's row (the first of the Common query): header, amount in words, due dates, items and
//      observation lines, capacity test, totals, carrier
//   4. closing the page (FechaPagina): Novapagina, the printer dialog on the
//      component's first use (Tag 0 -> 1), Fechar
//   5. the marking (MarcaImpressa): USO_INTERNO = 'I'
//
// Whatever ends a layout before Fechar (no invoice, too many items, the
// printer dialog cancelled, an error) cancels the open job: nothing reaches
// the printer and the invoice stays unmarked.
#pragma once

#include "platform/print/RDprint.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db {
class TQuery;
}
namespace platform::vcl {
class TComponent;
}

namespace print_layouts {

using platform::print::TRDprint;

// ---- geometry ------------------------------------------------------------------

/// The page of an export: columns × lines, lines per inch, default pitch, spooler (nullopt: as the caller set it).
struct TGeometria {
  int colunas;
  int linhas;
  platform::print::TQteLpp lpp;
  platform::print::TTamanhoFonte fonte;
  std::optional<bool> spooler;
};
void AplicaGeometria(TRDprint& rd, const TGeometria& g);

// ---- queries -------------------------------------------------------------------

/// The company pre-query; `tag` "" for the untagged one ("PRG #7955": "SELECT /*PRG #7955*/ codigo_empresa").
std::string SqlEmpresaNota(std::string_view tag);
/// The Common query with the layout's tag ("PRG#7783").
std::string SqlComum(std::string_view tag);
/// The due-date query; `tag` "" for the untagged one.
std::string SqlVencimentos(std::string_view tag);
/// The item query; `qtdItens` adds COUNT(1) OVER() QTD_ITENS (the paged layouts).
std::string SqlItens(std::string_view tag, bool qtdItens = false);
/// The marking statement (without the block's COMMIT: MarcaImpressa runs it under a guard).
std::string SqlMarcacao(std::string_view tag);

/// codigo_empresa of the invoice; 0 when there is no such invoice. Database errors propagate.
double EmpresaDaNota(double sequencial, std::string_view tag = {});
/// A query on "Data_Base", its :SEQUENCIAL_NOTA_ENTRADA set to the key, opened; it lives for the
/// layout's call (the dataset layer's queries take no owner: `owner` is the contract's, unused).
std::unique_ptr<platform::db::TQuery> AbreConsulta(platform::vcl::TComponent* owner, const std::string& sql,
                                                   double sequencial);
/// USO_INTERNO := 'I' under a transaction guard of its own: the caller's open work is not committed.
void MarcaImpressa(double sequencial, std::string_view tag);

// ---- formats -------------------------------------------------------------------

/// "###,###,##0.00" with the Brazilian separators.
std::string Dinheiro(double v);
/// Dinheiro right-aligned in 10 characters.
std::string DinheiroR10(double v);
/// FormatFloat(formato) right-aligned in `largura` characters (a longer text is not cut).
std::string Alinhado(std::string_view formato, double v, int largura);
/// "00#.###".
std::string Quantidade(double v);
/// "#0.0".
std::string Aliquota(double v);
/// "000000".
std::string NumeroFormulario(double v);
/// CNPJ (longer than 11 characters) "99.999.999/9999-99" or CPF "999.999.999-99", cut by
/// positions: missing characters print as nothing ("" gives "..-").
std::string MascaraDocumento(std::string_view digitos);
/// `n` characters of the text from the 1-based character `de` ("" past the end).
std::string Trecho(std::string_view texto, std::size_t de, std::size_t n);
/// The text cut into `maximo` pieces of `tamanho` characters, from 1, tamanho + 1, ...;
/// empty pieces included, the rest dropped.
std::vector<std::string> Pedacos(std::string_view texto, std::size_t tamanho, int maximo = 3);
/// The amount in words, upper case ("" for 0).
std::string ExtensoMaiusculo(double valor);

// ---- closing ---------------------------------------------------------------------

/// Novapagina; on the component's first use (Tag 0) the printer dialog and Tag := 1; Fechar.
/// False, the job cancelled, when the dialog was cancelled.
bool FechaPagina(TRDprint& rd);
/// The overflow: "A nota possui mais itens que o permitido!", the job cancelled, the silent abort.
[[noreturn]] void ExcedeuItens(TRDprint& rd);

/// Cancels a job still open when it goes out of scope: after Fechar there is none.
class TCancelaImpressao {
 public:
  explicit TCancelaImpressao(TRDprint& rd) : m_rd(rd) {}
  ~TCancelaImpressao() { m_rd.Cancelar(); }
  TCancelaImpressao(const TCancelaImpressao&) = delete;
  TCancelaImpressao& operator=(const TCancelaImpressao&) = delete;

 private:
  TRDprint& m_rd;
};

// ---- the single-page frame -------------------------------------------------------

/// A (line, column) of the form; line 0: not printed.
struct TPos {
  int linha = 0;
  int coluna = 0;
};

/// Where a due-date row prints: the line (from the line the amount in words ended on
/// when `aposExtenso`), and the columns of title number, due date and value (r10).
struct TPosVencimento {
  bool aposExtenso;
  int linha;
  int numero, vencimento, valor;
};

/// The print map of a single-page layout.
struct TMapaPaginaUnica {
  const char* tag;             ///< Common and item queries, marking
  const char* tagVencimentos;  ///< "" untagged
  TGeometria geometria;
  int limiteItens;
  // header
  TPos xx, formulario, naturezaNome, naturezaCodigo, nome, documento, emissao, endereco, bairro, cep, entrada,
      cidade, fone, uf, inscricao, hora;
  /// The amount in words, pieces of 80 on consecutive lines; line 0: not printed.
  TPos extenso;
  std::vector<TPosVencimento> vencimentos;
  // items: the counter starts one line above the first item line
  int primeiraLinhaItem;
  int itemCodigo, itemDescricao, itemUnidade, itemQuantidade, itemUnitario, itemTotal, itemAliquota;
  int obsColuna;
  std::size_t obsTamanho;
  // totals
  int totaisLinha1, totaisLinha2;
  std::array<int, 5> totaisColunas;
  // carrier
  TPos transpNome, tipoFrete, placa, transpDocumento, transpEndereco, transpCidade, transpUf, transpInscricao,
      volumes, especie, pesoBruto, pesoLiquido;
  /// The form number once more near the foot; line 0: not printed.
  TPos formularioRodape;
  /// The item copy list from this line; 0: none. Columns of code, description, quantity, unit value, total.
  int copiaLinha;
  std::array<int, 5> copiaColunas;
};

/// Prints the invoice with the map (steps 1 to 5 above). No invoice of that key: nothing printed or
/// shown; too many items: the overflow (silent abort); the dialog cancelled: nothing printed or marked.
void ImprimePaginaUnica(platform::vcl::TComponent* Owner, TRDprint* RDprint, double SequencialNota,
                        const TMapaPaginaUnica& mapa);

}  // namespace print_layouts
