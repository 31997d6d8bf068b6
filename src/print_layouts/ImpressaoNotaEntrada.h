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
class TField;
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
/// The Common query with the layout's tag ("PRG#7783"); `fornecedor`: its supplier form (the party
/// through TALVO_MAT.FORNECEDOR, no HORA_ENTRADA).
std::string SqlComum(std::string_view tag, bool fornecedor = false);
/// The due-date query; `tag` "" for the untagged one.
std::string SqlVencimentos(std::string_view tag);
/// The item query; `qtdItens` adds COUNT(1) OVER() QTD_ITENS (the paged layouts), `classificacao`
/// C.CODIGO_CLASSIFICACAO.
std::string SqlItens(std::string_view tag, bool qtdItens = false, bool classificacao = false);
/// The marking statement (without the block's COMMIT: MarcaImpressa runs it under a guard);
/// `comNumero` also stores :NOTA_ENTRADA.
std::string SqlMarcacao(std::string_view tag, bool comNumero = false);

/// codigo_empresa of the invoice; 0 when there is no such invoice. Database errors propagate.
double EmpresaDaNota(double sequencial, std::string_view tag = {});
/// A query on "Data_Base", its :SEQUENCIAL_NOTA_ENTRADA set to the key, opened; it lives for the
/// layout's call (the dataset layer's queries take no owner: `owner` is the contract's, unused).
std::unique_ptr<platform::db::TQuery> AbreConsulta(platform::vcl::TComponent* owner, const std::string& sql,
                                                   double sequencial);
/// USO_INTERNO := 'I' (and NOTA_ENTRADA := `numero` when given) under a transaction guard of its
/// own: the caller's open work is not committed.
void MarcaImpressa(double sequencial, std::string_view tag, std::optional<double> numero = std::nullopt);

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
/// Trecho read in place for ASCII text; any other made in `rascunho` (which `texto` may be in).
std::string_view TrechoLido(std::string_view texto, std::size_t de, std::size_t n, std::string& rascunho);
/// The text cut into `maximo` pieces of `tamanho` characters, from 1, tamanho + 1, ...;
/// empty pieces included, the rest dropped.
std::vector<std::string> Pedacos(std::string_view texto, std::size_t tamanho, int maximo = 3);
/// The text's lines, split at its line breaks ("\r\n" or "\n"); none for an empty text.
std::vector<std::string> LinhasDoTexto(std::string_view texto);
/// The amount in words, upper case ("" for 0); `soAZ`: only the letters a to z raised.
std::string ExtensoMaiusculo(double valor, bool soAZ = false);

// ---- closing ---------------------------------------------------------------------

/// Novapagina; on the component's first use (Tag 0) the printer dialog and Tag := 1; Fechar.
/// False when nothing went: the dialog cancelled (the job with it), or Fechar sent nothing (the
/// preview closed without printing).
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

/// The preview on for a layout's call; the caller's setting put back when the call ends.
class TPreviewDaChamada {
 public:
  explicit TPreviewDaChamada(TRDprint& rd) : m_rd(rd), m_antes(rd.OpcoesPreview.Preview) {
    rd.OpcoesPreview.Preview = true;
  }
  ~TPreviewDaChamada() { m_rd.OpcoesPreview.Preview = m_antes; }
  TPreviewDaChamada(const TPreviewDaChamada&) = delete;
  TPreviewDaChamada& operator=(const TPreviewDaChamada&) = delete;

 private:
  TRDprint& m_rd;
  bool m_antes;
};

// ---- the single-page frame -------------------------------------------------------

/// A (line, column) of the form; line 0: not printed.
struct TPos {
  int linha = 0;
  int coluna = 0;
};

/// The party's block: name, document (masked), issue date; address, district, CEP, entry date;
/// city, phone, UF, registration, printing time (HORA_ENTRADA).
struct TPosParte {
  TPos nome, documento, emissao, endereco, bairro, cep, entrada, cidade, fone, uf, inscricao, hora;
};

/// The carrier block: name, freight type, plate (comp12), document (masked); address, city, UF,
/// registration; volumes, their species, gross and net weight (money right 10).
struct TPosTransporte {
  TPos nome, tipoFrete, placa, documento, endereco, cidade, uf, inscricao, volumes, especie, pesoBruto, pesoLiquido;
};

// ---- blocks both frames print ------------------------------------------------------

/// The text at the position, unless its line is 0.
void Imp(TRDprint& rd, TPos p, std::string_view texto);
/// Quantity ("00#.###"), unit value and total (money right 10) of the item row at their
/// columns of `linha`, each only when greater than 0.
void ValoresItem(TRDprint& rd, const platform::db::TQuery& item, int linha, int quantidade, int unitario, int total);
/// As above from the item's three fields, looked up once by the caller.
void ValoresItem(TRDprint& rd, const platform::db::TField& quantidadeUnd, const platform::db::TField& valorUnitario,
                 const platform::db::TField& valorTotal, int linha, int quantidade, int unitario, int total);
/// The two totals lines of the Common query: ICMS base, ICMS value, "0,00", "0,00", products
/// total (right 10); freight, "0,00", "0,00", IPI value, invoice total (right 10).
void ImprimeTotais(TRDprint& rd, const platform::db::TQuery& q, int linha1, const std::array<int, 5>& colunas1,
                   int linha2, const std::array<int, 5>& colunas2);
/// The party's block of the Common query (a field of a position of line 0 is not read).
void ImprimeParte(TRDprint& rd, const platform::db::TQuery& q, const TPosParte& p);
/// The texts of the party block read from the row once, for a block printed on every page (the
/// fields of places not printed are not read).
struct TTextosParte {
  std::array<std::string, 12> textos;
};
TTextosParte TextosParte(const platform::db::TQuery& q, const TPosParte& p);
/// The party block of texts read before, placed as ImprimeParte places them.
void ImprimeParte(TRDprint& rd, const TTextosParte& t, const TPosParte& p);
/// The carrier block of the Common query.
void ImprimeTransporte(TRDprint& rd, const platform::db::TQuery& q, const TPosTransporte& p);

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
  const char* tagItens = nullptr;  ///< the item query's when it is not `tag`
  bool fornecedor = false;         ///< the Common query's supplier form
  TGeometria geometria;
  int limiteItens;
  // header
  TPos xx, formulario, naturezaNome, naturezaCodigo;
  TPosParte parte;
  /// The amount in words, pieces of 80 on consecutive lines; line 0: not printed.
  TPos extenso;
  int extensoPedacos = 3;
  /// Upper case in the letters a to z only (accented ones stay as they are until RemoveAcentos).
  bool extensoSoAZ = false;
  std::vector<TPosVencimento> vencimentos;
  /// Every due date as one running entry "number  date  value" from here, nine blank columns
  /// between entries, a new line at column 1 for an entry that would pass `vencimentosAte`.
  TPos vencimentosCorridos;
  int vencimentosAte = 0;
  // items: the counter starts one line above the first item line
  int primeiraLinhaItem;
  int itemCodigo, itemDescricao, itemUnidade, itemQuantidade, itemUnitario, itemTotal, itemAliquota;
  /// CODIGO_CLASSIFICACAO (the item query with it) and the tax situation; 0: not printed.
  int itemClassificacao = 0, itemSituacao = 0;
  int obsColuna;
  std::size_t obsTamanho;
  /// Blank lines between the last item and the first observation piece.
  int obsSalto = 0;
  // totals
  int totaisLinha1, totaisLinha2;
  std::array<int, 5> totaisColunas;
  TPosTransporte transporte;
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
