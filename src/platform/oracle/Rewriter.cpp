// Rewriter.cpp - Oracle SQL to SQLite SQL.
//
// Two passes over tokens, never over raw text:
//  1. names: SCHEMA.TABLE to mapped tables, sequences, package calls and
//     table functions, SYSDATE/USER/UID, '' to NULL, database links routed,
//     "/" as division of numbers (never of integers), LISTAGG ... WITHIN
//     GROUP (ORDER BY ...) to the ordered aggregate ORA_LISTAGG;
//  2. structure, per parenthesis level and query block: || chains to
//     ORA_CONCAT, (+) outer joins to LEFT JOIN, ROWNUM (assigned before ORDER
//     BY) to LIMIT or per-block counters, MINUS to EXCEPT, FOR UPDATE dropped.
// Rewrite() tells the statement's kind by its first words and gives it to
// one function per kind (UPDATE, DELETE, TRUNCATE, sequences, temporary
// tables, SET ROLE, LOCK TABLE); statements that are not SQL for SQLite
// (blocks, SET ROLE, LOCK TABLE, COMMIT, sequence DDL) are classified and
// handed back for the engine. An incomplete statement is refused with
// Oracle's error; nothing reads past the end of its tokens.
#include "platform/oracle/Rewriter.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace platform::oracle {

RewriteCatalog::~RewriteCatalog() = default;
std::string RewriteCatalog::LinkSchema(const std::string&) const { return {}; }

std::string MapName(std::string_view schema, std::string_view object) {
  return UpperCase(schema) + "__" + UpperCase(object);
}

std::string LinkCopySchema(std::string_view schema, std::string_view link) {
  return UpperCase(schema) + "_" + UpperCase(link);
}

std::string DemapName(std::string_view mapped) {
  const auto p = mapped.find("__");
  if (p == std::string_view::npos || p == 0) return std::string(mapped);
  return std::string(mapped.substr(0, p)) + "." + std::string(mapped.substr(p + 2));
}

namespace {

using Toks = std::vector<Token>;

Token word(std::string text) {
  Token t{TokenKind::Word, std::move(text), {}};
  t.upper = UpperCase(t.text);
  return t;
}
Token op(std::string text) { return Token{TokenKind::Op, std::move(text), {}}; }
Token str(std::string text) { return Token{TokenKind::String, std::move(text), {}}; }

std::size_t nextSig(const Toks& t, std::size_t i) {
  while (i < t.size() && t[i].Trivia()) ++i;
  return i;
}

const Token* lastSig(const Toks& out) {
  for (auto it = out.rbegin(); it != out.rend(); ++it)
    if (!it->Trivia()) return &*it;
  return nullptr;
}

[[noreturn]] void fail(const std::string& msg) { throw OracleError(msg); }

/// A name as the embedded engine is to compare it. It folds ASCII letters
/// only, so a name with other letters goes in upper case: "Descrição" and
/// "DESCRIÇÃO" name one column, as the column names read back say.
std::string foldedName(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return AnsiUpperCase(text);
  return text;
}
Token folded(const Token& t) {
  Token r = t;
  r.text = foldedName(t.text);
  if (r.kind == TokenKind::Word) r.upper = UpperCase(r.text);
  return r;
}

// ---- pass 1: names ----------------------------------------------------------

/// True when the word at i names an argument (`name => value`).
bool namesArgument(const Toks& in, std::size_t i) {
  const std::size_t j = nextSig(in, i + 1);
  return in[i].kind == TokenKind::Word && j < in.size() && in[j].IsOp("=>");
}

/// "|A||C" for a call whose arguments are passed by name (A and C here, the
/// second by position); "" when every argument goes by position.
std::string argumentNames(const Toks& in, std::size_t open) {
  std::string names;
  bool any = false;
  int depth = 0;
  bool start = true;
  for (std::size_t i = open; i < in.size(); ++i) {
    const Token& t = in[i];
    if (t.Trivia()) continue;
    if (t.IsOp("(") && ++depth == 1) continue;
    if (t.IsOp(")") && --depth == 0) break;
    if (depth == 1 && t.IsOp(",")) {
      start = true;
      continue;
    }
    if (depth == 1 && start) {
      start = false;
      names += "|";
      if (namesArgument(in, i)) {
        names += t.upper;
        any = true;
      }
    }
  }
  return any ? names : std::string();
}

struct NamePass {
  RewriteCatalog& cat;

  void emitChain(const std::vector<std::string>& chain, const std::vector<std::string>& raw,
                 bool callParens, Toks& out, const Toks& in, std::size_t after,
                 std::vector<int>& dropClose, int depth) {
    const std::string& first = chain[0];
    if (chain.size() == 1) {
      if (first == "SYSDATE" || first == "SYSTIMESTAMP" || first == "CURRENT_DATE") {
        const Token* prev = lastSig(out);
        if (prev && prev->Is("DEFAULT")) {
          out.push_back(word("(ORA_SYSDATE())"));
        } else {
          out.push_back(word("ORA_SYSDATE()"));
        }
        return;
      }
      if (first == "SESSIONTIMEZONE" && !callParens) {
        out.push_back(word("ORA_SESSIONTZ()"));
        return;
      }
      if (first == "USER" && !callParens) {
        out.push_back(word("ORA_USER()"));
        return;
      }
      if (first == "UID" && !callParens) {
        out.push_back(word("ORA_UID()"));
        return;
      }
      if (first == "MINUS") {
        out.push_back(word("EXCEPT"));
        return;
      }
      out.push_back(word(raw[0]));
      return;
    }
    const std::string& last = chain.back();
    if (last == "NEXTVAL" || last == "CURRVAL") {
      std::string name;
      for (std::size_t k = 0; k + 1 < chain.size(); ++k) name += (k ? "." : "") + chain[k];
      // A linked database's copy of the sequence lives in its copy schema (see LinkCopySchema).
      if (!link.empty() && chain.size() == 3) name = LinkCopySchema(chain[0], link) + "." + chain[1];
      out.push_back(word(last == "NEXTVAL" ? "ORA_NEXTVAL" : "ORA_CURRVAL"));
      out.push_back(op("("));
      out.push_back(str("'" + name + "'"));
      out.push_back(op(")"));
      return;
    }
    if (!cat.IsSchema(first)) {
      if (chain.size() == 2 && callParens && cat.IsRoutine(chain[0] + "." + chain[1])) {
        // PACKAGE.NAME(...) of the server's own packages.
        out.push_back(word("ORA_CALL"));
        pendingName = "'" + chain[0] + "." + chain[1] + argumentNames(in, after) + "'";
        const std::size_t close = nextSig(in, after + 1);
        pendingEmpty = close < in.size() && in[close].IsOp(")");
        return;
      }
      // alias.column and the like.
      for (std::size_t k = 0; k < raw.size(); ++k) {
        if (k) out.push_back(op("."));
        out.push_back(word(raw[k]));
      }
      return;
    }
    const std::string mapped = MapName(first, chain[1]);
    std::string dotted;
    for (std::size_t k = 0; k < chain.size(); ++k) dotted += (k ? "." : "") + chain[k];
    bool routine = false;
    if (chain.size() == 2) {
      routine = cat.IsRoutine(dotted) && (callParens || !cat.IsTable(mapped));
    } else if (chain.size() >= 3) {
      routine = !cat.IsTable(mapped);
    }
    if (!routine) {
      out.push_back(word(linkedTable(first, chain[1], mapped)));
      for (std::size_t k = 2; k < chain.size(); ++k) {
        out.push_back(op("."));
        out.push_back(word(raw[k]));
      }
      return;
    }
    // A routine over a link is the one registered under NAME@LINK.
    if (!link.empty()) dotted += "@" + link;
    if (!cat.IsRoutine(dotted))
      fail("PLS-00201: identifier '" + dotted + "' must be declared");
    // TABLE(routine(args)) becomes the routine's table-valued function.
    std::size_t n = out.size();
    while (n > 0 && out[n - 1].Trivia()) --n;
    if (n > 0 && out[n - 1].IsOp("(")) {
      std::size_t m = n - 1;
      while (m > 0 && out[m - 1].Trivia()) --m;
      if (m > 0 && out[m - 1].Is("TABLE")) {
        const std::string fn = cat.TableFunction(dotted);
        if (fn.empty()) fail("ORA-22905: cannot access rows from a non-nested table item: " + dotted);
        out.resize(m - 1);
        out.push_back(word(fn));
        dropClose.push_back(depth - 1);
        if (!callParens) {
          out.push_back(op("("));
          out.push_back(op(")"));
        }
        return;
      }
    }
    out.push_back(word("ORA_CALL"));
    if (!callParens) {
      out.push_back(op("("));
      out.push_back(str("'" + dotted + "'"));
      out.push_back(op(")"));
      return;
    }
    // Insert the routine's name as the first argument of the call's own parentheses.
    const std::size_t close = nextSig(in, after + 1);
    pendingName = "'" + dotted + argumentNames(in, after) + "'";
    pendingEmpty = close < in.size() && in[close].IsOp(")");
  }

