// Filter.cpp - the client-side filter expression of datasets.
//
// Grammar (keywords in any letter case):
//   expr    := and { OR and }
//   and     := unary { AND unary }
//   unary   := NOT unary | '(' expr ')' | operand IS [NOT] NULL | operand op operand
//   operand := field | 'text' | number | NULL
//   op      := = | <> | != | < | > | <= | >=
// Fields are plain names, [bracketed] or "quoted". A text ending in * matches
// a prefix with = and <> unless foNoPartialCompare. Null equals only NULL.
#include "platform/db/DataSet_p.h"

#include <cctype>
#include <cmath>

namespace platform::db::filter {

namespace {

// Turns a filter text into a tree of nodes and evaluates that tree against field values. The
// parser is recursive descent with one token of lookahead: its constructor reads the first token,
// and each parse method leaves the first token it did not use in m_tok. Field names become TField
// pointers during parsing, so a tree must be dropped when those fields are destroyed. Evaluate
// fetches values through a callback and so does not depend on which row is tested.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

// A set field pointer makes this a field operand; otherwise the literal counts. The literal starts
// as Null, which is all the NULL keyword needs.
struct Operand {
  const TField* field = nullptr;
  Variant literal = Variant::Null();
  bool isNumber = false;
};

}  // namespace

// The kind decides which members are meaningful: And and Or use left and right, Not uses left
// alone, Compare uses a, op and b, and IsNull uses a and negate.
struct Node {
  enum class Kind { And, Or, Not, Compare, IsNull } kind = Kind::Compare;
  std::shared_ptr<Node> left, right;
  Operand a, b;
  Op op = Op::Eq;
  bool negate = false;  ///< IS NOT NULL
};

namespace {

enum class Tok { End, Name, Text, Number, Op, LParen, RParen };

struct Token {
  Tok kind = Tok::End;
  std::string text;
};

// Keeps references to the text and the dataset, so both must outlive the parser. Parse uses it as
// a temporary, which satisfies this.
class Parser {
 public:
  Parser(const std::string& s, const TDataSet& ds) : m_s(s), m_ds(ds) { advance(); }

  std::shared_ptr<Node> parse() {
    auto n = parseOr();
    // The whole text must be used up. "A = 1 B" parses a comparison and then fails on 'B' instead
    // of ignoring it.
    if (m_tok.kind != Tok::End) fail("unexpected '" + m_tok.text + "'");
    return n;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw EDatabaseError(m_ds.Qualify("Invalid filter expression: " + why + " in \"" + m_s + "\""));
  }
  bool keyword(const char* kw) const { return m_tok.kind == Tok::Name && SameText(m_tok.text, kw); }

  void advance() {
    while (m_i < m_s.size() && std::isspace(static_cast<unsigned char>(m_s[m_i]))) ++m_i;
    m_tok = Token{};
    // At the end of the text the fresh token stays as it is, with kind End.
    if (m_i >= m_s.size()) return;
    const char c = m_s[m_i];
    if (c == '(') { m_tok = {Tok::LParen, "("}; ++m_i; return; }
    if (c == ')') { m_tok = {Tok::RParen, ")"}; ++m_i; return; }
    if (c == '\'') {
      std::string text;
      ++m_i;
      for (;;) {
        if (m_i >= m_s.size()) fail("unterminated text");
        if (m_s[m_i] == '\'') {
          // A doubled quote stands for one quote inside the text: 'it''s' yields it's.
          if (m_i + 1 < m_s.size() && m_s[m_i + 1] == '\'') { text += '\''; m_i += 2; continue; }
          ++m_i;
          break;
        }
        text += m_s[m_i++];
      }
      m_tok = {Tok::Text, text};
      return;
    }
    if (c == '[' || c == '"') {
      const char close = c == '[' ? ']' : '"';
      const auto end = m_s.find(close, m_i + 1);
      if (end == std::string::npos) fail("unterminated field name");
      m_tok = {Tok::Name, m_s.substr(m_i + 1, end - m_i - 1)};
      m_i = end + 1;
      return;
    }
    // A minus belongs to a number only when a digit follows directly. There is no arithmetic, so
    // any other minus ends in the "unexpected" error below.
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && m_i + 1 < m_s.size() &&
                                                       std::isdigit(static_cast<unsigned char>(m_s[m_i + 1])))) {
      std::size_t j = m_i + 1;
      while (j < m_s.size() && (std::isdigit(static_cast<unsigned char>(m_s[j])) || m_s[j] == '.')) ++j;
      m_tok = {Tok::Number, m_s.substr(m_i, j - m_i)};
      m_i = j;
      return;
    }
    if (c == '<' || c == '>' || c == '=' || c == '!') {
      std::size_t j = m_i + 1;
      // This can also pick up "==", and a lone "!" passes too; parseUnary rejects both as unknown
      // operators.
      if (j < m_s.size() && (m_s[j] == '=' || (c == '<' && m_s[j] == '>'))) ++j;
      m_tok = {Tok::Op, m_s.substr(m_i, j - m_i)};
      m_i = j;
      return;
    }
    std::size_t j = m_i;
    while (j < m_s.size()) {
      const unsigned char ch = static_cast<unsigned char>(m_s[j]);
      // Bytes from 0x80 up are accepted so that names with non-ASCII letters work without
      // brackets.
      if (!(std::isalnum(ch) || ch == '_' || ch == '.' || ch == '$' || ch == '#' || ch >= 0x80)) break;
      ++j;
    }
    // Without this check an unknown character would give an empty name and m_i would not move on.
    if (j == m_i) fail(std::string("unexpected '") + c + "'");
    m_tok = {Tok::Name, m_s.substr(m_i, j - m_i)};
    m_i = j;
  }

