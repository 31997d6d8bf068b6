// Lexer.h - tokens of Oracle SQL and PL/SQL text.
//
// The rewriter works on these tokens only: string literals, quoted
// identifiers and comments are single tokens whose text is never looked into,
// so keywords inside them are never rewritten. Concatenating the texts of all
// tokens gives back the input exactly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::oracle {

enum class TokenKind { Space, Comment, Word, Quoted, String, Number, Bind, Op };

struct Token {
  TokenKind kind;
  std::string text;
  /// Upper-case text of a Word; empty for other kinds.
  std::string upper;
  bool Is(std::string_view word) const { return kind == TokenKind::Word && upper == word; }
  bool IsOp(std::string_view op) const { return kind == TokenKind::Op && text == op; }
  bool Trivia() const { return kind == TokenKind::Space || kind == TokenKind::Comment; }
};

/// Splits text into tokens; an unterminated literal or comment runs to the end.
std::vector<Token> Tokenize(std::string_view text);

/// True for an unquoted identifier (a letter or '_', then letters, digits, '_', '$', '#'),
/// or with dotted for such identifiers joined by single dots ("TALVO_MAT.SQ_NOTA").
bool IsPlainName(std::string_view name, bool dotted);

}  // namespace platform::oracle
