// Planilha.cpp - the XLSX writer over libxlsxwriter and what both writers share.
//
// The XLSX workbook runs in libxlsxwriter's constant-memory mode: each row
// goes to its temporary storage once the next begins, so a sheet of a
// million rows costs no more memory than one of ten. Texts are inline
// strings in that mode. libxlsxwriter writes the zip under our temporary
// name when the workbook closes; the rename then puts it in place.
#include "core/Planilha.h"

#include "core/Planilha_p.h"
#include "core/utils/Caracteres.h"
#include "platform/os/AtomicFile.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <cmath>
#include <map>

namespace core {

TPlanilha::~TPlanilha() = default;

int TPlanilha::MaxLinhas(FormatoPlanilha f) {
  switch (f) {
    case FormatoPlanilha::Xlsx: return 1048576;
    case FormatoPlanilha::Xls: return 65536;
  }
  return 0;
}

int TPlanilha::MaxColunas(FormatoPlanilha f) {
  switch (f) {
    case FormatoPlanilha::Xlsx: return 16384;
    case FormatoPlanilha::Xls: return 256;
  }
  return 0;
}

namespace planilha {

// ---- cell order ------------------------------------------------------------------

void OrdemCelulas::VerificaColuna(int coluna) const {
  // Kept apart from Verifica so that Largura can check a column without moving the write position.
  // Indexes count from 0; messages show them from 1.
  if (coluna < 0 || coluna >= m_maxColunas)
    throw EPlanilhaError("A coluna " + std::to_string(coluna + 1) +
                         " excede o limite de colunas do formato (" + std::to_string(m_maxColunas) +
                         ").");
}

// More than a check: it also records the cell as the last one written, so call it exactly once per
// cell. A second call for the same cell throws. A refused cell leaves the recorded position as it
// was.
void OrdemCelulas::Verifica(int linha, int coluna) {
  if (linha < 0 || linha >= m_maxLinhas)
    throw EPlanilhaError("A linha " + std::to_string(linha + 1) +
                         " excede o limite de linhas do formato (" + std::to_string(m_maxLinhas) +
                         ").");
  VerificaColuna(coluna);
  // One ascending number per cell: in XLSX, row 2 column 3 gives 2 * 16384 + 3 = 32771. The last
  // cell gives 17179869183, past 32 bits, hence the long long.
  const long long pos = (long long)linha * m_maxColunas + coluna;
  if (pos <= m_ultima)
    throw EPlanilhaError("Célula fora de ordem: linha " + std::to_string(linha + 1) + ", coluna " +
                         std::to_string(coluna + 1) + ".");
  m_ultima = pos;
}

// ---- texts -------------------------------------------------------------------------

std::u32string Decodifica(std::string_view texto, std::size_t limite) {
  std::u32string out;
  // The limit counts decoded characters, not bytes, so a cut never splits a multi-byte sequence.
  for (std::size_t i = 0; i < texto.size() && out.size() < limite;) {
    const Caractere c = LeCaractere(texto, i);
    out += c.codigo;
    i += c.tamanho;
  }
  return out;
}

// The result views either the caller's text or the buffer, so it lasts only until one of them
// changes.
std::string_view Saneia(std::string_view texto, std::string& buffer) {
  // A text never has more characters than bytes, so a short ASCII one needs no scan.
  if (texto.size() <= kMaxCaracteres && SomenteAscii(texto)) return texto;
  std::size_t i = 0, n = 0;
  bool limpo = true;
  while (i < texto.size() && n < kMaxCaracteres) {
    const Caractere c = LeCaractere(texto, i);
    // Valid UTF-8 takes two bytes or more from 0x80 up, so such a byte must be re-encoded.
    if (c.tamanho == 1 && c.codigo >= 0x80) limpo = false;  // a byte of single-byte text
    i += c.tamanho;
    ++n;
  }
  // Stopping before the end means the character limit was reached; even valid text must then be
  // rebuilt shorter.
  if (limpo && i == texto.size()) return texto;
  buffer.clear();
  for (char32_t cp : Decodifica(texto)) AcrescentaCaractere(buffer, cp);
  return buffer;
}

// ---- dates ---------------------------------------------------------------------------

std::optional<double> SerialData(platform::TDateTime dt) {
  // TDateTime counts days from 30/12/1899, as the spreadsheet's serial does from
  // 01/03/1900 on; before that the serial is one less (it counts a 29/02/1900).
  if (!(dt >= 2)) return std::nullopt;
  // 01/01/1900 is 2 and becomes serial 1; 28/02/1900 is 60 and becomes 59; 01/03/1900 stays 61.
  // The skipped 60 is the day that never existed.
  return dt < 61 ? dt - 1 : dt;
}

bool TemHora(platform::TDateTime dt) {
  const double dia = std::floor(dt);
  // The fraction of the day in milliseconds: 45000.5 gives 43200000, a time. Under half a
  // millisecond past midnight counts as rounding noise, and the cell gets the plain date format.
  return std::fabs(dt - dia) * 86400000.0 >= 0.5;
}

std::string NomeAba(std::string_view aba) {
  std::string nome;
  // Cut first, then replaced one for one, so the length stays within 31: "Jan/2024" becomes
  // "Jan_2024".
  for (char32_t cp : Decodifica(aba, 31))
    AcrescentaCaractere(nome, std::u32string_view(U"[]:*?/\\").find(cp) == std::u32string_view::npos ? cp : U'_');
  return nome.empty() ? "Plan1" : nome;
}

// ---- XLSX ------------------------------------------------------------------------------

namespace {

// Each written cell passes m_ordem once before it reaches the library, because constant-memory
// mode cannot go back to a row already flushed.
class PlanilhaXlsx final : public TPlanilha {
 public:
  PlanilhaXlsx(const std::string& arquivo, std::string_view aba)
      : m_temp(arquivo), m_ordem(MaxLinhas(FormatoPlanilha::Xlsx), MaxColunas(FormatoPlanilha::Xlsx)) {
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    opcoes.use_zip64 = LXW_TRUE;
    ::close(m_temp.Release());
    m_wb = workbook_new_opt(m_temp.Path().c_str(), &opcoes);
    if (!m_wb) throw EPlanilhaError(arquivo + ": não foi possível criar a planilha");
    const std::string nome = NomeAba(aba);
    m_ws = workbook_add_worksheet(m_wb, nome.c_str());
    if (!m_ws) {
      // The destructor does not run when a constructor throws, so the workbook must be freed here.
      lxw_workbook_free(m_wb);
      throw EPlanilhaError(arquivo + ": nome de aba inválido: " + nome);
    }
    m_negrito = workbook_add_format(m_wb);
    format_set_bold(m_negrito);
    m_data = formato(kFormatoData);
    m_dataHora = formato(kFormatoDataHora);
  }
  ~PlanilhaXlsx() override {
    if (m_wb) lxw_workbook_free(m_wb);
  }

