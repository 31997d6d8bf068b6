// Block.cpp - anonymous PL/SQL blocks.
//
// Runs BEGIN ... END; as a list of statements: procedure calls of registered
// routines (IN and OUT binds), assignments ":x := expression", SELECT ...
// INTO :x, SQL statements, NULL, COMMIT and ROLLBACK, and nested blocks with
// an EXCEPTION WHEN OTHERS handler. Declarations and control flow are not
// supported and fail with a message saying so.
//
// Transactions:
//  1. a block outside a transaction runs in its own, committed at its end;
//  2. a block inside the session's transaction runs under a savepoint;
//  3. an error undoes the block's work since its start or its last COMMIT;
//  4. COMMIT ends whatever transaction is open (the session's too);
//  5. an error caught by WHEN OTHERS undoes only the failing statement: the
//     scope's earlier work stays, before or after a COMMIT in it.
#include "platform/oracle/Engine_p.h"
#include "platform/oracle/Routine.h"
#include "platform/oracle/Transaction.h"

#include <algorithm>

namespace platform::oracle {

namespace {

using Toks = std::vector<Token>;

std::size_t sigFrom(const Toks& t, std::size_t i, std::size_t e) {
  while (i < e && t[i].Trivia()) ++i;
  return i;
}

std::string text(const Toks& t, std::size_t b, std::size_t e) {
  std::string s;
  for (std::size_t i = b; i < e; ++i) s += t[i].text;
  return s;
}

/// Index of the END matching the BEGIN at b (or e).
std::size_t matchingEnd(const Toks& t, std::size_t b, std::size_t e) {
  int d = 0;
  for (std::size_t i = b; i < e; ++i) {
    if (t[i].Is("BEGIN") || t[i].Is("CASE")) ++d;
    if (t[i].Is("END") && --d == 0) return i;
  }
  return e;
}

[[noreturn]] void unsupported(const std::string& what) {
  throw OracleError("PLS-00103: not supported by this database: " + what);
}

Bind* findBind(Binds& binds, const std::string& name) {
  for (Bind& b : binds)
    if (SameText(b.name, name)) return &b;
  return nullptr;
}

void assign(Binds& binds, const std::string& name, const Variant& v) {
  if (Bind* b = findBind(binds, name)) b->SetValue(v);
  else binds.push_back(Bind{name, v, BindDirection::Out});
}

/// Puts the call's arguments in the routine's parameter order: positional
/// ones first, then each named one in its place. Routines that name no
/// parameters take positional arguments as they come.
void orderArguments(const Routine& r, const std::string& name, Args& args, std::vector<std::string>& bindOf,
                    const std::vector<std::string>& namedAs) {
  const bool named = std::any_of(namedAs.begin(), namedAs.end(), [](const std::string& n) { return !n.empty(); });
  if (r.params.empty() && !named) return;
  const std::vector<std::size_t> at = ArgumentPositions(r, namedAs);
  // A block's call names each parameter once: none may be left out.
  if (args.size() != r.params.size())
    throw OracleError("PLS-00306: wrong number or types of arguments in call to '" + name + "'");
  Args ordered(r.params.size());
  std::vector<std::string> binds(r.params.size());
  for (std::size_t k = 0; k < at.size(); ++k) {
    ordered[at[k]] = std::move(args[k]);
    binds[at[k]] = std::move(bindOf[k]);
  }
  args = std::move(ordered);
  bindOf = std::move(binds);
}

}  // namespace

Result Engine::RunBlock(const Toks& t, Binds& binds) {
  std::size_t b = sigFrom(t, 0, t.size());
  if (b < t.size() && t[b].Is("DECLARE")) unsupported("DECLARE sections");
  const std::size_t e = matchingEnd(t, b, t.size());
  if (e >= t.size()) throw OracleError("PLS-00103: END expected at the end of the block");

  Transaction tx(*owner);
  RunBlockBody(t, b + 1, e, binds);
  tx.Commit();
  Result r;
  r.changes = 1;
  return r;
}

void Engine::RunBlockBody(const Toks& t, std::size_t b, std::size_t e, Binds& binds) {
  // An EXCEPTION section at this level splits the body from its handler.
  std::size_t handler = e;
  {
    int d = 0;
    for (std::size_t i = b; i < e; ++i) {
      if (t[i].Is("BEGIN") || t[i].Is("CASE")) ++d;
      if (t[i].Is("END")) --d;
      if (d == 0 && t[i].Is("EXCEPTION")) {
        handler = i;
        break;
      }
    }
  }
  auto runList = [&](std::size_t from, std::size_t to) {
    std::size_t s = from;
    int d = 0;
    int paren = 0;
    for (std::size_t i = from; i < to; ++i) {
      if (t[i].IsOp("(")) ++paren;
      if (t[i].IsOp(")")) --paren;
      if (t[i].Is("BEGIN") || t[i].Is("CASE")) ++d;
      if (t[i].Is("END")) --d;
      if (d == 0 && paren == 0 && t[i].IsOp(";")) {
        RunBlockStatement(t, s, i, binds);
        s = i + 1;
      }
    }
    if (sigFrom(t, s, to) < to) RunBlockStatement(t, s, to, binds);
  };
  if (handler == e) {
    runList(b, e);
    return;
  }
  // WHEN OTHERS THEN <statements>: the failing statement left nothing behind (each
  // SQL statement is atomic); the work before it stays, then the handler runs.
  std::size_t w = sigFrom(t, handler + 1, e);
  if (!(w < e && t[w].Is("WHEN"))) unsupported("EXCEPTION without WHEN OTHERS");
  w = sigFrom(t, w + 1, e);
  if (!(w < e && t[w].Is("OTHERS"))) unsupported("exception handlers other than WHEN OTHERS");
  w = sigFrom(t, w + 1, e);
  if (!(w < e && t[w].Is("THEN"))) unsupported("WHEN OTHERS without THEN");
  try {
    runList(b, handler);
    return;
  } catch (const std::exception&) {
  }
  m_pendingError.clear();
  runList(w + 1, e);
}

void Engine::RunBlockStatement(const Toks& t, std::size_t b, std::size_t e, Binds& binds) {
  std::size_t f = sigFrom(t, b, e);
  if (f >= e) return;
  const Token& first = t[f];
  if (first.Is("NULL")) return;
  if (first.Is("COMMIT") || first.Is("ROLLBACK")) {
    if (first.Is("COMMIT")) CommitTx();
    else RollbackTx();
    Begin();
    return;
  }
  if (first.Is("BEGIN")) {
    const std::size_t end = matchingEnd(t, f, e);
    RunBlockBody(t, f + 1, end, binds);
    return;
  }
  for (const char* kw : {"IF", "LOOP", "FOR", "WHILE", "DECLARE", "RAISE", "RETURN", "GOTO"})
    if (first.Is(kw)) unsupported(std::string(kw) + " statements");
  // :x := expression
  const std::size_t second = sigFrom(t, f + 1, e);
  if (first.kind == TokenKind::Bind && second < e && t[second].IsOp(":=")) {
    Result r = Run("SELECT " + text(t, second + 1, e) + " FROM DUAL", binds, true);
    assign(binds, first.text.substr(1), r.rows.empty() ? Variant::Null() : r.rows[0][0]);
    return;
  }
  if (first.kind == TokenKind::Word && second < e && t[second].IsOp(":="))
    unsupported("local variables");
  // SELECT ... INTO :a, :b FROM ...
  if (first.Is("SELECT")) {
    std::size_t into = e;
    for (std::size_t i = f; i < e; ++i)
      if (t[i].Is("INTO")) {
        into = i;
        break;
      }
    if (into < e) {
      std::vector<std::string> targets;
      std::size_t from = into + 1;
      for (; from < e; ++from) {
        if (t[from].kind == TokenKind::Bind) targets.push_back(t[from].text.substr(1));
        else if (!t[from].Trivia() && !t[from].IsOp(",")) break;
      }
      Result r = Run(text(t, f, into) + " " + text(t, from, e), binds, true);
      if (r.rows.empty()) throw OracleError("ORA-01403: no data found");
      if (r.rows.size() > 1) throw OracleError("ORA-01422: exact fetch returns more than requested number of rows");
      for (std::size_t k = 0; k < targets.size() && k < r.rows[0].size(); ++k)
        assign(binds, targets[k], r.rows[0][k]);
      return;
    }
  }
  // A procedure call: SCHEMA.PACKAGE.NAME[@LINK] [(args)], or PACKAGE.NAME of the server's own.
  std::string name = first.kind == TokenKind::Word ? first.upper : std::string();
  std::size_t i = f;
  while (!name.empty() && i + 2 < e && t[i + 1].IsOp(".") && t[i + 2].kind == TokenKind::Word) {
    name += "." + t[i + 2].upper;
    i += 2;
  }
  const bool inSchema = !name.empty() && IsSchema(first.upper);
  if (inSchema || (name.find('.') != std::string::npos && FindRoutine(name))) {
    const bool tabela = inSchema && IsTable(MapName(first.upper, name.substr(name.find('.') + 1)));
    // Over a link the call is the routine registered as NAME@LINK.
    if (i + 2 < e && t[i + 1].IsOp("@") && t[i + 2].kind == TokenKind::Word) {
      name += "@" + t[i + 2].upper;
      i += 2;
    }
    const std::size_t open = sigFrom(t, i + 1, e);
    const bool isCall = open >= e || t[open].IsOp("(");
    if (isCall && !tabela) {
      const Routine* r = FindRoutine(name);
      if (!r || !r->body) throw OracleError("PLS-00201: identifier '" + name + "' must be declared");
      // Arguments split at top-level commas; a lone bind is passed and written back by name.
      Args args;
      std::vector<std::string> bindOf;
      std::vector<std::string> namedAs;  // "" for a positional argument
      if (open < e) {
        std::size_t close = e;
        int d = 0;
        for (std::size_t k = open; k < e; ++k) {
          if (t[k].IsOp("(")) ++d;
          if (t[k].IsOp(")") && --d == 0) {
            close = k;
            break;
          }
        }
        if (sigFrom(t, close + 1, e) < e) unsupported("text after a procedure call");
        std::size_t s = open + 1;
        d = 0;
        auto arg = [&](std::size_t from, std::size_t to) {
          std::size_t a = sigFrom(t, from, to);
          std::size_t z = to;
          while (z > a && t[z - 1].Trivia()) --z;
          if (a >= z) return;
          // name => value
          const std::size_t arrow = sigFrom(t, a + 1, z);
          if (t[a].kind == TokenKind::Word && arrow < z && t[arrow].IsOp("=>")) {
            namedAs.push_back(t[a].upper);
            a = sigFrom(t, arrow + 1, z);
            if (a >= z) throw OracleError("PLS-00103: a value is expected after " + t[arrow - 1].text + " =>");
          } else {
            namedAs.emplace_back();
          }
          if (z == a + 1 && t[a].kind == TokenKind::Bind) {
            const Bind* bd = findBind(binds, t[a].text.substr(1));
            args.push_back(bd ? bd->Value() : Variant::Null());
            bindOf.push_back(t[a].text.substr(1));
            return;
          }
          Result v = Run("SELECT " + text(t, a, z) + " FROM DUAL", binds, true);
          args.push_back(v.rows.empty() ? Variant::Null() : v.rows[0][0]);
          bindOf.emplace_back();
        };
        for (std::size_t k = open + 1; k < close; ++k) {
          if (t[k].IsOp("(")) ++d;
          if (t[k].IsOp(")")) --d;
          if (d == 0 && t[k].IsOp(",")) {
            arg(s, k);
            s = k + 1;
          }
        }
        arg(s, close);
      }
      orderArguments(*r, name, args, bindOf, namedAs);
      try {
        r->body(*owner, args);
      } catch (const OracleError&) {
        throw;
      } catch (const std::exception& e) {
        // A routine's own failure (a value it cannot take) is the statement's error.
        throw OracleError(e.what());
      }
      for (std::size_t k : r->outArgs)
        if (k < args.size() && k < bindOf.size() && !bindOf[k].empty()) assign(binds, bindOf[k], args[k]);
      return;
    }
  }
  Run(text(t, f, e), binds, false);
}

}  // namespace platform::oracle