  /// The table a linked name reads: the attached file's, else the link's copy
  /// inside this database; a link with neither is an error naming it.
  std::string linkedTable(const std::string& schema, const std::string& table, const std::string& mapped) {
    if (link.empty()) return mapped;
    const std::string anexo = cat.LinkSchema(link);
    if (!anexo.empty()) return anexo + "." + mapped;
    const std::string copia = MapName(LinkCopySchema(schema, link), table);
    if (cat.IsTable(copia)) return copia;
    fail("ORA-02019: connection description for remote database not found: " + link + " (" + schema + "." +
         table + "@" + link + ")");
  }

  std::string pendingName;
  bool pendingEmpty = false;
  std::string link{};  ///< the @LINK of the name being emitted, upper case; empty for none
};

// ---- pass 2: structure --------------------------------------------------------

enum class PieceKind { Trivia, Token, Group, Expr };

struct Piece {
  PieceKind kind;
  std::string text;
  const Token* tok = nullptr;  ///< Token pieces
  std::string firstWord;       ///< Group pieces: first word inside
  bool Is(std::string_view w) const { return kind == PieceKind::Token && tok->Is(w); }
  bool IsOp(std::string_view o) const { return kind == PieceKind::Token && tok->IsOp(o); }
  bool IsWord() const { return kind == PieceKind::Token && tok->kind == TokenKind::Word; }
};
using Pieces = std::vector<Piece>;

const std::set<std::string>& keywords() {
  static const std::set<std::string> k{
      "IN",     "EXISTS", "AND",   "OR",     "NOT",  "WHERE",    "SELECT", "FROM",   "ON",
      "THEN",   "ELSE",   "WHEN",  "VALUES", "AS",   "BY",       "SET",    "INTO",   "RETURN",
      "IS",     "LIKE",   "BETWEEN", "CASE", "UNION", "ALL",     "DISTINCT", "HAVING", "JOIN",
      "USING",  "EXCEPT", "INTERSECT", "ORDER", "GROUP", "END",  "NULL",   "OVER",   "WITH"};
  return k;
}

std::string join(const Pieces& p, std::size_t b, std::size_t e) {
  std::string s;
  for (std::size_t i = b; i < e; ++i) s += p[i].text;
  return s;
}

std::string trimmed(const std::string& s) { return Trim(s); }

struct StructurePass {
  int nextSlot = 0;
  std::vector<ColumnType> hints;

  /// args: the level is a call's argument list (or a VALUES list); scalar: it is a subquery
  /// whose one row is a value, so that a second row is Oracle's ORA-01427.
  std::string level(const Toks& t, std::size_t b, std::size_t e, bool top, bool args = false,
                    bool scalar = false) {
    Pieces p;
    for (std::size_t i = b; i < e; ++i) {
      if (t[i].IsOp("(")) {
        int d = 1;
        std::size_t j = i + 1;
        for (; j < e; ++j) {
          if (t[j].IsOp("(")) ++d;
          if (t[j].IsOp(")") && --d == 0) break;
        }
        const std::size_t f = nextSig(t, i + 1);
        const bool select = f < j && t[f].Is("SELECT");
        const std::size_t w = sigBack(p, p.size());
        const bool call = w > 0 && (p[w - 1].Is("VALUES") || isOperandWord(p[w - 1]));
        Piece g{PieceKind::Group,
                "(" + level(t, i + 1, std::min(j, e), false, call, select && scalarContext(p, args)) +
                    (j < e ? ")" : ""),
                nullptr, {}};
        if (f < j && t[f].kind == TokenKind::Word) g.firstWord = t[f].upper;
        p.push_back(std::move(g));
        i = j;
        continue;
      }
      p.push_back(Piece{t[i].Trivia() ? PieceKind::Trivia : PieceKind::Token, t[i].text, &t[i], {}});
    }
    concat(p);
    if (scalar) oneRow(p);
    return blocks(p, top);
  }

  // ---- scalar subqueries
  /// A subquery opening after the pieces p stands for one value: after a comparison or an
  /// arithmetic operator, THEN/ELSE/WHEN/RETURN, in a select list or among a call's arguments.
  static bool scalarContext(const Pieces& p, bool args) {
    const std::size_t w = sigBack(p, p.size());
    if (w == 0) return args;
    const Piece& x = p[w - 1];
    if (x.kind != PieceKind::Token) return false;
    static const std::set<std::string> ops{"=", "<>", "!=", "^=", "<", ">", "<=", ">=", "+", "-", "*", "/", "||"};
    if (x.tok->kind == TokenKind::Op && ops.count(x.tok->text)) return true;
    if (x.Is("THEN") || x.Is("ELSE") || x.Is("WHEN") || x.Is("RETURN") || x.Is("SELECT")) return true;
    if (!x.IsOp(",")) return false;
    // A comma of a select list (not of a FROM list), or between a call's arguments.
    for (std::size_t k = w - 1; k-- > 0;) {
      if (p[k].Is("SELECT")) return true;
      if (p[k].Is("FROM") || p[k].Is("WHERE") || p[k].Is("BY") || p[k].Is("SET") || p[k].Is("INTO")) return false;
    }
    return args;
  }
  /// SELECT expr FROM ... becomes SELECT ORA_UM(expr) FROM ...: the aggregate gives the one row's
  /// value (NULL for none) and fails on a second row. Blocks that already give one row per group,
  /// or whose rows are cut (ROWNUM, DISTINCT, set operators, several columns), are left alone.
  static void oneRow(Pieces& p) {
    static const std::set<std::string> aggregates{"COUNT", "SUM", "MIN", "MAX", "AVG", "LISTAGG", "ORA_LISTAGG", "WM_CONCAT",
                                                  "STDDEV", "VARIANCE", "MEDIAN", "XMLAGG", "COLLECT"};
    std::size_t sel = sigFwd(p, 0);
    if (sel >= p.size() || !p[sel].Is("SELECT")) return;
    std::size_t from = 0;
    // An aggregate anywhere in the select list (NVL(SUM(x), 0)) already gives one row.
    auto agrega = [](const std::string& texto) {
      const std::string u = UpperCase(texto);
      for (std::size_t k = 0; k < u.size(); ++k) {
        if (!std::isalpha(static_cast<unsigned char>(u[k])) || (k > 0 && (std::isalnum(static_cast<unsigned char>(u[k - 1])) || u[k - 1] == '_')))
          continue;
        std::size_t f = k;
        while (f < u.size() && (std::isalnum(static_cast<unsigned char>(u[f])) || u[f] == '_')) ++f;
        std::size_t g = f;
        while (g < u.size() && std::isspace(static_cast<unsigned char>(u[g]))) ++g;
        if (g < u.size() && u[g] == '(' && aggregates.count(u.substr(k, f - k))) return true;
        k = f;
      }
      return false;
    };
    for (std::size_t i = sel + 1; i < p.size(); ++i) {
      const Piece& x = p[i];
      if (x.kind == PieceKind::Expr && x.text.find("ORA_ROWNUM") != std::string::npos) return;
      if (x.kind != PieceKind::Token && x.kind != PieceKind::Trivia && (agrega(x.text) ||
          UpperCase(x.text).find("OVER") != std::string::npos) && !from)
        return;
      if (!x.IsWord() && !x.IsOp(",") && !x.IsOp("*") && !x.IsOp(";")) continue;
      if (x.IsWord()) {
        const std::string& u = x.tok->upper;
        if (isSetOp(x) || u == "ROWNUM" || u == "GROUP" || u == "HAVING" || u == "CONNECT" || u == "FETCH" ||
            u == "OFFSET" || u == "OVER" || u == "DISTINCT" || u == "UNIQUE" || u == "LIMIT")
          return;
        if (!from && u == "FROM") from = i;
        if (!from && aggregates.count(u)) return;
      } else if (!from && x.IsOp(",")) {
        return;
      } else if (!from && x.IsOp("*") && sigBack(p, i) == sel + 1) {
        return;  // SELECT * ...
      }
    }
    if (!from) return;
    // The expression ends before its alias: "expr AS name" or "expr name".
    std::size_t end = sigBack(p, from);
    if (end <= sel + 1) return;
    const Piece& last = p[end - 1];
    const bool nome = (last.IsWord() && !keywords().count(last.tok->upper)) ||
                      (last.kind == PieceKind::Token && last.tok->kind == TokenKind::Quoted);
    const std::size_t antes = sigBack(p, end - 1);
    if (nome && antes > sel + 1 && !(p[antes - 1].kind == PieceKind::Token && p[antes - 1].tok->kind == TokenKind::Op)) {
      end = p[antes - 1].Is("AS") ? antes - 1 : end - 1;
      end = sigBack(p, end);
    }
    if (end <= sel + 1) return;
    p.insert(p.begin() + static_cast<std::ptrdiff_t>(end), Piece{PieceKind::Trivia, ")", nullptr, {}});
    p.insert(p.begin() + static_cast<std::ptrdiff_t>(sel + 1), Piece{PieceKind::Trivia, " ORA_UM(", nullptr, {}});
  }

