// blCobrancaArquivos.h - the collection component of the boleto unit: a list
// of titles with the name, number, date, layout and kind of one bank file.
//
// GerarRemessa writes the remittance file of the titles, LerRetorno reads a
// return file into titles, GerarRelatorio gives a plain-text report. The
// records are written and read by the rule class of the bank (BancoBase.h),
// which banks 104, 341 and 653 answer with their CNAB layouts (Cnab.h);
// every other bank declines.
#pragma once

#include <string>

#include "banking/blCobranca.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace banking {

enum class TLayoutArquivo { laCNAB240, laCNAB400, laOutro };
enum class TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

/// One remittance or return file and its titles.
class TblCobranca {
 public:
  std::string NomeArquivo;              ///< full path of the file to write or read
  int NumeroArquivo = 0;                ///< file sequence number
  platform::TDateTime DataArquivo = 0;  ///< file date (and time, for CNAB 240)
  TLayoutArquivo LayoutArquivo = TLayoutArquivo::laCNAB400;
  TTipoMovimento TipoMovimento = TTipoMovimento::tmRetorno;
  TblTituloList Titulos;

  /// Writes the titles' remittance to NomeArquivo, whole or not at all: the
  /// result of the bank's writer (false writes nothing). Throws EBoletoError
  /// with no titles, for a bank without files, a title the layout refuses or
  /// a file that cannot be written.
  bool GerarRemessa();
  /// Reads the return file NomeArquivo into Titulos; false, reading nothing,
  /// for a file of fewer than three lines. Throws EBoletoError naming the
  /// line of a malformed file; Titulos, NumeroArquivo, DataArquivo and
  /// TipoMovimento then stay as they were, LayoutArquivo tells the layout
  /// seen (laOutro for neither length).
  bool LerRetorno();
  /// The report of the file and its titles; throws EBoletoError when a
  /// person's bank has no rule class.
  platform::TStringList GerarRelatorio() const;
};

}  // namespace banking
