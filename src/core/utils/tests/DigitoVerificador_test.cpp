// Check digits against published documents and hand-worked cases.
#include "core/utils/DigitoVerificador.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using core::LeituraStatus;

// Access keys of issued documents, as published (NF-e 55 and NFC-e 65).
constexpr const char* kChaveGO = "52060433009911002506550120000007800267301615";
constexpr const char* kChaveAM = "13181017921427000125650010000000309887251170";
constexpr const char* kChaveRS = "43171207364617000135550000000120141000120146";

// A published Banco do Brasil boleto: barcode and its payment line.
constexpr const char* kBarrasBB = "00193373700000001000500940144816060680935031";
// Three fields with their own check digits at offsets 9, 20 and 31, then the barcode's general
// digit at 32 and its last 14 leading digits, 37370000000100. The free field is split over the
// three fields.
constexpr const char* kLinhaBB = "00190500954014481606906809350314337370000000100";

// Adds one to a digit, with 9 going to 0, so the text keeps its length and stays numeric: a
// rejection can then only come from the check digits.
std::string trocaDigito(std::string s, std::size_t pos) {
  s[pos] = s[pos] == '9' ? '0' : char(s[pos] + 1);
  return s;
}

TEST(CalculaDigitoModulo11, DigitosDeDocumentosPublicados) {
  struct Caso { const char* nome; const char* numero; int peso; bool resto; const char* esperado; };
  // Weights start at 2 on the rightmost digit. CPF 1o sums 7*(2+3+4) + 4*(5+6+7) + 1*(8+9+10) =
  // 162, remainder 8, digit 11 - 8 = 3. In the CNPJ rows the weight returns to 2 after 9:
  // 112223330001 sums 102, remainder 3, digit 8. The GO key appears twice, as remainder 6 and as
  // digit 5.
  const Caso casos[] = {
      // access-key digit: weights up to 9
      {"chave GO", "5206043300991100250655012000000780026730161", 9, false, "5"},
      {"chave AM", "1318101792142700012565001000000030988725117", 9, false, "0"},
      {"chave RS", "4317120736461700013555000000012014100012014", 9, false, "6"},
      // CNPJ 11.222.333/0001-81: both digits with weights up to 9
      {"CNPJ 1o", "112223330001", 9, false, "8"},
      {"CNPJ 2o", "1122233300018", 9, false, "1"},
      // CPF 111.444.777-35: weights 2..10, then 2..11, no restart
      {"CPF 1o", "111444777", 10, false, "3"},
      {"CPF 2o", "1114447773", 11, false, "5"},
      // remainder mode gives the remainder itself, up to 10
      {"resto", "5206043300991100250655012000000780026730161", 9, true, "6"},
      {"resto 10", "5", 9, true, "10"},
      {"vazio", "", 9, false, "0"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The result is text, not a number, and in remainder mode it can be two characters long
    // ("10").
    EXPECT_EQ(core::CalculaDigitoModulo11(c.numero, c.peso, c.resto), c.esperado);
  }
  // A letter raises here, whereas CalculaDigitoModulo skips what is not a digit, as its table
  // shows.
  EXPECT_THROW(core::CalculaDigitoModulo11("12a4", 9, false), platform::EConvertError);
}

TEST(CalculaDigitoModulo, Tabela) {
  struct Caso { const char* nome; const char* numero; int modulo; int esperado; };
  // Modulus 10 weighs 2, 1, 2... from the right: 001905009 gives 9 (from 18) + 5 + 9 + 2 = 25, and
  // 5 more reach 30. For modulus 11, ten fives give 5*44 for weights 2 to 9 plus 5*2 + 5*3 after
  // the restart, 245 in all, remainder 3, digit 8.
  const Caso casos[] = {
      // modulus 10: the product digits are added (7*2 = 14 adds 5)
      {"m10 campo 1 BB", "001905009", 10, 5},
      {"m10 campo 2 BB", "4014481606", 10, 9},
      {"m10 campo 3 BB", "0680935031", 10, 4},
      {"m10 com pontos", "00190.5009", 10, 5},
      {"m10 soma multipla de 10", "19", 10, 0},  // 9*2=18 -> 9, 1 -> 10
      {"m10 vazio", "", 10, 0},
      // modulus 11: weights 2..9 restarting; remainder 1 gives 0
      {"m11 febraban", "5555555555", 11, 8},
      {"m11 zero", "0", 11, 0},
      {"m11 resto 1", "6", 11, 0},  // 12 mod 11 = 1
      {"m11 sem digitos", "abc", 11, 0},
      {"m11 nao digitos nao gastam peso", "5-5 5.5 5555-55", 11, 8},
      // any other modulus
      {"modulo 7", "123", 7, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(core::CalculaDigitoModulo(c.numero, c.modulo), c.esperado);
  }
}

TEST(ValidaCodigoBarrasBoleto, ExemploPublicadoEDigitoTrocado) {
  EXPECT_TRUE(core::ValidaCodigoBarrasBoleto(kBarrasBB));
  EXPECT_FALSE(core::ValidaCodigoBarrasBoleto(trocaDigito(kBarrasBB, 4)));   // the check digit
  EXPECT_FALSE(core::ValidaCodigoBarrasBoleto(trocaDigito(kBarrasBB, 30)));  // a free-field digit
  // Four characters end before the check digit at offset 4; that gives false, while a letter among
  // the digits raises.
  EXPECT_FALSE(core::ValidaCodigoBarrasBoleto("0019"));
  EXPECT_THROW(core::ValidaCodigoBarrasBoleto("00193x737"), platform::EConvertError);
}

TEST(ValidaCodigoBarrasBoleto, PosicoesFaltantesContamZero) {
  // 1111 with weights 4, 3, 2, 9 (offset 5 skipped) sums 18: digit 4. Dropping
  // the trailing zeros keeps the sum, so the short code checks too.
  EXPECT_TRUE(core::ValidaCodigoBarrasBoleto("11114" + std::string(39, '0')));
  EXPECT_TRUE(core::ValidaCodigoBarrasBoleto("11114"));
}

TEST(ValidaLinhaDigitavel, ExemploPublicadoEDigitoTrocado) {
  EXPECT_TRUE(core::ValidaLinhaDigitavel(kLinhaBB));
  // Offsets 9, 20 and 31 are the check digits of the three fields; 0, 15 and 25 are data digits,
  // one inside each field.
  for (std::size_t pos : {9u, 20u, 31u, 0u, 15u, 25u}) {
    SCOPED_TRACE(pos);
    EXPECT_FALSE(core::ValidaLinhaDigitavel(trocaDigito(kLinhaBB, pos)));
  }
  // The general digit and the amount are not the line's to check.
  EXPECT_TRUE(core::ValidaLinhaDigitavel(trocaDigito(kLinhaBB, 32)));
  // The line must reach offset 31, the third field's check digit: 31 characters stop just before
  // it, 32 are enough.
  EXPECT_FALSE(core::ValidaLinhaDigitavel(std::string(kLinhaBB).substr(0, 31)));
  EXPECT_TRUE(core::ValidaLinhaDigitavel(std::string(kLinhaBB).substr(0, 32)));
  // Punctuation is not skipped, so a line typed with dots and blanks has to be reduced to digits
  // first.
  EXPECT_THROW(core::ValidaLinhaDigitavel("00190.50095 40144.816069 06809.350314"),
               platform::EConvertError);
}

TEST(DigitoContaBancaria, Tabela) {
  EXPECT_EQ(core::DigitoContaBancaria("1"), "9");        // 0000001: 2 -> 11 - 2
  EXPECT_EQ(core::DigitoContaBancaria("0000000"), "0");  // remainder 0
  // The sum is 7*2 + 6*3 + 5*4 + 4*5 + 3*6 + 2*7 + 1*2 = 106: weights 2 to 7 from the right, then
  // 2 again.
  EXPECT_EQ(core::DigitoContaBancaria("1234567"), "4");  // 106 mod 11 = 7
  // The fill counts the untrimmed length: 7 - 5 = 2 zeros go before the trimmed "12", leaving four
  // characters instead of seven.
  EXPECT_THROW(core::DigitoContaBancaria("   12"), platform::EConvertError);  // fills to 0012
  EXPECT_THROW(core::DigitoContaBancaria("12-3"), platform::EConvertError);
}

// A key built from its first 43 digits.
std::string comDigito(const std::string& inicio) {
  // Uses the same weights as the access-key rows above, so a key altered by a test still passes
  // the digit check and reaches the field comparisons.
  return inicio + core::CalculaDigitoModulo11(inicio, 9, false);
}

// kChaveAM: AM (13), October 2018, CNPJ 17921427000125, NFC-e 65, series 1, number 30.
std::string validaAM(std::string_view chave, std::string_view cnpj = "17921427000125",
                     std::string_view alternativo = "", int uf = 13, int modelo = 65,
                     int serie = 1, int numero = 30) {
  // The day is arbitrary, because the key holds only year and month (1810 after the state code
  // 13).
  return core::ValidaChaveAcesso(chave, uf, cnpj, platform::EncodeDate(2018, 10, 20), modelo, serie,
                                 numero, alternativo);
}

TEST(ValidaChaveAcesso, ChavesPublicadas) {
  EXPECT_EQ(validaAM(kChaveAM), "");
  EXPECT_EQ(core::ValidaChaveAcesso(kChaveGO, 52, "33009911002506", platform::EncodeDate(2006, 4, 3),
                                    55, 12, 780, ""),
            "");
  EXPECT_EQ(core::ValidaChaveAcesso(kChaveRS, 43, "07364617000135", platform::EncodeDate(2017, 12, 1),
                                    55, 0, 12014, ""),
            "");
}

TEST(ValidaChaveAcesso, TamanhoEDigito) {
  const std::string chave = kChaveAM;
  // A wrong length is reported alone, without the digit message.
  EXPECT_EQ(validaAM(chave.substr(0, 43)), "Chave de Acesso deve possuir 44 dígitos\r\n");
  EXPECT_EQ(validaAM(chave + "1"), "Chave de Acesso deve possuir 44 dígitos\r\n");
  EXPECT_EQ(validaAM(trocaDigito(chave, 43)), "Chave de Acesso Inválida!\r\n");
  EXPECT_EQ(validaAM(trocaDigito(chave, 10)), "Chave de Acesso Inválida!\r\n");
  // The last character is only compared with the computed digit, so a letter there gives the
  // message. A letter among the first 43 enters the calculation and raises.
  EXPECT_EQ(validaAM(chave.substr(0, 43) + "x"), "Chave de Acesso Inválida!\r\n");
  EXPECT_THROW(validaAM("x" + chave.substr(1)), platform::EConvertError);
}

TEST(ValidaChaveAcesso, SemCNPJNadaSeCompara) {
  // State, model, series and number all differ from the key here, yet an empty CNPJ turns off
  // every comparison.
  EXPECT_EQ(validaAM(kChaveAM, "", "", 35, 55, 9, 9), "");
}

TEST(ValidaChaveAcesso, TodosOsCamposDivergentes) {
  // Divergences accumulate in a fixed order, month before year although the key stores the year
  // first. The CNPJ line needs the last argument: without an alternative that also fails to match,
  // it would be missing.
  EXPECT_EQ(core::ValidaChaveAcesso(kChaveAM, 35, "11222333000181", platform::EncodeDate(2019, 11, 5),
                                    55, 2, 31, "99999999000191"),
            "Divergencia entre Chave de Acesso e Informação Digitada na Nota: \r\n"
            "   Estado inválido\r\n"
            "   Mês Inválido\r\n"
            "   Ano Inválido\r\n"
            "   CNPJ/CPF inválido\r\n"
            "   Modelo inválido\r\n"
            "   Série inválida\r\n"
            "   Número inválido\r\n"
            "Por Favor Corrija a Informação e Tente Novamente!");
}

TEST(ValidaChaveAcesso, CNPJ) {
  const std::string cnpjErrado =
      "Divergencia entre Chave de Acesso e Informação Digitada na Nota: \r\n"
      "   CNPJ/CPF inválido\r\n"
      "Por Favor Corrija a Informação e Tente Novamente!";
  EXPECT_EQ(validaAM(kChaveAM, "11222333000181", "99999999000191"), cnpjErrado);
  EXPECT_EQ(validaAM(kChaveAM, "11222333000181", ""), "");                // no alternative: no check
  EXPECT_EQ(validaAM(kChaveAM, "11222333000181", "17921427000125"), "");  // the alternative fits
  // Series 890-899 carry the tax authority's CNPJ.
  const std::string fisco = comDigito(std::string(kChaveAM).substr(0, 22) + "890" +
                                      std::string(kChaveAM).substr(25, 18));
  // Neither CNPJ matches the key, so only the series range can explain the empty result. The
  // series argument is 890 too, or the series itself would diverge.
  EXPECT_EQ(validaAM(fisco, "11222333000181", "99999999000191", 13, 65, 890), "");
  // A CPF is zero-filled to 14 before the comparison.
  const std::string cpf =
      comDigito("131810" "00012345678909" "65001000000030988725117");
  // The key holds 00012345678909. The alternative does not match, so the pass comes from the
  // filled CPF.
  EXPECT_EQ(validaAM(cpf, "12345678909", "99999999000191"), "");
}

TEST(LeituraDeCodigos, StatusEPosicao) {
  struct Caso { const char* nome; core::LeituraResult (*le)(std::string_view); std::string texto;
                LeituraStatus status; std::size_t offset; };
  const std::string barras = kBarrasBB, linha = kLinhaBB, chave = kChaveAM;
  // The offset depends on the status: the text's length for a wrong size, the bad character's own
  // position, or the position of the check digit that failed rather than of the changed digit
  // (barcode digit 20 reports 4, line digit 12 reports 20). Size is tested before content, so the
  // dotted line of 48 characters reports its size. It is counted in characters: 43 digits plus "é"
  // make 44, although they are 45 bytes.
  const Caso casos[] = {
      {"barras ok", core::LeCodigoBarrasBoleto, barras, LeituraStatus::Ok, 0},
      {"barras curto", core::LeCodigoBarrasBoleto, barras.substr(0, 43), LeituraStatus::TamanhoInvalido, 43},
      {"barras letra", core::LeCodigoBarrasBoleto, "0019X" + barras.substr(5), LeituraStatus::CaractereInvalido, 4},
      {"barras digito", core::LeCodigoBarrasBoleto, trocaDigito(barras, 20), LeituraStatus::DigitoInvalido, 4},
      {"linha ok", core::LeLinhaDigitavel, linha, LeituraStatus::Ok, 0},
      {"linha longa", core::LeLinhaDigitavel, linha + "0", LeituraStatus::TamanhoInvalido, 48},
      {"linha ponto", core::LeLinhaDigitavel, "00190.500954014481606906809350314337370000000100",
       LeituraStatus::TamanhoInvalido, 48},
      {"linha campo 2", core::LeLinhaDigitavel, trocaDigito(linha, 12), LeituraStatus::DigitoInvalido, 20},
      {"linha campo 3", core::LeLinhaDigitavel, trocaDigito(linha, 31), LeituraStatus::DigitoInvalido, 31},
      {"chave ok", core::LeChaveAcesso, chave, LeituraStatus::Ok, 0},
      {"chave digito", core::LeChaveAcesso, trocaDigito(chave, 0), LeituraStatus::DigitoInvalido, 43},
      {"chave acento", core::LeChaveAcesso, chave.substr(0, 43) + "é", LeituraStatus::CaractereInvalido, 43},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const core::LeituraResult r = c.le(c.texto);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.offset, c.offset);
    // Callers test the result as a condition, so only Ok may convert to true.
    EXPECT_EQ(bool(r), c.status == LeituraStatus::Ok);
    EXPECT_NE(std::string(r.description()), "");
  }
}

TEST(ValidaCpfCnpj, ExemplosPublicados) {
  struct Caso {
    const char* documento;
    bool cpf, cnpj;
  };
  // 111.111.111-11 has correct check digits (sums 54 and 65, both remainder 10, digit 1), and the
  // all-zero CNPJ also works out arithmetically; both must be refused as repeated digits. An "x"
  // where a dot belongs is refused, not skipped.
  const Caso casos[] = {
      {"529.982.247-25", true, false}, {"52998224725", true, false},  {"529.982.247-26", false, false},
      {"529.982.247-52", false, false}, {"111.111.111-11", false, false}, {"5299822472", false, false},
      {"529x982.247-25", false, false}, {"11.222.333/0001-81", false, true}, {"11222333000181", false, true},
      {"11.222.333/0001-18", false, false}, {"00.000.000/0000-00", false, false}, {"", false, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.documento);
    // Each text goes through both validators, so a valid CPF must also fail as a CNPJ, and the
    // reverse.
    EXPECT_EQ(core::ValidaCPF(c.documento), c.cpf);
    EXPECT_EQ(core::ValidaCNPJ(c.documento), c.cnpj);
  }
}

}  // namespace