  // ---- || chains
  static std::size_t sigBack(const Pieces& p, std::size_t i) {  // i is one past
    while (i > 0 && p[i - 1].kind == PieceKind::Trivia) --i;
    return i;  // p[i-1] is significant, or i == 0
  }
  static std::size_t sigFwd(const Pieces& p, std::size_t i) {
    while (i < p.size() && p[i].kind == PieceKind::Trivia) ++i;
    return i;
  }
  static bool isOperandWord(const Piece& x) {
    return x.IsWord() && !keywords().count(x.tok->upper);
  }

  static bool multiplies(const Piece& x) { return x.IsOp("*") || x.IsOp("/"); }
  /// Start index of the operand ending just before index end: "*" and "/" bind
  /// before "||", as in Oracle (SQLite's "||" binds first).
  static std::size_t operandStart(const Pieces& p, std::size_t end) {
    std::size_t s = primaryStart(p, end);
    for (std::size_t w = sigBack(p, s); w > 0 && multiplies(p[w - 1]); w = sigBack(p, s)) {
      const std::size_t prev = primaryStart(p, w - 1);
      if (prev == w - 1) break;  // nothing before the operator
      s = prev;
    }
    return s;
  }
  /// One past the operand starting at or after index from, "*" and "/" chains included.
  static std::size_t operandEnd(const Pieces& p, std::size_t from) {
    std::size_t e = primaryEnd(p, from);
    for (std::size_t k = sigFwd(p, e); k < p.size() && multiplies(p[k]); k = sigFwd(p, e)) e = primaryEnd(p, k + 1);
    return e;
  }
  /// Start index of the primary ending just before index end.
  static std::size_t primaryStart(const Pieces& p, std::size_t end) {
    std::size_t i = sigBack(p, end);
    if (i == 0) return end;
    std::size_t s = i - 1;
    const Piece& x = p[s];
    if (x.Is("END")) {
      int d = 0;
      for (std::size_t k = s + 1; k-- > 0;) {
        if (p[k].Is("END")) ++d;
        if (p[k].Is("CASE") && --d == 0) return k;
      }
      return s;
    }
    if (x.kind == PieceKind::Group) {
      const std::size_t w = sigBack(p, s);
      if (w > 0 && isOperandWord(p[w - 1])) s = w - 1;
      else return s;
    }
    if (p[s].IsWord() || p[s].kind == PieceKind::Expr) {
      while (s >= 2 && p[s - 1].IsOp(".") && p[s - 2].IsWord()) s -= 2;
    }
    return s;
  }
  /// One past the primary starting at or after index from.
  static std::size_t primaryEnd(const Pieces& p, std::size_t from) {
    std::size_t s = sigFwd(p, from);
    if (s >= p.size()) return from;
    if (p[s].Is("CASE")) {
      int d = 0;
      for (std::size_t k = s; k < p.size(); ++k) {
        if (p[k].Is("CASE")) ++d;
        if (p[k].Is("END") && --d == 0) return k + 1;
      }
      return p.size();
    }
    if (p[s].IsOp("-") || p[s].IsOp("+")) return primaryEnd(p, s + 1);
    if (p[s].IsWord() || p[s].kind == PieceKind::Expr) {
      while (s + 2 < p.size() && p[s + 1].IsOp(".") && p[s + 2].IsWord()) s += 2;
      const std::size_t g = sigFwd(p, s + 1);
      if (g < p.size() && p[g].kind == PieceKind::Group && !keywords().count(p[s].IsWord() ? p[s].tok->upper : ""))
        return g + 1;
      return s + 1;
    }
    return s + 1;
  }

