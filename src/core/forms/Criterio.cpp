// Criterio.cpp - reading the values of the criteria dialogs.
#include "core/forms/Criterio.h"

#include "core/forms/C_FiltroGlobal2.h"
#include "core/utils/Caracteres.h"
#include "core/utils/Texto.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"

#include <cctype>
#include <cstring>

namespace core::forms {

// Names are compared whole, not by inheritance, so a field whose class merely derives from one of
// these, under another name, is read as text.
ClasseValor ClasseDoCampo(const platform::db::TField& campo) {
  const char* c = campo.ClassName();
  if (std::strcmp(c, "TDateTimeField") == 0) return ClasseValor::Data;
  for (const char* n : {"TFloatField", "TIntegerField", "TSmallintField", "TLargeintField",
                        "TCurrencyField", "TBCDField"})
    if (std::strcmp(c, n) == 0) return ClasseValor::Numero;
  return ClasseValor::Texto;
}

// Checks the text and builds its SQL form in one pass. With ',' as separator, "-1234,5" gives
// "-1234.5", "+7" gives "7" and ",5" gives "0.5". On a false return sql keeps its old content.
bool LeNumero(std::string_view texto, double& valor, std::string& sql) {
  const std::string t = platform::Trim(texto);
  const char sep = platform::FormatSettings().DecimalSeparator;
  std::size_t i = 0;
  std::string out;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    if (t[i] == '-') out += '-';
    ++i;
  }
  std::size_t digitos = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
    out += t[i++];
    ++digitos;
  }
  if (i < t.size() && t[i] == sep) {
    ++i;
    std::string fracao;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) fracao += t[i++];
    // A separator needs a digit after it, so "12," is refused.
    if (fracao.empty()) return false;
    if (digitos == 0) out += '0';
    out += '.' + fracao;
    digitos += fracao.size();
  }
  // Refuses text without digits ("" or "-") and anything left over, such as the ',' in "1.234,5"
  // when '.' is the separator.
  if (digitos == 0 || i != t.size()) return false;
  // The conversion gets the text as typed, since it reads the settings' separator; only the SQL
  // form uses a point.
  if (!platform::TryStrToFloat(t, valor)) return false;
  sql = out;
  return true;
}

bool LeData(std::string_view texto, platform::TDateTime& data) {
  return platform::TryStrToDate(platform::Trim(texto), data);
}

// O'Brien becomes 'O''Brien', so a quote inside the text does not end the literal.
std::string LiteralTexto(std::string_view texto) {
  std::string r = "'";
  for (char c : texto) {
    r += c;
    if (c == '\'') r += '\'';
  }
  return r + "'";
}

// Gives a single reason, the control character before the length; exactly kMaximoValorDigitado
// characters still pass.
void ConfereValorDigitado(std::string_view campo, std::string_view valor, platform::vcl::TWinControl* foco) {
  std::string motivo;
  if (TemCaractereControle(valor))
    motivo = "contém um caractere de controle (NUL, tabulação, quebra de linha...)";
  else if (ComprimentoTexto(valor) > kMaximoValorDigitado)
    motivo = "tem mais de " + std::to_string(kMaximoValorDigitado) + " caracteres";
  if (motivo.empty()) return;
  platform::vcl::MessageDlg("O valor digitado para o campo \"" + std::string(campo) + "\" " + motivo +
                                " e não pode ser pesquisado.",
                            platform::vcl::TMsgDlgType::mtWarning, platform::vcl::mbOK);
  // The focus has to move before Abort, which does not return.
  if (foco && foco->CanFocus()) foco->SetFocus();
  platform::Abort();
}

// Keeps the address of atualizacao, so that object must stay alive while loja uses it. The SQL
// lines are appended, so call this once for each pair, on objects whose SQL is still empty. The
// store is left closed for the caller to open.
void MontaLojaCriterios(platform::db::TQuery& loja, platform::db::TUpdateSQL& atualizacao,
                        const char* nome) {
  atualizacao.Name = "Upd_Criterio";
  // The statements hold only a comment, so applying the cached rows would change no table.
  atualizacao.InsertSQL.Add("/* somente no cache */");
  atualizacao.ModifySQL.Add("/* somente no cache */");
  atualizacao.DeleteSQL.Add("/* somente no cache */");
  loja.Name = nome;
  loja.DatabaseName = "Data_base";
  loja.SQL.Add(kSQLCriterio);
  loja.SetCachedUpdates(true);
  loja.UpdateObject = &atualizacao;
}

}  // namespace core::forms