  void Texto(int linha, int coluna, std::string_view texto) override {
    escreveTexto(linha, coluna, texto, nullptr);
  }
  void Titulo(int linha, int coluna, std::string_view texto) override {
    escreveTexto(linha, coluna, texto, m_negrito);
  }
  void Numero(int linha, int coluna, double valor, std::string_view mascara) override {
    m_ordem.Verifica(linha, coluna);
    if (!std::isfinite(valor)) {
      // Verifica has already recorded this cell, so a second check would throw as out of order.
      // With the empty text the cell stays blank, since a NaN or infinity has no numeric form in
      // the file.
      escreveTexto(linha, coluna, "", nullptr, false);
      return;
    }
    confere(worksheet_write_number(m_ws, lxw_row_t(linha), lxw_col_t(coluna), valor,
                                   mascara.empty() ? nullptr : formato(mascara)));
  }
  void DataHora(int linha, int coluna, platform::TDateTime valor) override {
    // Converted before any order check: the text path leaves that check to escreveTexto, and doing
    // both would refuse the cell.
    const auto serial = SerialData(valor);
    if (!serial) {
      escreveTexto(linha, coluna, platform::DateTimeToStr(valor), nullptr);
      return;
    }
    m_ordem.Verifica(linha, coluna);
    confere(worksheet_write_number(m_ws, lxw_row_t(linha), lxw_col_t(coluna), *serial,
                                   TemHora(valor) ? m_dataHora : m_data));
  }
  void Logico(int linha, int coluna, bool valor) override {
    m_ordem.Verifica(linha, coluna);
    confere(worksheet_write_boolean(m_ws, lxw_row_t(linha), lxw_col_t(coluna), valor, nullptr));
  }
  void Largura(int coluna, double caracteres) override {
    m_ordem.VerificaColuna(coluna);
    confere(worksheet_set_column(m_ws, lxw_col_t(coluna), lxw_col_t(coluna), caracteres, nullptr));
  }
  void AcrescentaAba(std::string_view aba) override {
    const std::string nome = NomeAba(aba);
    // The new sheet's pointer is not kept, so m_ws still receives the cells. Names can collide
    // after NomeAba: "A/B" and "A:B" both become "A_B", and the library refuses the second.
    if (!workbook_add_worksheet(m_wb, nome.c_str()))
      throw EPlanilhaError("Nome de aba inválido: " + nome);
  }
  void Fecha() override {
    lxw_workbook* wb = m_wb;
    // workbook_close frees the workbook even when it fails, so the pointer is cleared first or the
    // destructor would free it again. No cell may be written afterwards. An error throws before
    // Commit, leaving the target untouched.
    m_wb = nullptr;
    confere(workbook_close(wb));
    m_temp.Commit();
  }