  static void concat(Pieces& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (!p[i].IsOp("||")) continue;
      const std::size_t start = operandStart(p, i);
      std::vector<std::string> ops{trimmed(join(p, start, i))};
      std::size_t k = i;
      std::size_t end = i;
      while (k < p.size() && p[k].IsOp("||")) {
        end = operandEnd(p, k + 1);
        ops.push_back(trimmed(join(p, k + 1, end)));
        k = sigFwd(p, end);
        if (!(k < p.size() && p[k].IsOp("||"))) break;
      }
      std::string text = "ORA_CONCAT(";
      for (std::size_t n = 0; n < ops.size(); ++n) text += (n ? ", " : "") + ops[n];
      text += ")";
      Piece e{PieceKind::Expr, text, nullptr, {}};
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(start), p.begin() + static_cast<std::ptrdiff_t>(end));
      p.insert(p.begin() + static_cast<std::ptrdiff_t>(start), std::move(e));
      i = start;
    }
  }

  // ---- query blocks
  static bool isSetOp(const Piece& x) {
    return x.Is("UNION") || x.Is("INTERSECT") || x.Is("EXCEPT") || x.Is("MINUS");
  }

  std::string blocks(Pieces& p, bool top) {
    std::string out;
    bool firstBlock = true;
    for (std::size_t i = 0; i < p.size();) {
      if (!p[i].Is("SELECT")) {
        out += p[i].text;
        ++i;
        continue;
      }
      std::size_t e = i + 1;
      while (e < p.size() && !isSetOp(p[e]) && !p[e].IsOp(";")) ++e;
      out += select(p, i, e, top && firstBlock);
      firstBlock = false;
      i = e;
    }
    return out;
  }

  struct Clauses {
    std::size_t select, from = 0, where = 0, rest = 0, end;
    bool hasFrom = false, hasWhere = false, orderBy = false, groupBy = false;
  };

  std::string select(Pieces& p, std::size_t b, std::size_t e, bool top) {
    Clauses c{b, 0, 0, e, e};
    for (std::size_t i = b + 1; i < e; ++i) {
      const Piece& x = p[i];
      if (!x.IsWord()) continue;
      const std::string& u = x.tok->upper;
      if (u == "FROM" && !c.hasFrom) {
        c.hasFrom = true;
        c.from = i;
      } else if (u == "WHERE" && !c.hasWhere && c.hasFrom) {
        c.hasWhere = true;
        c.where = i;
      } else if ((u == "GROUP" || u == "HAVING" || u == "ORDER" || u == "CONNECT" ||
                  u == "START" || u == "FOR" || u == "FETCH" || u == "OFFSET") &&
                 c.hasFrom && c.rest == e) {
        c.rest = i;
      }
      if (u == "ORDER" && c.hasFrom) c.orderBy = true;
      if (u == "GROUP" && c.hasFrom) c.groupBy = true;
    }
    const std::size_t selEnd = c.hasFrom ? c.from : c.rest;
    const std::size_t fromEnd = c.hasWhere ? c.where : c.rest;
    const std::size_t whereEnd = c.rest;

    if (top) dateHints(p, b + 1, selEnd);

    // FOR UPDATE has no meaning on the embedded engine: the writer lock covers it.
    std::size_t blockEnd = e;
    for (std::size_t i = c.rest; i < e; ++i)
      if (p[i].Is("FOR")) {
        const std::size_t n = sigFwd(p, i + 1);
        if (n < e && p[n].Is("UPDATE")) {
          blockEnd = i;
          break;
        }
      }

    bool plus = false, rownumWhere = false, rownumSel = false;
    for (std::size_t i = b; i < selEnd; ++i) rownumSel |= p[i].Is("ROWNUM");
    if (c.hasWhere)
      for (std::size_t i = c.where; i < whereEnd; ++i) {
        plus |= p[i].IsOp("(+)");
        rownumWhere |= p[i].Is("ROWNUM");
      }
    if (!plus && !rownumWhere && !rownumSel) return join(p, b, blockEnd);

    // Conjuncts of the WHERE clause.
    std::vector<Pieces> conj;
    bool topOr = false;
    if (c.hasWhere) {
      conj.emplace_back();
      bool between = false;
      for (std::size_t i = c.where + 1; i < whereEnd; ++i) {
        if (p[i].Is("BETWEEN")) between = true;
        if (p[i].Is("OR")) topOr = true;
        if (p[i].Is("AND")) {
          if (between) {
            between = false;
          } else {
            conj.emplace_back();
            continue;
          }
        }
        conj.back().push_back(p[i]);
      }
    }
    if (topOr && conj.size() > 1) {
      // a AND b OR c: the conjuncts are not independent; keep the clause whole.
      Pieces whole;
      for (auto& cj : conj) {
        if (!whole.empty()) whole.push_back(Piece{PieceKind::Expr, " AND ", nullptr, {}});
        whole.insert(whole.end(), cj.begin(), cj.end());
      }
      conj = {whole};
    }

    std::string fromText = c.hasFrom ? join(p, c.from + 1, fromEnd) : std::string();
    if (plus) fromText = outerJoins(p, c.from + 1, fromEnd, conj);

    std::string selText = join(p, b, selEnd);
    std::string limit;
    if (rownumWhere || rownumSel) {
      bool simple = false;
      if (rownumWhere && !rownumSel && !c.orderBy && !c.groupBy && !aggregate(p, b, selEnd)) {
        std::size_t idx = conj.size();
        int count = 0;
        for (std::size_t k = 0; k < conj.size(); ++k)
          for (const Piece& x : conj[k])
            if (x.Is("ROWNUM")) {
              idx = k;
              ++count;
            }
        if (count == 1) simple = limitOf(conj[idx], limit);
        if (simple) conj.erase(conj.begin() + static_cast<std::ptrdiff_t>(idx));
      }
      if (!simple) {
        const int slot = nextSlot++;
        const std::string s = std::to_string(slot);
        for (auto& cj : conj)
          for (Piece& x : cj)
            if (x.Is("ROWNUM")) x = Piece{PieceKind::Expr, "ORA_ROWNUM_PEEK(" + s + ")", nullptr, {}};
        // The row's number is taken while the WHERE clause runs, before any sorting.
        conj.push_back({Piece{PieceKind::Expr, "ORA_ROWNUM_TAKE(" + s + ")", nullptr, {}}});
        selText.clear();
        for (std::size_t i = b; i < selEnd; ++i)
          selText += p[i].Is("ROWNUM") ? "ORA_ROWNUM_SEL(" + s + ", 1)" : p[i].text;
      }
    }

    std::string out = selText;
    if (c.hasFrom) out += "FROM " + trimmed(fromText) + " ";
    std::string where;
    for (const Pieces& cj : conj) {
      const std::string s = trimmed(join(cj, 0, cj.size()));
      if (s.empty()) continue;
      where += (where.empty() ? "" : " AND ") + ("(" + s + ")");
    }
    if (!where.empty()) out += "WHERE " + where + " ";
    out += join(p, c.rest, blockEnd);
    if (!limit.empty()) out += " LIMIT " + limit + " ";
    return out;
  }

  static bool aggregate(const Pieces& p, std::size_t b, std::size_t e) {
    for (std::size_t i = b; i < e; ++i) {
      if (!p[i].IsWord()) continue;
      const std::string& u = p[i].tok->upper;
      if (u == "DISTINCT" || u == "COUNT" || u == "SUM" || u == "AVG" || u == "MIN" || u == "MAX" ||
          u == "ORA_LISTAGG")
        return true;
    }
    return false;
  }

  /// ROWNUM <= X, ROWNUM < X, ROWNUM = 1 as a LIMIT.
  static bool limitOf(const Pieces& cj, std::string& limit) {
    std::vector<const Piece*> s;
    for (const Piece& x : cj)
      if (x.kind != PieceKind::Trivia) s.push_back(&x);
    if (s.size() != 3 || !s[0]->Is("ROWNUM")) return false;
    const Piece& v = *s[2];
    const bool value = v.kind == PieceKind::Token &&
                       (v.tok->kind == TokenKind::Number || v.tok->kind == TokenKind::Bind);
    if (!value) return false;
    if (s[1]->IsOp("<=")) limit = v.text;
    else if (s[1]->IsOp("<")) limit = "(" + v.text + ") - 1";
    else if (s[1]->IsOp("=") && v.text == "1") limit = "1";
    else return false;
    return true;
  }

  /// The FROM list with every table marked by (+) moved into a LEFT JOIN.
  static std::string outerJoins(const Pieces& p, std::size_t b, std::size_t e,
                                std::vector<Pieces>& conj) {
    for (std::size_t i = b; i < e; ++i)
      if (p[i].Is("JOIN")) {
        for (auto& cj : conj)
          std::erase_if(cj, [](const Piece& x) { return x.IsOp("(+)"); });
        return join(p, b, e);
      }
    struct Ref {
      std::string text, name, alias;
      std::vector<std::string> on;
      bool optional = false;
    };
    std::vector<Ref> refs(1);
    std::vector<std::string> sig;
    auto close = [&] {
      Ref& r = refs.back();
      if (!sig.empty()) {
        r.name = sig.front();
        r.alias = sig.back();
      }
      sig.clear();
    };
    for (std::size_t i = b; i < e; ++i) {
      if (p[i].IsOp(",")) {
        close();
        refs.emplace_back();
        continue;
      }
      refs.back().text += p[i].text;
      if (p[i].kind != PieceKind::Trivia && !p[i].Is("AS")) sig.push_back(UpperCase(p[i].text));
    }
    close();
    std::vector<Pieces> kept;
    for (Pieces& cj : conj) {
      std::string qual;
      bool marked = false;
      for (std::size_t i = 0; i < cj.size(); ++i) {
        if (!cj[i].IsOp("(+)")) continue;
        marked = true;
        std::size_t k = sigBack(cj, i);
        if (k >= 3 && cj[k - 1].IsWord() && cj[k - 2].IsOp(".") && cj[k - 3].IsWord())
          qual = cj[k - 3].tok->upper;
      }
      if (!marked) {
        kept.push_back(std::move(cj));
        continue;
      }
      if (qual.empty()) fail("ORA-01416: the outer-join mark (+) needs a qualified column");
      std::erase_if(cj, [](const Piece& x) { return x.IsOp("(+)"); });
      auto r = std::find_if(refs.begin(), refs.end(),
                            [&](const Ref& x) {
                              // an unaliased SCHEMA.TABLE (SCHEMA__TABLE by now) answers to its table name
                              const std::string suffix = "__" + qual;
                              return x.alias == qual || x.name == qual ||
                                     (x.alias.size() > suffix.size() &&
                                      x.alias.compare(x.alias.size() - suffix.size(), suffix.size(), suffix) == 0);
                            });
      if (r == refs.end()) fail("ORA-00904: invalid identifier: " + qual);
      r->optional = true;
      r->on.push_back("(" + trimmed(join(cj, 0, cj.size())) + ")");
    }
    conj = std::move(kept);
    std::string out;
    for (const Ref& r : refs)
      if (!r.optional) out += (out.empty() ? "" : ", ") + trimmed(r.text);
    // A joined table comes after the optional tables its condition names (A(+) = B.X(+) chains).
    auto nomeia = [](const Ref& r, const Ref& q) {
      const std::string marca = q.alias + ".";
      for (const std::string& on : r.on) {
        const std::string u = UpperCase(on);
        for (std::size_t at = u.find(marca); at != std::string::npos; at = u.find(marca, at + 1))
          if (at == 0 || !(std::isalnum(static_cast<unsigned char>(u[at - 1])) || u[at - 1] == '_')) return true;
      }
      return false;
    };
    std::vector<const Ref*> falta;
    for (const Ref& r : refs)
      if (r.optional) falta.push_back(&r);
    while (!falta.empty()) {
      std::size_t k = 0;
      while (k < falta.size() &&
             std::any_of(falta.begin(), falta.end(),
                         [&](const Ref* q) { return q != falta[k] && nomeia(*falta[k], *q); }))
        ++k;
      if (k == falta.size()) k = 0;  // a cycle: the written order
      const Ref& r = *falta[k];
      out += " LEFT JOIN " + trimmed(r.text) + " ON ";
      for (std::size_t n = 0; n < r.on.size(); ++n) out += (n ? " AND " : "") + r.on[n];
      falta.erase(falta.begin() + std::ptrdiff_t(k));
    }
    return out + " ";
  }

  /// Result columns that are plainly dates (SYSDATE, TO_DATE, date functions).
  void dateHints(const Pieces& p, std::size_t b, std::size_t e) {
    std::size_t start = b;
    int depthCase = 0;
    for (std::size_t i = b; i <= e; ++i) {
      if (i < e && p[i].Is("CASE")) ++depthCase;
      if (i < e && p[i].Is("END")) --depthCase;
      if (i == e || (p[i].IsOp(",") && depthCase == 0)) {
        hints.push_back(itemType(p, start, i));
        start = i + 1;
      }
    }
  }
  static ColumnType itemType(const Pieces& p, std::size_t b, std::size_t e) {
    std::size_t f = sigFwd(p, b);
    if (f >= e) return ColumnType::Unknown;
    if (p[f].Is("DISTINCT")) f = sigFwd(p, f + 1);
    if (f >= e) return ColumnType::Unknown;
    static const std::set<std::string> kDate{"ORA_SYSDATE()", "TO_DATE", "ADD_MONTHS",
                                             "LAST_DAY", "NEXT_DAY", "ORA_DATE_LITERAL"};
    static const std::set<std::string> kWrap{"TRUNC", "ROUND", "NVL", "MAX", "MIN",
                                             "GREATEST", "LEAST", "COALESCE"};
    const std::string u = UpperCase(p[f].text);
    // Only a lone call, optionally aliased: "SYSDATE - x" may be a number.
    std::size_t after = sigFwd(p, f + 1);
    if (after < e && p[after].kind == PieceKind::Group) after = sigFwd(p, after + 1);
    if (after < e && p[after].Is("AS")) after = sigFwd(p, after + 1);
    if (after < e && (p[after].IsWord() || p[after].kind == PieceKind::Token) &&
        p[after].tok->kind != TokenKind::Word && p[after].tok->kind != TokenKind::Quoted)
      return ColumnType::Unknown;
    if (after < e && p[after].kind != PieceKind::Token) return ColumnType::Unknown;
    if (kDate.count(u)) return ColumnType::Date;
    if (kWrap.count(u)) {
      const std::size_t g = sigFwd(p, f + 1);
      if (g < e && p[g].kind == PieceKind::Group) {
        const std::string inner = UpperCase(p[g].text);
        for (const std::string& d : kDate)
          if (inner.rfind("(" + d, 0) == 0) return ColumnType::Date;
      }
    }
    return ColumnType::Unknown;
  }
};

