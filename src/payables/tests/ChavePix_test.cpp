// PIX keys as typed: the filter, the length limits, the exit check and the stored form.
#include "payables/ChavePix.h"

#include <gtest/gtest.h>

namespace payables {
namespace {

/// The memo's text after typing `teclas` into an empty key of the position, the filter and the
/// length limit applied as the memo applies them.
std::string Digita(int posicao, std::string_view teclas) {
  std::string texto;
  for (char t : teclas) {
    if (!FiltraTeclaChavePix(posicao, texto, t)) continue;
    if (t == 8) {
      if (!texto.empty()) texto.pop_back();
    } else if (texto.size() < TamanhoMaximoChavePix(posicao)) {
      texto += t;
    }
  }
  return texto;
}

TEST(ChavePix, Digitacao) {
  struct Caso {
    int posicao;
    const char* teclas;
    const char* texto;
  };
  const Caso casos[] = {
      {0, "11987654321", "+5511987654321"},   // eleven digits: 14 characters, the maximum
      {0, "119876543219", "+5511987654321"},  // a 15th is not taken
      {0, "+1a2", "+5512"},                   // "+" and letters dropped
      {0, "123", "+55123"},
      {2, "123.456.789-09", "12345678909"},
      {2, "123456789012345", "12345678901234"},
      {1, "Fulano@Exemplo.com", "Fulano@Exemplo.com"},
      {3, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", nullptr},  // 40 typed: a 37th cannot be
      {-1, "abc", "abc"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.teclas);
    const std::string r = Digita(c.posicao, c.teclas);
    if (c.texto)
      EXPECT_EQ(r, c.texto);
    else
      EXPECT_EQ(r, std::string(36, 'a'));
  }
  EXPECT_EQ(TamanhoMaximoChavePix(1), 77u);
  EXPECT_EQ(TamanhoMaximoChavePix(4), 36u);
  EXPECT_EQ(TamanhoMaximoChavePix(7), 36u);
}

TEST(ChavePix, VerificacaoAoSair) {
  struct Caso {
    int posicao;
    const char* chave;
    bool passa;
  };
  const Caso casos[] = {
      {1, "fulano@exemplo.com", true}, {1, "@", true},
      {1, "fulano.exemplo.com", false}, {1, "   ", true},
      {2, "12345678909", true},  // any digits: no check digit is computed
      {2, "12345678000199", true},     {2, "123456789012", false},
      {2, " 12345678909 ", true},      {0, "+55", true},
      {3, "qualquer", true},           {4, "", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.chave);
    EXPECT_EQ(VerificaChavePix(c.posicao, c.chave).empty(), c.passa) << VerificaChavePix(c.posicao, c.chave);
  }
  EXPECT_EQ(VerificaChavePix(1, "x"), "O padrão do Tipo Chave E-mail está incorreto\nFavor verificar.");
  EXPECT_EQ(VerificaChavePix(2, "1"), "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\nFavor verificar.");
  EXPECT_EQ(MaiusculaChavePix(" ab-c@d.é "), " AB-C@D.é ") << "letters a to z only, nothing trimmed";
}

}  // namespace
}  // namespace payables
