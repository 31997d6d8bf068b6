// Planilha.h - one worksheet written cell by cell into an .xlsx or .xls file.
//
//   auto p = TPlanilha::Cria(FormatoPlanilha::Xlsx, "/home/ana/notas.xlsx", "Notas");
//   p->Titulo(0, 0, "Número");   p->Numero(1, 0, 1234, "#,##0");
//   p->Fecha();                 // the file appears whole, or not at all
//
// Cells come in row order, columns ascending within a row; rows and columns
// count from 0. XLSX goes through libxlsxwriter; XLS is BIFF8 in a compound
// file, from our own writer. Numbers and dates are typed cells (a date is a
// number under a date format, as the spreadsheet programs keep it); texts are
// UTF-8 and keep at most 32,767 characters, the formats' limit for a cell.
//
// The workbook is written under a temporary name beside the target and
// renamed over it by Fecha; a planilha destroyed before Fecha, or a Fecha
// that fails, leaves the target as it was.
#pragma once

#include "platform/Exception.h"
#include "platform/SysUtils.h"

#include <memory>
#include <string>
#include <string_view>

namespace core {

/// A cell past the format's limits, out of order, or a file that cannot be written; the message says which.
class EPlanilhaError : public platform::Exception {
 public:
  using Exception::Exception;
};

enum class FormatoPlanilha { Xlsx, Xls };

class TPlanilha {
 public:
  /// The format's rows and columns (XLSX 1,048,576 by 16,384; XLS 65,536 by 256).
  static int MaxLinhas(FormatoPlanilha f);
  static int MaxColunas(FormatoPlanilha f);
  /// A workbook of one sheet named `aba` (at most 31 characters kept) to be saved as `arquivo`.
  static std::unique_ptr<TPlanilha> Cria(FormatoPlanilha formato, const std::string& arquivo,
                                         std::string_view aba);
  virtual ~TPlanilha();

  /// A text cell; an empty text leaves the cell empty.
  virtual void Texto(int linha, int coluna, std::string_view texto) = 0;
  /// A text cell in bold (column titles).
  virtual void Titulo(int linha, int coluna, std::string_view texto) = 0;
  /// A number under `formato` (the spreadsheet's own mask, "#,##0.00"; empty: general).
  virtual void Numero(int linha, int coluna, double valor, std::string_view formato) = 0;
  /// A date, with its time when it is not midnight; dates before 01/01/1900 become text.
  virtual void DataHora(int linha, int coluna, platform::TDateTime valor) = 0;
  virtual void Logico(int linha, int coluna, bool valor) = 0;
  /// Column width in characters; any time before Fecha.
  virtual void Largura(int coluna, double caracteres) = 0;
  /// An empty sheet after the others (cells still go to the first); XLSX
  /// only: an XLS workbook here keeps one sheet and refuses it.
  virtual void AcrescentaAba(std::string_view aba) = 0;
  /// Writes the workbook and renames it over the target.
  virtual void Fecha() = 0;
};

}  // namespace core