std::string render(const Toks& t) {
  std::string s;
  for (const Token& x : t) s += x.text;
  return s;
}

}  // namespace

namespace {

/// The index of the ")" closing the "(" at open; t.size() when it is missing.
std::size_t closing(const Toks& t, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    if (t[i].IsOp("(")) ++depth;
    else if (t[i].IsOp(")") && --depth == 0) return i;
  }
  return t.size();
}

/// The top-level commas of t[b, e).
std::vector<std::size_t> commas(const Toks& t, std::size_t b, std::size_t e) {
  std::vector<std::size_t> r;
  int depth = 0;
  for (std::size_t i = b; i < e; ++i) {
    if (t[i].IsOp("(")) ++depth;
    else if (t[i].IsOp(")")) --depth;
    else if (depth == 0 && t[i].IsOp(",")) r.push_back(i);
  }
  return r;
}

/// LISTAGG(x[, d]) WITHIN GROUP (ORDER BY k1 [ASC | DESC] [, ...]) becomes
/// ORA_LISTAGG(x, d, k1, 'A' | 'D', ...): the engine's aggregate sorts the
/// values by the keys, as Oracle does, before it joins them.
Toks withinGroup(const Toks& in) {
  Toks out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::size_t open = nextSig(in, i + 1);
    if (!(in[i].Is("LISTAGG") && open < in.size() && in[open].IsOp("("))) {
      out.push_back(in[i]);
      continue;
    }
    const std::size_t close = closing(in, open);
    const std::size_t within = nextSig(in, close + 1);
    const std::size_t group = nextSig(in, within + 1);
    const std::size_t paren = nextSig(in, group + 1);
    const std::size_t order = nextSig(in, paren + 1);
    const std::size_t by = nextSig(in, order + 1);
    if (close >= in.size() || within >= in.size() || !in[within].Is("WITHIN"))
      fail("ORA-02000: missing WITHIN keyword");
    if (group >= in.size() || !in[group].Is("GROUP") || paren >= in.size() || !in[paren].IsOp("(") ||
        order >= in.size() || !in[order].Is("ORDER") || by >= in.size() || !in[by].Is("BY"))
      fail("ORA-30491: missing ORDER BY clause");
    const std::size_t end = closing(in, paren);
    if (end >= in.size()) fail("ORA-00907: missing right parenthesis");
    out.push_back(word("ORA_LISTAGG"));
    out.push_back(op("("));
    const Toks args = withinGroup(Toks(in.begin() + static_cast<std::ptrdiff_t>(open + 1),
                                       in.begin() + static_cast<std::ptrdiff_t>(close)));
    out.insert(out.end(), args.begin(), args.end());
    if (commas(in, open + 1, close).empty()) {
      out.push_back(op(", "));
      out.push_back(word("NULL"));
    }
    std::vector<std::size_t> cortes = commas(in, by + 1, end);
    cortes.push_back(end);
    std::size_t from = by + 1;
    for (std::size_t corte : cortes) {
      // The key's last word may be its direction (NULLS FIRST / LAST are not taken).
      std::size_t last = corte;
      while (last > from && in[last - 1].Trivia()) --last;
      std::string direcao = "'A'";
      if (last > from && (in[last - 1].Is("ASC") || in[last - 1].Is("DESC"))) {
        direcao = in[last - 1].Is("DESC") ? "'D'" : "'A'";
        --last;
      }
      if (nextSig(in, from) >= last) fail("ORA-00936: missing expression");
      const Toks chave = withinGroup(Toks(in.begin() + static_cast<std::ptrdiff_t>(from),
                                          in.begin() + static_cast<std::ptrdiff_t>(last)));
      out.push_back(op(", "));
      out.insert(out.end(), chave.begin(), chave.end());
      out.push_back(op(", "));
      out.push_back(str(direcao));
      from = corte + 1;
    }
    out.push_back(op(")"));
    i = end;
  }
  return out;
}

}  // namespace

