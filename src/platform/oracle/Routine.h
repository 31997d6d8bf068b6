// Routine.h - a package routine of the suite database, written in C++.
//
// Statements reach a routine as SCHEMA.PACKAGE.NAME(...) inside SQL, as a
// procedure call or an assignment in an anonymous block, or through
// TABLE(SCHEMA.PACKAGE.NAME(...)) for a table function.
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
  /// When given, a block's call must supply each exactly once, positional
  /// ones first (PLS-00306 otherwise; PLS-00312 for a positional after a named).
  std::vector<std::string> params;
  /// Table functions: the result columns and their rows; args holds tableArgs values.
  std::vector<std::string> columns;
  std::size_t tableArgs = 0;
  std::function<Rows(Session&, const Args&)> rows;
};

}  // namespace platform::oracle