  // Operands come from parseAnd, so AND binds tighter: "A = 1 OR B = 2 AND C = 3" groups as A = 1
  // OR (B = 2 AND C = 3). Chains of equal operators nest to the left.
  std::shared_ptr<Node> parseOr() {
    auto n = parseAnd();
    while (keyword("OR")) {
      advance();
      auto p = std::make_shared<Node>();
      p->kind = Node::Kind::Or;
      p->left = n;
      p->right = parseAnd();
      n = p;
    }
    return n;
  }
  std::shared_ptr<Node> parseAnd() {
    auto n = parseUnary();
    while (keyword("AND")) {
      advance();
      auto p = std::make_shared<Node>();
      p->kind = Node::Kind::And;
      p->left = n;
      p->right = parseUnary();
      n = p;
    }
    return n;
  }
  std::shared_ptr<Node> parseUnary() {
    if (keyword("NOT")) {
      advance();
      auto p = std::make_shared<Node>();
      p->kind = Node::Kind::Not;
      // NOT covers just the next unary, so "NOT A = 1 AND B = 2" negates the first comparison
      // only. Parentheses widen its reach.
      p->left = parseUnary();
      return p;
    }
    if (m_tok.kind == Tok::LParen) {
      advance();
      auto n = parseOr();
      if (m_tok.kind != Tok::RParen) fail("missing ')'");
      advance();
      return n;
    }
    auto n = std::make_shared<Node>();
    n->a = parseOperand();
    if (keyword("IS")) {
      advance();
      n->kind = Node::Kind::IsNull;
      if (keyword("NOT")) {
        n->negate = true;
        advance();
      }
      if (!keyword("NULL")) fail("NULL expected after IS");
      advance();
      return n;
    }
    if (m_tok.kind != Tok::Op) fail("comparison expected");
    const std::string op = m_tok.text;
    if (op == "=") n->op = Op::Eq;
    else if (op == "<>" || op == "!=") n->op = Op::Ne;
    else if (op == "<") n->op = Op::Lt;
    else if (op == ">") n->op = Op::Gt;
    else if (op == "<=") n->op = Op::Le;
    else if (op == ">=") n->op = Op::Ge;
    else fail("unknown operator '" + op + "'");
    advance();
    n->b = parseOperand();
    return n;
  }
  Operand parseOperand() {
    Operand o;
    switch (m_tok.kind) {
      case Tok::Text: o.literal = Variant(m_tok.text); break;
      case Tok::Number: {
        o.isNumber = true;
        std::string t = m_tok.text;
        // Filters write decimals with a point, while StrToFloat follows the format settings. With
        // a comma as separator, "2.5" is turned into "2,5" before conversion.
        for (char& ch : t)
          if (ch == '.') ch = FormatSettings().DecimalSeparator;
        o.literal = Variant(StrToFloat(t));
        break;
      }
      case Tok::Name:
        if (keyword("NULL")) break;
        o.field = m_ds.FindField(m_tok.text);
        if (!o.field) fail("field '" + m_tok.text + "' not found");
        break;
      case Tok::End:
      case Tok::Op:
      case Tok::LParen:
      case Tok::RParen: fail("operand expected");
    }
    advance();
    return o;
  }

