// Routine.h - a package routine of the suite database, written in C++.
//
// Statements reach a routine as SCHEMA.PACKAGE.NAME(...) inside SQL, as a
// procedure call or an assignment in an anonymous block, or through
// TABLE(SCHEMA.PACKAGE.NAME(...)) for a table function. Arguments go by
// position or, for a routine that names its parameters, in named notation
// (`p_valor => :p_valor`), positional ones first.
#pragma once

#include "platform/Variant.h"

#include <functional>
#include <string>
#include <vector>

namespace platform::oracle {

class Session;

using Args = std::vector<Variant>;
using Rows = std::vector<std::vector<Variant>>;

struct Routine {
  /// Dotted name in any case ("TALVO.PKG_TALVO.GET_EMPRESA").
  std::string name;
  /// Procedures and functions: the result (Empty for a procedure); OUT arguments set in place.
  std::function<Variant(Session&, Args&)> body;
  /// Positions (0-based) of OUT and IN OUT arguments, copied back to their binds.
  std::vector<std::size_t> outArgs;
  /// Parameter names in order, for calls in named notation (name => value).
  /// A block's call supplies each exactly once, positional ones first; a
  /// function in a statement may leave some out (they are null).
  std::vector<std::string> params;
  /// Table functions: the result columns and their rows; args holds tableArgs values.
  std::vector<std::string> columns;
  std::size_t tableArgs = 0;
  std::function<Rows(Session&, const Args&)> rows;
};

/// Where each argument of a call goes: names[i] is the name the i-th argument
/// was passed by ("" for a positional one). Throws OracleError PLS-00306 for
/// a name the routine does not have, one given twice or to a position already
/// filled, and PLS-00312 for a positional argument after a named one.
std::vector<std::size_t> ArgumentPositions(const Routine& routine,
                                           const std::vector<std::string>& names);

}  // namespace platform::oracle