/// Pass 1; a call's routine name is spliced in after its opening parenthesis.
static Toks names(const Toks& in0, RewriteCatalog& cat) {
  const Toks in = withinGroup(in0);
  NamePass p{cat, {}, false};
  Toks out;
  std::vector<int> dropClose;
  int depth = 0;
  // Per parenthesis depth: inside a SELECT's FROM list, where an unaliased SCHEMA.TABLE gets its
  // table name as alias, so that TABLE.COLUMN finds it as it does in Oracle.
  std::vector<bool> fromList(1, false);
  auto emFrom = [&] {
    if (fromList.size() <= std::size_t(depth)) fromList.resize(std::size_t(depth) + 1, false);
    return fromList.begin() + depth;
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const Token& t = in[i];
    if (t.kind == TokenKind::Word) {
      static const std::set<std::string> kFim{"WHERE", "ON", "ORDER", "GROUP", "UNION", "HAVING", "CONNECT",
                                              "START", "MINUS", "INTERSECT", "EXCEPT", "SET", "SELECT",
                                              "USING", "FOR"};
      if (t.upper == "FROM") {
        const Token* prev = lastSig(out);
        *emFrom() = !(prev && prev->Is("DELETE"));
      } else if (t.upper == "JOIN") {
        *emFrom() = true;
      } else if (kFim.count(t.upper)) {
        *emFrom() = false;
      }
    }
    if (t.IsOp("(")) {
      ++depth;
      *emFrom() = false;
      out.push_back(t);
      if (!p.pendingName.empty()) {
        out.push_back(str(p.pendingName));
        if (!p.pendingEmpty) out.push_back(op(", "));
        p.pendingName.clear();
      }
      continue;
    }
    if (t.IsOp(")")) {
      --depth;
      if (!dropClose.empty() && dropClose.back() == depth) {
        dropClose.pop_back();
        continue;
      }
      out.push_back(t);
      continue;
    }
    if (t.kind == TokenKind::String && t.text == "''") {
      out.push_back(word("NULL"));
      continue;
    }
    if (t.IsOp("/")) {
      // Oracle divides as numbers (7 / 2 is 3.5), SQLite two integers as
      // integers: the dividend made real first. "*" and "/" bind alike from
      // the left, so a * b / c and a / b / c keep their order.
      out.push_back(op("*"));
      out.push_back(Token{TokenKind::Number, "1.0", {}});
      out.push_back(t);
      continue;
    }
    if (t.kind != TokenKind::Word) {
      out.push_back(t.kind == TokenKind::Quoted ? folded(t) : t);
      continue;
    }
    const Token* prev = lastSig(out);
    if (prev && prev->IsOp(".")) {
      out.push_back(folded(t));
      continue;
    }
    if (namesArgument(in, i)) {
      // The call's first argument carries the names; the value stays in place.
      i = nextSig(in, i + 1);
      continue;
    }
    if (t.upper == "DATE") {
      const std::size_t j = nextSig(in, i + 1);
      if (j < in.size() && in[j].kind == TokenKind::String) {
        out.push_back(word("ORA_DATE_LITERAL"));
        out.push_back(op("("));
        out.push_back(in[j]);
        out.push_back(op(")"));
        i = j;
        continue;
      }
    }
    std::vector<std::string> chain{t.upper};
    std::vector<std::string> raw{foldedName(t.text)};
    std::size_t j = i;
    while (j + 2 < in.size() && in[j + 1].IsOp(".") && in[j + 2].kind == TokenKind::Word) {
      chain.push_back(in[j + 2].upper);
      raw.push_back(foldedName(in[j + 2].text));
      j += 2;
    }
    p.link.clear();
    if (j + 2 < in.size() && in[j + 1].IsOp("@") && in[j + 2].kind == TokenKind::Word) {
      p.link = in[j + 2].upper;
      j += 2;
    }
    const std::size_t after = nextSig(in, j + 1);
    const bool callParens = after < in.size() && in[after].IsOp("(");
    const Token* antes = lastSig(out);
    const bool itemDoFrom = *emFrom() && antes && (antes->Is("FROM") || antes->Is("JOIN") || antes->IsOp(","));
    p.emitChain(chain, raw, callParens, out, in, after, dropClose, depth);
    if (itemDoFrom && chain.size() == 2 && !callParens && cat.IsSchema(chain[0]) &&
        cat.IsTable(MapName(chain[0], chain[1]))) {
      static const std::set<std::string> kSemApelido{"WHERE", "LEFT", "RIGHT", "INNER", "FULL", "CROSS",
                                                     "JOIN", "ON", "ORDER", "GROUP", "UNION", "HAVING",
                                                     "CONNECT", "START", "MINUS", "INTERSECT", "FOR"};
      const bool semApelido = after >= in.size() || in[after].IsOp(",") || in[after].IsOp(")") ||
                              in[after].IsOp(";") ||
                              (in[after].kind == TokenKind::Word && kSemApelido.count(in[after].upper));
      if (semApelido) {
        out.push_back(Token{TokenKind::Space, " ", {}});
        out.push_back(word(raw[1]));
      }
    }
    i = j;
  }
  return out;
}

std::string RewriteFragment(const Toks& tokens, RewriteCatalog& catalog) {
  const Toks n = names(tokens, catalog);
  StructurePass s;
  return s.level(n, 0, n.size(), false);
}

// ---- statements -----------------------------------------------------------------
//
// Rewrite() tells a statement's kind by its first words and hands it to the
// function for that kind. They read significant tokens through
// Statement::at(), which gives an empty token past the end, and refuse an
// incomplete statement with Oracle's error before looking further.

namespace {

/// The tokens of one statement and the positions of the significant ones.
struct Statement {
  Toks t;
  std::vector<std::size_t> sig;

  explicit Statement(std::string_view sql) : t(Tokenize(sql)) { index(); }

  void index() {
    sig.clear();
    for (std::size_t i = 0; i < t.size(); ++i)
      if (!t[i].Trivia()) sig.push_back(i);
  }
  std::size_t size() const { return sig.size(); }
  /// The k-th significant token; an empty one past the end.
  const Token& at(std::size_t k) const {
    static const Token kNone{TokenKind::Space, "", ""};
    return k < sig.size() ? t[sig[k]] : kNone;
  }
  /// Puts x before the k-th significant token (at the end when there is none).
  void insertBefore(std::size_t k, Token x) {
    const std::size_t pos = k < sig.size() ? sig[k] : t.size();
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(pos), std::move(x));
    index();
  }
  /// A trailing ";" ends a SQL statement (a block keeps its own).
  void dropSemicolon() {
    if (sig.empty() || !t[sig.back()].IsOp(";")) return;
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(sig.back()));
    sig.pop_back();
  }
};

/// Words that end a statement's object name and can never be one unquoted.
bool reserved(const Token& x) {
  static const std::set<std::string> k{"SET",  "WHERE", "FROM",   "IN",     "MODE", "ON",
                                       "INTO", "TABLE", "VALUES", "SELECT", "RETURNING"};
  return x.kind == TokenKind::Word && k.count(x.upper) > 0;
}

bool isName(const Token& x) {
  return (x.kind == TokenKind::Word && !reserved(x)) || x.kind == TokenKind::Quoted;
}

