// Scrambling and restoring the boleto homologation key.
#include "core/utils/ChaveBoleto.h"

#include "core/utils/Caracteres.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(CifraChaveBoleto, PrimeiroParEPrimeiroPasso) {
  // v0 = 0x10; first character 'A' (65) with K[1] = 'k' (107): ((16 + 65) mod 255) xor 107 = 58.
  const std::string r = core::CifraChaveBoletoInicio("A", "k", 0x10);
  EXPECT_EQ(r, "103A");
  EXPECT_EQ(core::CifraChaveBoleto("D", r, "k"), "A");
  // The sum wraps at 255, not 256: (200 + 100) mod 255 = 45, xor 'k' = 70.
  EXPECT_EQ(core::CifraChaveBoletoInicio("d", "k", 200), "C846");
}

TEST(CifraChaveBoleto, IdaEVoltaDeTodosOsCodigos) {
  std::string todos;
  for (int c = 1; c <= 255; ++c) core::AcrescentaCaractere(todos, char32_t(c));
  for (int inicio : {0, 1, 127, 254, 255}) {
    SCOPED_TRACE(inicio);
    const std::string cifrado = core::CifraChaveBoletoInicio(todos, "CHAVE", std::uint8_t(inicio));
    EXPECT_EQ(cifrado.size(), 2 + 2 * 255u);
    EXPECT_EQ(core::CifraChaveBoleto("D", cifrado, "CHAVE"), todos);
  }
  // The fixed text is cycled too: a long text with an empty key.
  const std::string longo(300, 'z');
  EXPECT_EQ(core::CifraChaveBoleto("D", core::CifraChaveBoleto("E", longo, ""), ""), longo);
}

TEST(CifraChaveBoleto, InicioAleatorio) {
  std::set<std::string> primeiros;
  for (int i = 0; i < 40; ++i) {
    const std::string c = core::CifraChaveBoleto("E", "HOMOLOGADO", "123");
    primeiros.insert(c.substr(0, 2));
    EXPECT_EQ(core::CifraChaveBoleto("D", c, "123"), "HOMOLOGADO");
  }
  EXPECT_GT(primeiros.size(), 1u);
}

TEST(CifraChaveBoleto, ModoEErros) {
  EXPECT_EQ(core::CifraChaveBoleto("e", "x", "k"), "");  // exact, upper case
  EXPECT_EQ(core::CifraChaveBoleto("X", "x", "k"), "");
  EXPECT_NE(core::CifraChaveBoleto("D", "103A", "j"), "A");  // another key gives another text
  for (const char* ruim : {"", "10", "103", "10ZZ", "10 3A"}) {
    SCOPED_TRACE(ruim);
    EXPECT_THROW(core::CifraChaveBoleto("D", ruim, "k"), platform::EConvertError);
  }
}

TEST(MensagemContaNaoHomologada, Texto) {
  EXPECT_EQ(core::MensagemContaNaoHomologada("12345-6", 7),
            "ATENÇÃO: Não está homologada a impressão de boleto para a conta 12345-6, espécie de "
            "cobrança 00007  e não será possível a emissão do boleto, por favor, contacte o "
            "administrador do sistema!");
}

}  // namespace
