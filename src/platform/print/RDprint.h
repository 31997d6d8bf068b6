// RDprint.h - the dot-matrix text-printing component (TRDprint).
//
// A document is a list of pages; a page is a grid of cells of the default
// pitch, addressed by 1-based line and column. Imp/ImpF write a text from
// its cell on, one character a cell, and overwrite what they cover; a text
// past the configured columns or lines is kept, never cut. Styles are spans
// beside the text and shift nothing. A line keeps its cells as one byte
// each (an ASCII text is copied in as it stands), its styles only once a
// styled text lands on it, and the characters past ASCII beside the bytes.
//
// States of a component:
//
//   1. closed   nothing open (created, after Fechar or Cancelar)
//   2. open     Abrir: an empty first page; Imp/ImpF/Novapagina place on it
//
//   Abrir on an open job cancels that job first; the destructor cancels one
//   still open. Empty pages at the end (Novapagina just before Fechar) are
//   not fed. Fechar makes the printer's bytes (GeraEscP) when anything was
//   placed, writes them to a file of mode 0600 in the folder of the setting
//   PastaImpressaoMatricial (default: the user's private temporary folder),
//   and hands that file to "lp -o raw", to the queue named by the setting
//   FilaImpressora<port> (FilaImpressoraLPT1 for "LPT1"), else to the default
//   queue. UsaGerenciadorImpr is only recorded: lp is the one road.
//
// With OpcoesPreview.Preview on, Fechar first shows the pages in the report
// layer's preview window (DocumentoMatricial); its print button sends the
// job as above and closes the window, closing it sends nothing.
#pragma once

#include "platform/print/Document.h"
#include "platform/vcl/Classes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::print {

/// Default pitch: characters per inch.
enum class TTamanhoFonte : std::uint8_t { S10cpp, S12cpp, S17cpp, S20cpp };
/// Lines per inch.
enum class TQteLpp : std::uint8_t { Seis, Oito };

/// The styles of ImpF, as a set of bits.
enum TEstiloFonte : std::uint16_t {
  negrito = 1 << 0,
  italico = 1 << 1,
  sublinhado = 1 << 2,
  expandido = 1 << 3,
  normal = 1 << 4,
  comp12 = 1 << 5,
  comp15 = 1 << 6,
  comp17 = 1 << 7,
  comp20 = 1 << 8,
};
using TFonte = std::uint16_t;

enum class TModeloImpressora : std::uint8_t { Epson };

/// One placed cell: a character (its code point; U+FFFD for a broken UTF-8 sequence) and the
/// styles of the text it came with.
struct TCelula {
  char32_t ponto = U' ';
  TFonte estilos = 0;
  bool operator==(const TCelula&) const = default;
};

/// A line of a page: its cells from column 1 (index 0). Cells past size() and those never
/// written read as a blank of no style.
class TLinhaMatricial {
 public:
  /// The byte of a cell whose character is past ASCII (its code point is kept beside).
  static constexpr unsigned char kLargo = 0x80;

  /// The cells held (the last ones may be blanks).
  std::size_t size() const { return m_bytes.size(); }
  TCelula Celula(std::size_t k) const;
  /// A byte a cell: the character when ASCII, kLargo for any other.
  std::string_view Bytes() const { return m_bytes; }
  /// The styles of a cell (none past the styled ones).
  TFonte Estilo(std::size_t k) const { return k < m_estilos.size() ? m_estilos[k] : TFonte(0); }
  /// The cells past ASCII (their bytes kLargo) with their characters, by cell.
  const std::vector<std::pair<std::uint32_t, char32_t>>& Largos() const { return m_largos; }
  /// How many leading cells may carry a style; none from there on.
  std::size_t Estilizadas() const { return m_estilos.size(); }
  /// The end of the cells written: from there on only blanks of no style.
  std::size_t Fim() const { return m_fim; }

  /// The text (UTF-8; U+FFFD a cell for a broken sequence) from cell `k` on, in `estilos`,
  /// over what was there.
  void Escreve(std::size_t k, std::string_view texto, TFonte estilos);
  /// Every cell blank again; the storage kept.
  void Limpa();
  /// The same cells (blanks of no style at the end aside).
  bool operator==(const TLinhaMatricial& o) const;