/// One past the object name at significant k (NAME or SCHEMA.NAME, then an
/// optional @LINK); k itself when no name starts there.
std::size_t nameEnd(const Statement& s, std::size_t k) {
  if (!isName(s.at(k))) return k;
  std::size_t e = k + 1;
  while (s.at(e).IsOp(".") && isName(s.at(e + 1))) e += 2;
  if (s.at(e).IsOp("@") && s.at(e + 1).kind == TokenKind::Word) e += 2;
  return e;
}

/// The name of a table made or dropped: the first significant token after
/// TABLE, a quoted one exactly as written inside its quotes.
std::string tableAfterKeyword(const Toks& n) {
  std::size_t k = 0;
  while (k < n.size() && !n[k].Is("TABLE")) ++k;
  k = nextSig(n, k + 1);
  if (k >= n.size()) return {};
  const Token& x = n[k];
  if (x.kind == TokenKind::Word) return x.upper;
  if (x.kind != TokenKind::Quoted || x.text.size() < 2 || x.text.back() != '"') return {};
  return StringReplace(x.text.substr(1, x.text.size() - 2), "\"\"", "\"", ReplaceFlags::ReplaceAll);
}

/// A quoted identifier without its quotes; an unterminated one is refused.
std::string unquoted(const Token& x, const char* error) {
  if (x.text.size() < 2 || x.text.back() != '"') fail(error);
  return x.text.substr(1, x.text.size() - 2);
}

void rewriteSetRole(const Statement& s, Rewritten& r) {
  // SET ROLE role [IDENTIFIED BY password]
  r.kind = StatementKind::SetRole;
  const Token& role = s.at(2);
  if (role.kind == TokenKind::Quoted) r.role = unquoted(role, "ORA-01919: role does not exist");
  else if (role.kind == TokenKind::Word) r.role = role.upper;
  else fail("ORA-01919: role does not exist");
  if (!(s.at(3).Is("IDENTIFIED") && s.at(4).Is("BY"))) return;
  const Token& pw = s.at(5);
  if (pw.kind == TokenKind::Bind) r.passwordBind = pw.text.substr(1);
  else if (pw.kind == TokenKind::Quoted) r.password = unquoted(pw, "ORA-01979: missing or invalid password");
  else r.password = pw.text;
}

void rewriteLockTable(const Statement& s, RewriteCatalog& cat, Rewritten& r) {
  // LOCK TABLE name [, name ...] [IN lockmode MODE [NOWAIT | WAIT n]]
  r.kind = StatementKind::LockTable;
  std::string tabelas;
  std::size_t end = 2;
  for (;;) {
    const std::size_t start = end;
    end = nameEnd(s, start);
    if (end == start) fail("ORA-00903: invalid table name");
    const Toks name(s.t.begin() + static_cast<std::ptrdiff_t>(s.sig[start]),
                    s.t.begin() + static_cast<std::ptrdiff_t>(s.sig[end - 1]) + 1);
    tabelas += (tabelas.empty() ? "" : ", ") + render(names(name, cat));
    if (end >= s.size() || !s.at(end).IsOp(",")) break;
    ++end;
  }
  if (end < s.size()) {
    if (!s.at(end).Is("IN")) fail("ORA-00905: missing keyword");
    std::size_t mode = end + 1;
    while (mode < s.size() && s.at(mode).kind == TokenKind::Word && !s.at(mode).Is("MODE")) ++mode;
    if (mode == end + 1 || !s.at(mode).Is("MODE")) fail("ORA-00905: missing keyword");
    std::size_t rest = mode + 1;
    if (s.at(rest).Is("NOWAIT")) rest += 1;
    else if (s.at(rest).Is("WAIT") && s.at(rest + 1).kind == TokenKind::Number) rest += 2;
    if (rest < s.size()) fail("ORA-00933: SQL command not properly ended");
  }
  r.text = "SELECT 1 FROM " + tabelas + " LIMIT 0";
}

void rewriteSequence(const Statement& s, Rewritten& r) {
  // CREATE [OR REPLACE] SEQUENCE name [START WITH n] [INCREMENT BY [-]n] ...
  // DROP SEQUENCE name
  // The name goes into the statement text: only plain words are taken.
  const Token& verb = s.at(0);
  if (verb.Is("ALTER")) fail("ORA-03001: unimplemented feature: ALTER SEQUENCE");
  r.ddl = true;
  const std::size_t k = s.at(1).Is("OR") ? 4 : 2;
  if (s.at(k).kind != TokenKind::Word || reserved(s.at(k))) fail("ORA-02277: invalid sequence name");
  std::string name = s.at(k).upper;
  std::size_t m = k;
  while (s.at(m + 1).IsOp(".")) {
    if (s.at(m + 2).kind != TokenKind::Word) fail("ORA-02277: invalid sequence name");
    name += "." + s.at(m + 2).upper;
    m += 2;
  }
  r.sequence = name;
  if (verb.Is("DROP")) {
    r.text = "DELETE FROM ORA__SEQUENCES WHERE NAME = '" + name + "'";
    return;
  }
  auto integer = [&](std::size_t q) {
    std::int64_t v = 0;
    if (s.at(q).kind != TokenKind::Number || !TryStrToInt64(s.at(q).text, v))
      fail("ORA-01722: invalid number: " + s.at(q).text);
    return v;
  };
  std::int64_t start = 1, step = 1;
  for (std::size_t q = m + 1; q < s.size(); ++q) {
    if (s.at(q).Is("START") && s.at(q + 1).Is("WITH")) start = integer(q + 2);
    if (s.at(q).Is("INCREMENT") && s.at(q + 1).Is("BY")) {
      const bool neg = s.at(q + 2).IsOp("-");
      step = integer(q + (neg ? 3 : 2)) * (neg ? -1 : 1);
    }
  }
  if (step == 0) fail("ORA-04002: INCREMENT must be a non-zero integer");
  r.text = "INSERT INTO ORA__SEQUENCES (NAME, NEXT_VALUE, INCREMENT_BY) VALUES ('" + name + "', " +
           std::to_string(start) + ", " + std::to_string(step) + ")";
}

/// RETURNING a, b INTO :x, :y: the values come back as a row, the binds are noted.
void returningInto(Statement& s, Rewritten& r) {
  for (std::size_t k = 0; k < s.t.size(); ++k) {
    if (!s.t[k].Is("RETURNING")) continue;
    for (std::size_t q = k + 1; q < s.t.size(); ++q) {
      if (!s.t[q].Is("INTO")) continue;
      for (std::size_t b = q + 1; b < s.t.size(); ++b)
        if (s.t[b].kind == TokenKind::Bind) r.intoBinds.push_back(s.t[b].text.substr(1));
      s.t.resize(q);
      s.index();
      return;
    }
    return;
  }
}

/// An alias after the table of UPDATE and DELETE needs AS on the embedded engine.
/// Returns the significant index after the table and its alias.
std::size_t aliasAfter(Statement& s, std::size_t end) {
  const Token& a = s.at(end);
  if (a.Is("AS")) return end + 2;
  if (a.kind != TokenKind::Word || a.Is("SET") || a.Is("WHERE") || a.Is("RETURNING")) return end;
  s.insertBefore(end, word("AS "));
  return end + 2;
}

/// The passes over names and structure, for whatever SQLite runs as it comes
/// out; returns the tokens after the names pass.
/// A view is stored in the file, where the connection's own DUAL cannot be
/// seen: DUAL as a table of a view becomes a one-row subquery of its own.
void dualInView(Statement& s) {
  static const std::set<std::string> kClause{"WHERE", "UNION", "GROUP", "ORDER", "HAVING",
                                             "MINUS", "INTERSECT", "CONNECT", "START"};
  for (std::size_t k = 1; k < s.size(); ++k) {
    const Token& prev = s.at(k - 1);
    if (!s.at(k).Is("DUAL") || !(prev.Is("FROM") || prev.IsOp(",")) || s.at(k + 1).IsOp("."))
      continue;
    const Token& next = s.at(k + 1);
    const bool aliased = next.kind == TokenKind::Word && !kClause.count(next.upper);
    s.t[s.sig[k]] = word(aliased ? "(SELECT 'X' AS DUMMY)" : "(SELECT 'X' AS DUMMY) DUAL");
  }
}

