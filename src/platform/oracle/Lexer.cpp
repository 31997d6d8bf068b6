// Lexer.cpp - splits Oracle SQL text into tokens.
//
// Words are letters, digits, '_', '$' and '#' (and any byte above 127, so
// accented names stay whole). Binds are ':' followed by a word or digits; the
// assignment ':=' is an operator. Multi-character operators: || <= >= <> != ^=
// := => and the outer-join mark (+) as one token.
#include "platform/oracle/Lexer.h"

#include "platform/SysUtils.h"

namespace platform::oracle {

namespace {

// Takes an unsigned char because a plain char may be signed, and its bytes of accented letters
// would then be negative and fail the test against 128. Callers cast before the call.
bool isWordStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 128;
}
bool isWordChar(unsigned char c) {
  return isWordStart(c) || (c >= '0' && c <= '9') || c == '$' || c == '#';
}
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  const std::size_t n = s.size();
  // Copies the text from the token's start up to i, so a branch must move i past the whole token
  // before it calls this.
  auto push = [&](TokenKind k, std::size_t from) {
    Token t{k, std::string(s.substr(from, i - from)), {}};
    if (k == TokenKind::Word) t.upper = UpperCase(t.text);
    out.push_back(std::move(t));
  };
  while (i < n) {
    const std::size_t from = i;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n' ||
                       s[i] == '\f' || s[i] == '\v'))
        ++i;
      push(TokenKind::Space, from);
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      push(TokenKind::Comment, from);
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const auto end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
      push(TokenKind::Comment, from);
    } else if (c == '\'' || c == '"') {
      const char q = static_cast<char>(c);
      ++i;
      while (i < n) {
        if (s[i] == q) {
          // A doubled quote stands for one quote inside the literal, so both are skipped together.
          // In 'it''s' the quotes at 3 and 4 are passed over and the one at 6 ends the token.
          if (i + 1 < n && s[i + 1] == q) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      push(q == '\'' ? TokenKind::String : TokenKind::Quoted, from);
    } else if (isWordStart(c)) {
      while (i < n && isWordChar(static_cast<unsigned char>(s[i]))) ++i;
      push(TokenKind::Word, from);
    } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(static_cast<unsigned char>(s[i + 1])))) {
      while (i < n && isDigit(static_cast<unsigned char>(s[i]))) ++i;
      // A dot followed by another dot is not a decimal point: 1..N gives the number 1, two dots
      // and the word N.
      if (i < n && s[i] == '.' && !(i + 1 < n && s[i + 1] == '.')) {
        ++i;
        while (i < n && isDigit(static_cast<unsigned char>(s[i]))) ++i;
      }
      if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        // Looks ahead with j and moves i only once a digit is found, so 2E-3 is one number while
        // 1em is the number 1 and the word em.
        std::size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < n && isDigit(static_cast<unsigned char>(s[j]))) {
          i = j;
          while (i < n && isDigit(static_cast<unsigned char>(s[i]))) ++i;
        }
      }
      push(TokenKind::Number, from);
    } else if (c == ':' && i + 1 < n &&
               (isWordChar(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '"')) {
      ++i;
      if (s[i] == '"') {
        const auto end = s.find('"', i + 1);
        i = end == std::string_view::npos ? n : end + 1;
      } else {
        while (i < n && isWordChar(static_cast<unsigned char>(s[i]))) ++i;
      }
      push(TokenKind::Bind, from);
    } else {
      // No entry is the start of another, so their order does not affect the match.
      static constexpr std::string_view kOps[] = {"(+)", "||", "<=", ">=", "<>", "!=",
                                                  "^=",  ":=", "=>", "**"};
      bool matched = false;
      for (std::string_view op : kOps) {
        if (s.substr(i, op.size()) == op) {
          // "(+)" only as the outer-join mark, possibly with blanks inside.
          i += op.size();
          matched = true;
          break;
        }
      }
      if (!matched && c == '(') {
        // ( + ) with blanks is also the mark.
        std::size_t j = i + 1;
        while (j < n && s[j] == ' ') ++j;
        if (j < n && s[j] == '+') {
          std::size_t k = j + 1;
          while (k < n && s[k] == ' ') ++k;
          if (k < n && s[k] == ')') {
            i = k + 1;
            // Pushed with fixed text instead of the source slice, so that IsOp("(+)") recognises
            // the mark whatever spaces it was written with.
            out.push_back(Token{TokenKind::Op, "(+)", {}});
            continue;
          }
        }
      }
      // Any other character becomes a one-character operator, which also guarantees that the loop
      // advances.
      if (!matched) ++i;
      push(TokenKind::Op, from);
    }
  }
  return out;
}

bool IsPlainName(std::string_view name, bool dotted) {
  bool start = true;  // at the first character of an identifier
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    // A dot counts only after at least one character of a name, so ".A" and "A..B" fail.
    if (dotted && c == '.' && !start) {
      start = true;
      continue;
    }
    // The word tests accept bytes from 128 up, so those are ruled out here first.
    const bool ascii = c < 128 && (start ? isWordStart(c) : isWordChar(c));
    if (!ascii) return false;
    start = false;
  }
  // Still at a start means an empty name or a trailing dot, as in "A.", and both are refused.
  return !start;
}

}  // namespace platform::oracle
