// Criterio.h - values typed into the criteria dialogs, read by the class of
// the field they compare with. For C_FiltroGlobal and C_FiltroGlobal2; the
// check of a typed value also serves the lookups and the lists' search bars.
//
// A field of class exactly "TDateTimeField" takes dates (day/month/year in
// the library's short date format); the numeric field classes ("TFloatField",
// "TIntegerField", "TSmallintField", "TLargeintField", "TCurrencyField",
// "TBCDField") take numbers written with the settings' decimal separator and
// no thousands separators; every other class takes text.
#pragma once

#include "platform/SysUtils.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::db {
class TField;
class TQuery;
class TUpdateSQL;
}  // namespace platform::db
namespace platform::vcl {
class TWinControl;
}

namespace core::forms {

enum class ClasseValor { Texto, Data, Numero };

ClasseValor ClasseDoCampo(const platform::db::TField& campo);

/// A number as typed ("-1234,5" with ',' the decimal separator): its value
/// and its SQL form ("-1234.5"); false for anything else (blanks around are allowed).
bool LeNumero(std::string_view texto, double& valor, std::string& sql);
/// A date as typed, day/month/year; false when it is none.
bool LeData(std::string_view texto, platform::TDateTime& data);
/// The text as an SQL literal: in single quotes, inner ones doubled.
std::string LiteralTexto(std::string_view texto);

/// Most characters a typed value to search for may have: what a text column holds.
inline constexpr std::size_t kMaximoValorDigitado = 4000;
/// Refuses, before any statement is built, a value typed for `campo` that
/// holds a control character (a NUL, a tab, a line break) or more than
/// kMaximoValorDigitado characters: a warning naming the field, the focus to
/// `foco` when it can take it, then a silent abort. Any other value passes.
void ConfereValorDigitado(std::string_view campo, std::string_view valor,
                          platform::vcl::TWinControl* foco = nullptr);

/// A store of criteria rows (kSQLCriterio on "Data_base", cached updates, an
/// update object of comments only): rows live in the cache alone.
void MontaLojaCriterios(platform::db::TQuery& loja, platform::db::TUpdateSQL& atualizacao,
                        const char* nome);

}  // namespace core::forms