Toks translate(Statement& s, RewriteCatalog& cat, Rewritten& r) {
  returningInto(s, r);
  Toks n = names(s.t, cat);
  StructurePass p;
  r.text = p.level(n, 0, n.size(), true);
  r.hints = std::move(p.hints);
  return n;
}

void rewriteUpdate(Statement& s, RewriteCatalog& cat, Rewritten& r) {
  // UPDATE name [alias] SET ...
  const std::size_t end = nameEnd(s, 1);
  if (end == 1) fail("ORA-00903: invalid table name");
  std::size_t set = 0;
  if (end >= 4 && s.at(end - 2).IsOp(".") && s.at(end - 1).kind == TokenKind::Word && s.at(end).Is("SET")) {
    // An unaliased SCHEMA.TABLE is known by its table name, as in Oracle (WHERE TABLE.COL = ...). The
    // alias goes in only where that name qualifies a column: a trigger's statements may have none.
    const std::string& tabela = s.at(end - 1).upper;
    bool qualifica = false;
    for (std::size_t k = end; k + 1 < s.size() && !qualifica; ++k)
      qualifica = s.at(k).kind == TokenKind::Word && s.at(k).upper == tabela && s.at(k + 1).IsOp(".");
    if (qualifica) s.insertBefore(end, word("AS " + s.at(end - 1).text + " "));
    set = qualifica ? end + 1 : end;
  } else {
    set = aliasAfter(s, end);
  }
  if (!s.at(set).Is("SET")) fail("ORA-00971: missing SET keyword");
  // SET N.COL = ...: the target column is written bare here.
  Toks& t = s.t;
  int depth = 0;
  bool inSet = false;
  for (std::size_t k = 0; k < t.size(); ++k) {
    if (t[k].IsOp("(")) ++depth;
    if (t[k].IsOp(")")) --depth;
    if (depth != 0) continue;
    if (t[k].Is("SET")) inSet = true;
    if (t[k].Is("WHERE") || t[k].Is("RETURNING")) inSet = false;
    if (!inSet || t[k].kind != TokenKind::Word || k + 2 >= t.size() || !t[k + 1].IsOp(".")) continue;
    std::size_t p = k;
    while (p > 0 && t[p - 1].Trivia()) --p;
    if (p == 0 || !(t[p - 1].Is("SET") || t[p - 1].IsOp(","))) continue;
    const std::size_t after = nextSig(t, k + 3);
    if (after < t.size() && t[after].IsOp("="))
      t.erase(t.begin() + static_cast<std::ptrdiff_t>(k), t.begin() + static_cast<std::ptrdiff_t>(k) + 2);
  }
  s.index();
  translate(s, cat, r);
}

void rewriteDelete(Statement& s, RewriteCatalog& cat, Rewritten& r) {
  // DELETE [FROM] name [alias] [WHERE ...]: FROM is optional in Oracle.
  if (!s.at(1).Is("FROM")) {
    const auto pos = s.t.begin() + static_cast<std::ptrdiff_t>(s.sig[0]) + 1;
    s.t.insert(pos, {Token{TokenKind::Space, " ", {}}, word("FROM"), Token{TokenKind::Space, " ", {}}});
    s.index();
  }
  const std::size_t end = nameEnd(s, 2);
  if (end == 2) fail("ORA-00903: invalid table name");
  aliasAfter(s, end);
  translate(s, cat, r);
}

void rewriteTruncate(Statement& s, RewriteCatalog& cat, Rewritten& r) {
  // TRUNCATE TABLE name: DELETE FROM name.
  if (nameEnd(s, 2) == 2) fail("ORA-00903: invalid table name");
  s.t[s.sig[0]] = word("DELETE");
  s.t[s.sig[1]] = word("FROM");
  translate(s, cat, r);
}

void rewriteGlobalTemporary(Statement& s, RewriteCatalog& cat, Rewritten& r) {
  // CREATE GLOBAL TEMPORARY TABLE name (...) ON COMMIT PRESERVE ROWS: a table
  // of the connection, made again on every connection from its definition.
  r.ddl = true;
  r.temporary = true;
  if (nameEnd(s, 4) == 4) fail("ORA-00903: invalid table name");
  const std::size_t n = s.size();
  if (n < 4 || !s.at(n - 4).Is("ON") || !s.at(n - 3).Is("COMMIT") || !s.at(n - 1).Is("ROWS"))
    fail("ORA-03001: unimplemented feature: a temporary table without ON COMMIT PRESERVE ROWS");
  if (!s.at(n - 2).Is("PRESERVE"))
    fail("ORA-03001: unimplemented feature: ON COMMIT " + s.at(n - 2).upper + " ROWS");
  s.t.resize(s.sig[n - 4]);
  s.t[s.sig[1]] = word("TEMP");
  s.t.erase(s.t.begin() + static_cast<std::ptrdiff_t>(s.sig[1]) + 1,
            s.t.begin() + static_cast<std::ptrdiff_t>(s.sig[2]) + 1);
  s.index();
  r.createdTable = tableAfterKeyword(translate(s, cat, r));
}

}  // namespace

Rewritten Rewrite(std::string_view sql, RewriteCatalog& cat) {
  Rewritten r;
  Statement s(sql);
  if (s.size() == 0) {
    r.kind = StatementKind::Nothing;
    return r;
  }
  // Copies: the token list changes below.
  const Token first = s.at(0);
  const Token second = s.at(1);
  if (first.Is("BEGIN") || first.Is("DECLARE")) {
    r.kind = StatementKind::Block;
    r.text = std::string(sql);
    return r;
  }
  s.dropSemicolon();
  if (s.size() == 0) fail("ORA-00900: invalid SQL statement");
  if ((first.Is("COMMIT") || first.Is("ROLLBACK")) &&
      (s.size() == 1 || (s.size() == 2 && second.Is("WORK")))) {
    r.kind = first.Is("COMMIT") ? StatementKind::Commit : StatementKind::Rollback;
    return r;
  }
  if (first.Is("SET") && second.Is("ROLE")) {
    rewriteSetRole(s, r);
    return r;
  }
  if (first.Is("LOCK") && second.Is("TABLE")) {
    rewriteLockTable(s, cat, r);
    return r;
  }
  if (first.Is("COMMENT") && second.Is("ON")) {
    r.kind = StatementKind::Nothing;
    return r;
  }
  const bool ddl = first.Is("CREATE") || first.Is("DROP") || first.Is("ALTER");
  if (ddl && (second.Is("SEQUENCE") || (second.Is("OR") && s.at(3).Is("SEQUENCE")))) {
    rewriteSequence(s, r);
    return r;
  }
  if (first.Is("CREATE") && second.Is("GLOBAL") && s.at(2).Is("TEMPORARY") && s.at(3).Is("TABLE")) {
    rewriteGlobalTemporary(s, cat, r);
  } else if (first.Is("UPDATE")) {
    rewriteUpdate(s, cat, r);
  } else if (first.Is("DELETE")) {
    rewriteDelete(s, cat, r);
  } else if (first.Is("TRUNCATE") && second.Is("TABLE")) {
    rewriteTruncate(s, cat, r);
  } else {
    r.ddl = ddl;
    if (first.Is("CREATE") && second.Is("VIEW")) dualInView(s);
    const Toks n = translate(s, cat, r);
    if (second.Is("TABLE") && first.Is("CREATE")) r.createdTable = tableAfterKeyword(n);
    if (second.Is("TABLE") && first.Is("DROP")) r.droppedTable = tableAfterKeyword(n);
    if (second.Is("TABLE") && first.Is("ALTER")) r.alteredTable = tableAfterKeyword(n);
  }
  return r;
}

}  // namespace platform::oracle