 private:
  void estiliza(std::size_t de, std::size_t ate, TFonte estilos);
  void tiraLargos(std::size_t de, std::size_t ate);

  std::string m_bytes;
  std::size_t m_fim = 0;
  std::vector<TFonte> m_estilos;
  /// The cells past ASCII, by cell.
  std::vector<std::pair<std::uint32_t, char32_t>> m_largos;
};

/// A page: lines (index 0 is line 1).
struct TPaginaMatricial {
  std::vector<TLinhaMatricial> linhas;
};

/// The settings of the document that the printer's bytes are made from.
struct TFormatoMatricial {
  int colunas = 80;
  int linhas = 66;
  TQteLpp lpp = TQteLpp::Seis;
  TTamanhoFonte fonte = TTamanhoFonte::S10cpp;
};

class TRDprint : public vcl::TComponent {
 public:
  explicit TRDprint(vcl::TComponent* owner = nullptr);
  ~TRDprint() override;
  VCL_CLASS(TRDprint, TComponent)

  // ---- properties (the layouts write the first five) -----------------------
  TTamanhoFonte FonteTamanhoPadrao = TTamanhoFonte::S10cpp;
  int TamanhoQteColunas = 80;
  int TamanhoQteLinhas = 66;
  TQteLpp TamanhoQteLPP = TQteLpp::Seis;
  bool UsaGerenciadorImpr = true;
  TModeloImpressora ModeloImpressora = TModeloImpressora::Epson;
  std::string PortaComunicacao = "LPT1";
  /// Accents transliterated (through Transliteracao) when the bytes are made.
  bool Acentuacao = true;
  /// The transliteration of accented text; none set: the text as it stands.
  std::function<std::string(std::string_view)> Transliteracao;
  struct {
    bool Preview = false;
  } OpcoesPreview;
  int MargemSuperior = 10, MargemInferior = 10, MargemEsquerda = 10, MargemDireita = 10;
  int Copias = 1;
  /// The caption of the printer set-up window that Setup shows.
  std::string CaptionSetup = "Imprimir";

  // ---- operations ------------------------------------------------------------
  /// Opens a new document on an empty page; a job still open is cancelled first.
  void Abrir();
  /// The text from (line, column) on in the default style; EPrintError when closed or at a position below 1.
  void Imp(int linha, int coluna, std::string_view texto);
  /// As Imp with the given styles.
  void ImpF(int linha, int coluna, std::string_view texto, TFonte estilos);
  /// Starts the next page.
  void Novapagina();
  /// The printer dialog (the form layer's TPrintDialog) captioned CaptionSetup; true on OK.
  bool Setup();
  /// Closes the document and sends it: false, and no job, when nothing was placed
  /// (also when closed) or when the preview was closed without printing. EPrintError when
  /// the file cannot be written or lp cannot start; the document is closed all the same.
  bool Fechar();
  /// Drops the open document; nothing reaches the printer. Nothing when closed.
  void Cancelar();
  /// True between Abrir and Fechar or Cancelar.
  bool Aberto() const;

  /// The open document's pages (empty when closed).
  const std::vector<TPaginaMatricial>& Paginas() const;
  /// The file written by the last Fechar that sent a job ("" before any).
  const std::string& UltimoArquivo() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// The printer's bytes of the pages (Epson ESC/P), in the given format;
/// `translitera` is applied to each line's text first when set.
std::string GeraEscP(const std::vector<TPaginaMatricial>& paginas, const TFormatoMatricial& formato,
                     const std::function<std::string(std::string_view)>& translitera);

/// The pages as the preview draws them: paper of the format's columns (or the longest line) at
/// its pitch by its lines at its spacing; every run of a line in DejaVu Sans Mono from its
/// column, sized so that a character is as wide as the run's pitch (a compressed style's own,
/// expandido twice as wide; the glyphs follow the font's own advance, which is that pitch, so
/// the PDF places no glyph one by one), bold for negrito, as the printer places them.
/// `translitera` as for GeraEscP.
TReportDocument DocumentoMatricial(const std::vector<TPaginaMatricial>& paginas, const TFormatoMatricial& formato,
                                   const std::function<std::string(std::string_view)>& translitera);

}  // namespace platform::print