 private:
  lxw_format* formato(std::string_view mascara) {
    // One format per distinct mask, however many cells use it. The map's transparent comparison
    // looks up the view without building a string.
    auto it = m_formatos.find(mascara);
    if (it != m_formatos.end()) return it->second;
    lxw_format* f = workbook_add_format(m_wb);
    const std::string m(mascara);
    format_set_num_format(f, m.c_str());
    return m_formatos.emplace(m, f).first->second;
  }
  void escreveTexto(int linha, int coluna, std::string_view texto, lxw_format* f,
                    bool verifica = true) {
    if (verifica) m_ordem.Verifica(linha, coluna);
    if (texto.empty()) return;
    const std::string_view limpo = Saneia(texto, m_saneado);
    // The view may point into the caller's text with no terminating null, which the C call needs.
    // The member buffer reuses its capacity from cell to cell.
    m_buffer.assign(limpo);
    confere(worksheet_write_string(m_ws, lxw_row_t(linha), lxw_col_t(coluna), m_buffer.c_str(), f));
  }
  void confere(lxw_error e) const {
    if (e != LXW_NO_ERROR) throw EPlanilhaError(std::string("Erro ao gravar a planilha: ") + lxw_strerror(e));
  }

  platform::os::TempFileBeside m_temp;
  OrdemCelulas m_ordem;
  // Owns the sheet and the formats below, which are never freed on their own. Null once Fecha has
  // started.
  lxw_workbook* m_wb = nullptr;
  lxw_worksheet* m_ws = nullptr;
  lxw_format* m_negrito = nullptr;
  lxw_format* m_data = nullptr;
  lxw_format* m_dataHora = nullptr;
  std::map<std::string, lxw_format*, std::less<>> m_formatos;
  std::string m_buffer, m_saneado;
};

}  // namespace

}  // namespace planilha

std::unique_ptr<TPlanilha> TPlanilha::Cria(FormatoPlanilha formato, const std::string& arquivo,
                                           std::string_view aba) {
  switch (formato) {
    case FormatoPlanilha::Xlsx: return std::make_unique<planilha::PlanilhaXlsx>(arquivo, aba);
    case FormatoPlanilha::Xls: return planilha::CriaXls(arquivo, aba);
  }
  return nullptr;
}

}  // namespace core