  const std::string& m_s;
  const TDataSet& m_ds;
  std::size_t m_i = 0;
  Token m_tok;
};

bool numericType(TFieldType t) {
  switch (t) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftLargeint:
    case TFieldType::ftFloat: case TFieldType::ftCurrency: case TFieldType::ftBCD:
    case TFieldType::ftBoolean:
      return true;
    case TFieldType::ftUnknown: case TFieldType::ftString: case TFieldType::ftDate:
    case TFieldType::ftTime: case TFieldType::ftDateTime: case TFieldType::ftMemo:
    case TFieldType::ftBlob:
      return false;
  }
  return false;
}

bool dateType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}

// Maps a three-way result to the operator; only the sign of cmp matters.
bool holds(Op op, int cmp) {
  switch (op) {
    case Op::Eq: return cmp == 0;
    case Op::Ne: return cmp != 0;
    case Op::Lt: return cmp < 0;
    case Op::Gt: return cmp > 0;
    case Op::Le: return cmp <= 0;
    case Op::Ge: return cmp >= 0;
  }
  return false;
}

// Settles nulls first, then compares as numbers or dates, and as text if neither applies. The
// field on the left decides the type; the right one is asked only when the left side is a literal.
bool compare(const Node& n, const std::function<Variant(const TField&)>& value,
             TFilterOptions options) {
  const Variant a = n.a.field ? value(*n.a.field) : n.a.literal;
  const Variant b = n.b.field ? value(*n.b.field) : n.b.literal;
  // Unlike SQL, null = null is true and null <> 5 is true. The ordering operators are false as
  // soon as one side is null.
  if (a.IsClear() || b.IsClear()) {
    const bool same = a.IsClear() && b.IsClear();
    if (n.op == Op::Eq) return same;
    if (n.op == Op::Ne) return !same;
    return false;
  }
  const TField* f = n.a.field ? n.a.field : n.b.field;
  // One number literal is enough for a numeric comparison, so a text field holding "10" is greater
  // than 9, although it sorts before it as text.
  const bool numeric = (f && numericType(f->DataType())) || n.a.isNumber || n.b.isNumber;
  const bool dates = f && dateType(f->DataType());
  try {
    if (numeric || dates) {
      const double x = dates ? a.AsDateTime() : a.AsFloat();
      const double y = dates ? b.AsDateTime() : b.AsFloat();
      return holds(n.op, x < y ? -1 : (x > y ? 1 : 0));
    }
  } catch (const std::exception&) {
    return false;  // a text that is not a number matches no numeric field
  }
  std::string x = a.AsString(), y = b.AsString();
  if (options & foCaseInsensitive) {
    x = AnsiUpperCase(x);
    y = AnsiUpperCase(y);
  }
  const bool partial = !(options & foNoPartialCompare) && (n.op == Op::Eq || n.op == Op::Ne);
  // The star has this meaning only at the end of a literal on the right. 'AB*' matches "ABC" and
  // "AB" but not "A"; a star coming from a field value is compared as an ordinary character.
  if (partial && !n.b.field && !y.empty() && y.back() == '*') {
    const std::string prefix = y.substr(0, y.size() - 1);
    const bool match = x.compare(0, prefix.size(), prefix) == 0;
    return n.op == Op::Eq ? match : !match;
  }
  return holds(n.op, x.compare(y));
}

}  // namespace

std::shared_ptr<Node> Parse(const std::string& text, const TDataSet& ds) {
  return Parser(text, ds).parse();
}

bool Evaluate(const Node& n, const std::function<Variant(const TField&)>& value,
              TFilterOptions options) {
  switch (n.kind) {
    // The right side is evaluated only if the left has not settled the result, so the value
    // callback may not be asked for every field.
    case Node::Kind::And: return Evaluate(*n.left, value, options) && Evaluate(*n.right, value, options);
    case Node::Kind::Or: return Evaluate(*n.left, value, options) || Evaluate(*n.right, value, options);
    case Node::Kind::Not: return !Evaluate(*n.left, value, options);
    case Node::Kind::IsNull: {
      const Variant v = n.a.field ? value(*n.a.field) : n.a.literal;
      return n.negate ? !v.IsClear() : v.IsClear();
    }
    case Node::Kind::Compare: return compare(n, value, options);
  }
  return false;
}

}  // namespace platform::db::filter
