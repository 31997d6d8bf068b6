// Functions_p.h - private: what the files of SQL functions share.
//
// Functions.cpp (text and general functions, and the registration),
// FunctionsDate.cpp (dates and date masks), FunctionsNumber.cpp (numbers
// and number masks) and FunctionsEngine.cpp (the hooks the rewriter calls)
// each register their functions from a table of FunctionDef rows. Only
// those files include this header.
#pragma once

#include "platform/oracle/Engine_p.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::oracle {

using SqlFunction = void (*)(sqlite3_context*, int, sqlite3_value**);

/// One SQL function: name, argument count (-1 for any) and whether the same
/// arguments always give the same result.
struct FunctionDef {
  const char* name;
  int args;
  SqlFunction fn;
  bool deterministic;
};

/// Adds count rows to the engine's connection. Every call goes through one
/// guard: an exception a function throws becomes the statement's error (an
/// OracleError's message as it stands), never crossing into the engine.
void registerFunctionTable(Engine& e, const FunctionDef* rows, std::size_t count);
template <std::size_t N>
void registerFunctionTable(Engine& e, const FunctionDef (&rows)[N]) {
  registerFunctionTable(e, rows, N);
}
/// An aggregate: step per row, final for the result; both may fail the statement through resultError.
void registerAggregate(Engine& e, const char* name, int args, SqlFunction step, void (*final)(sqlite3_context*));
void registerDateFunctions(Engine& e);
void registerNumberFunctions(Engine& e);
void registerEngineFunctions(Engine& e);

// ---- values (Functions.cpp)

Engine& engineOf(sqlite3_context* ctx);
bool isNull(sqlite3_value* v);
/// The value's bytes as text ("" for NULL), read where the engine holds them
/// (the view lasts while the value is unchanged) or copied.
std::string_view textView(sqlite3_value* v);
std::string text(sqlite3_value* v);
/// NULL for the empty string, as Oracle has it; ORA-01489 past maxText.
void resultText(sqlite3_context* ctx, std::string_view s);
/// The longest text or blob the connection takes, in bytes.
std::size_t maxText(sqlite3_context* ctx);
/// x toward zero as an integer, within +-1e15 (0 for NaN): for counts and positions.
std::int64_t wholeNumber(double x);
/// The error of a text result too long for the connection.
inline constexpr const char* kTooLong = "ORA-01489: result of string concatenation is too long";
/// Fails the statement with msg, kept word for word for the session's error.
void resultError(sqlite3_context* ctx, const std::string& msg);
/// Number from a value; text read as a number in '.' or the settings' decimal separator.
bool number(sqlite3_value* v, double& out);
/// A whole number as an integer, else a double.
void resultNumber(sqlite3_context* ctx, double d);
/// Oracle's text of any value: numbers with no exponent and no trailing zeros; "" for NULL.
std::string valueText(sqlite3_value* v);

// ---- dates (FunctionsDate.cpp)

/// The value as a date (days); ok false for NULL or text that is no date.
/// Throws OracleError (ORA-01841) for a number outside the years 1 to 9999.
double dateValue(sqlite3_value* v, bool& ok);
inline constexpr const char* kYearRange = "ORA-01841: (full) year must be between -4713 and +9999, and not be 0";
/// TRUNC or ROUND of a date to a format element; false for an unknown one.
bool dateUnit(TDateTime dt, const std::string& fmt, bool round, TDateTime& out);

// ---- numbers (FunctionsNumber.cpp)

/// TO_CHAR of a number with a mask of FM 9 0 D G . , $ and a trailing MI;
/// D and G are separators[0] and [1] when given (NLS_NUMERIC_CHARACTERS), else the settings'.
bool formatNumber(double v, const std::string& fmt, std::string& out, const char* separators = nullptr);

}  // namespace platform::oracle
