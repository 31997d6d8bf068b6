// Bancos_test.cpp - the rules of each bank: digit, free field, barcode,
// payment line, printed texts, names and bank files.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "banking/BancoBase.h"
#include "banking/Bancos.h"
#include "banking/blCobranca.h"
#include "banking/tests/TituloBase.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace banking {
namespace {

using teste::MensagemDe;
using teste::TituloBase;

void correspondente(TblTitulo& t, const char* banco) {
  t.Cedente.ContaBancaria.BancoCorrespondente = banco;
}

// The collection is opaque here: the rules under test never touch it, so any
// storage stands in for one.
TblCobranca& semCobranca() {
  alignas(std::max_align_t) static unsigned char armazenamento[256];
  return *reinterpret_cast<TblCobranca*>(armazenamento);
}

std::unique_ptr<TblBancoBase> classe(const char* banco) {
  RegistraClassesBanco();
  const ClasseBanco* c = ClasseDoBanco(banco);
  if (c == nullptr) return nullptr;
  return c->cria();
}

// Expected digits and free fields come from a separate reckoning of the rules
// over TituloBase (agency 1234-5, account 0012345-6, payee 7654321-8,
// agreement 1234567, nosso número 12345678, wallet 09, issued in 2024).
struct CasoBanco {
  const char* banco;
  const char* variante;
  void (*ajusta)(TblTitulo&);
  const char* digito;
  const char* campoLivre;
};

const CasoBanco kBancos[] = {
    {"001", "convenio de 7", nullptr, "9", "0000000000000001234567809"},
    {"001", "convenio de 6", [](TblTitulo& t) { t.Cedente.CodigoConvenio = "123456"; }, "9", "0001234567812340765432109"},
    {"004", "", nullptr, "7", "1234001234562345678709000"},
    {"021", "", nullptr, "90", "1234567800000123456402158"},
    {"033", "nosso numero curto", nullptr, "9", "9765432100001234567890009"},
    {"033", "nosso numero longo", [](TblTitulo& t) { t.NossoNumero = "123456789012"; }, "3", "9765432112345678901230009"},
    {"104", "cedente de 6 e digito", nullptr, "9", "6543218000000000123456787"},
    {"104", "cedente de 7", [](TblTitulo& t) { t.Cedente.Cedente7posicoes = true; }, "9", "7654321000000000123456780"},
    {"212", "", nullptr, "9", "1234009123456700123456789"},
    {"224", "", nullptr, "9", "1234009123456700123456789"},
    {"237", "sem correspondente", nullptr, "8", "1234090001234567800123450"},
    {"237", "correspondente 320", [](TblTitulo& t) { correspondente(t, "320"); t.Cedente.ContaBancaria.CodigoAgenciaCorrespondente = "45"; }, "3", "1234090001234567800123450"},
    {"237", "correspondente 422", [](TblTitulo& t) { correspondente(t, "422"); }, "6", "1234092412345678900123450"},
    {"237", "correspondente 229", [](TblTitulo& t) { correspondente(t, "229"); }, "8", "1234090001234567876543210"},
    {"246", "", nullptr, "9", "1234009123456700123456789"},
    {"275", "", nullptr, "7", "1234001234560000012345678"},
    {"329", "", nullptr, "8", "1234090001234567800123450"},
    {"341", "", nullptr, "6", "0091234567861234123451000"},
    {"347", "", nullptr, "6", "1234765432160000012345678"},
    {"356", "", nullptr, "7", "1234001234570000012345678"},
    {"399", "registrada", [](TblTitulo& t) { t.Cedente.ContaBancaria.DigitoConta = "67"; }, "5", "0012345678512341234567001"},
    {"399", "correspondente 637", [](TblTitulo& t) { correspondente(t, "637"); }, "5", "0012345678512340123456001"},
    // unregistered: 1234567890123 less its last three gives 0001234567890
    {"399", "sem registro", [](TblTitulo& t) { t.CobrancaRegistrada = 0; t.NossoNumero = "1234567890123"; }, "0", "7654321000123456789006952"},
    {"409", "", nullptr, "9", "0425031012345001234567892"},
    {"422", "", nullptr, "9", "7012340001234581234567892"},
    {"453", "", nullptr, "9", "0234123456789423456789000"},
    {"457", "", nullptr, "8", "1234090001234567800123450"},
    {"479", "", nullptr, "9", "0076543210000001234567898"},
    {"604", "", nullptr, "9", "1234009123456700123456789"},
    {"643", "", nullptr, "9", "1234009123456700123456789"},
    {"653", "", nullptr, "2", "3000012345678876543210000"},
    {"707", "", nullptr, "9", "1234009123456700123456789"},
    {"745", "", nullptr, "9", "3009001234567000123456789"},
    {"748", "", nullptr, "3", "1912345678312340754321105"},
    // payee code 00000: the account number takes its place
    {"748", "cedente zerado", [](TblTitulo& t) { t.Cedente.CodigoCedente = "00000"; }, "1", "1912345678112340712345106"},
    {"748", "cedente vazio", [](TblTitulo& t) { t.Cedente.CodigoCedente = ""; }, "1", "1912345678112340712345106"},
    // payee 0001234 prints 001234; installment 1 ends the field with 100
    {"756", "", [](TblTitulo& t) { t.Cedente.CodigoCedente = "0001234"; }, "5", "9123409001234823456785100"},
};

TEST(RegrasDosBancos, DigitoCampoLivreCodigoELinha) {
  for (const CasoBanco& c : kBancos) {
    SCOPED_TRACE(std::string(c.banco) + " " + c.variante);
    TblTitulo t = TituloBase(c.banco);
    if (c.ajusta != nullptr) c.ajusta(t);
    EXPECT_EQ(t.DigitoNossoNumero(), c.digito);
    auto regras = classe(c.banco);
    ASSERT_NE(regras, nullptr);
    EXPECT_EQ(regras->GetCampoLivreCodigoBarra(t), c.campoLivre);

    const TblCobCodBar cb = t.CodigoBarra();
    EXPECT_EQ(cb.Codigo, teste::CodigoEsperado(c.banco, "1016", "0000123456", c.campoLivre));
    EXPECT_EQ(cb.LinhaDigitavel(), teste::LinhaEsperada(cb.Codigo));
  }
}

TEST(RegrasDosBancos, TodosOsVinteESeteRegistrados) {
  RegistraClassesBanco();
  RegistraClassesBanco();  // a second call changes nothing
  const std::vector<std::string_view> kCodigos{
      "001", "004", "021", "033", "104", "212", "224", "237", "246", "275", "329", "341", "347", "356",
      "399", "409", "422", "453", "457", "479", "604", "643", "653", "707", "745", "748", "756"};
  EXPECT_EQ(CodigosBancos(), kCodigos);
  int n = 0;
  for (std::string_view b : kCodigos) {
    const ClasseBanco* c = ProcuraClasseBanco("TblBanco" + std::string(b));
    ASSERT_NE(c, nullptr) << b;
    for (const char* m : {"GetNomeBanco", "CalcularDigitoNossoNumero", "GetCampoLivreCodigoBarra",
                          "FormatarBoleto", "GerarRemessa", "LerRetorno"}) {
      MetodoBanco metodo{};
      ASSERT_TRUE(MetodoBancoPorNome(m, metodo));
      EXPECT_TRUE(c->Publica(metodo)) << b << " " << m;
    }
    ++n;
  }
  EXPECT_EQ(n, 27);
  EXPECT_EQ(ProcuraClasseBanco("TblBanco229"), nullptr);  // served through 237
  EXPECT_EQ(ProcuraClasseBanco("tblbanco237"), nullptr);
  MetodoBanco m{};
  EXPECT_FALSE(MetodoBancoPorNome("DataJuliano", m));
}

// ---- worked cases --------------------------------------------------------------

TEST(Banco237, DigitoPeloRestoENossoNumeroImpresso) {
  struct Caso { const char* nn; const char* digito; };
  constexpr Caso kCasos[] = {
      {"12345678901", "0"},  // base 0912345678901: sum 275, remainder 0
      {"2", "P"},            // remainder 1
      {"8", "9"},            // remainder 2
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nn);
    TblTitulo t = TituloBase("237");
    t.Carteira = "9";
    t.NossoNumero = c.nn;
    EXPECT_EQ(t.DigitoNossoNumero(), c.digito);
  }
  TblTitulo t = TituloBase("237");
  t.Carteira = "9";
  t.NossoNumero = "12345678901";
  t.Cedente.ContaBancaria.NossoNumeroRegraPadrao = 1;
  std::string ag, nn, cart, esp, uso = "anterior";
  classe("237")->FormatarBoleto(t, ag, nn, cart, esp, uso);
  EXPECT_EQ(nn, "009/1234/5678901-0");
  EXPECT_EQ(cart, "009");
  EXPECT_EQ(uso, "anterior");  // blank bank use keeps the caller's text
}

TEST(Banco237, Correspondente422UsaOAnoDoTitulo) {
  TblTitulo t = TituloBase("237");
  correspondente(t, "422");
  platform::SetClock([] { return platform::EncodeDate(2026, 6, 1); });
  const std::string em2026 = t.CodigoBarra().Codigo;
  platform::SetClock([] { return platform::EncodeDate(2031, 1, 2); });
  const std::string em2031 = t.CodigoBarra().Codigo;
  EXPECT_EQ(em2026, em2031);  // a reprint in another year: the same barcode
  EXPECT_EQ(em2026.substr(25, 2), "24");  // the issue year, after agency and wallet

  // without an issue date the due date's year serves
  t.DataDocumento = 0;
  EXPECT_EQ(t.CodigoBarra().Codigo.substr(25, 2), "25");
  platform::SetClock({});
}

TEST(Banco021, DigitoDuploESubidaDoPrimeiro) {
  // 00000009 + account: the first digit is 9, whose remainder is 1, so it
  // becomes 0
  EXPECT_EQ(DigitoDuploAsbace("00000009000001234564021"), "06");
  TblTitulo t = TituloBase("021");
  t.NossoNumero = "9";
  const std::string campo = classe("021")->GetCampoLivreCodigoBarra(t);
  EXPECT_EQ(campo, "00000009000001234564021" "06");
  // the two nosso-número digits: Modulo 11 of NN(8), then of NN(8) + d1, base 10
  t.NossoNumero = "12345678";
  EXPECT_EQ(t.DigitoNossoNumero(), "90");
}

TEST(Banco453, DigitoDoRestoPonderado) {
  struct Caso { const char* nn; const char* digito; };
  constexpr Caso kCasos[] = {{"4", "0"}, {"5", "7"}};  // remainders 0 and 3
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nn);
    TblTitulo t = TituloBase("453");
    t.NossoNumero = c.nn;
    EXPECT_EQ(t.DigitoNossoNumero(), c.digito);
  }
}

TEST(Banco399, DataJulianoDiaDoAnoEDigitoDoAno) {
  EXPECT_EQ(DataJuliano(platform::EncodeDate(2025, 2, 14)), 455);
  EXPECT_EQ(DataJuliano(platform::EncodeDate(2024, 12, 31)), 3664);
  EXPECT_EQ(DataJuliano(platform::EncodeDate(2030, 1, 1) + 0.75), 10);
}

// ---- printed texts -----------------------------------------------------------------

struct CasoTexto {
  const char* banco;
  const char* variante;
  void (*ajusta)(TblTitulo&);
  const char* agencia;
  const char* nossoNumero;
  const char* carteira;
  const char* especie;
  const char* uso;
};

// The caller's texts before the call are "ag?", "nn?", "cart?", "esp?" and
// "uso?"; the account's bank use is " 12 ".
const CasoTexto kTextos[] = {
    {"001", "digito impresso", [](TblTitulo& t) { t.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1; },
     "1234-5/07654321-8", "00000000012345678-9", "09", "DM", "12"},
    {"104", "especie recibo", nullptr, "1234/654321-8", "00000000012345678-9", "09", "RC", "12"},
    {"104", "especie sem sigla", [](TblTitulo& t) { t.EspecieDocumento = TEspecieDocumento::edWarrant; },
     "1234/654321-8", "00000000012345678-9", "09", "", "12"},
    {"237", "regra padrao", [](TblTitulo& t) { t.Cedente.ContaBancaria.NossoNumeroRegraPadrao = 1; },
     "1234-5/7654321-8", "009/1234/2345678-8", "009", "DM", "0000012"},
    {"237", "correspondente 422", [](TblTitulo& t) { correspondente(t, "422"); },
     "1234-5/7654321-8", "09/24123456789-6", "09", "DM", "12"},
    {"237", "outra regra", nullptr, "1234-5/7654321-8", "09/00012345678-8", "09", "DM", " 12 "},
    // correspondent 320 prints the plain layout with its own digit
    {"237", "correspondente 320", [](TblTitulo& t) { correspondente(t, "320"); t.Cedente.ContaBancaria.CodigoAgenciaCorrespondente = "45"; },
     "1234-5/7654321-8", "09/00012345678-3", "09", "DM", " 12 "},
    // the layout of 237 without a correspondent, and two banks of its rules
    {"457", "", nullptr, "1234-5/7654321-8", "09/00012345678-8", "09", "DM", " 12 "},
    {"329", "", nullptr, "1234/7654321-8", "00012345678-8", "009", "DM", "0000012"},
    {"347", "", nullptr, "1234.7654321.6", "0000012345678", "09", "05", "12"},
    {"399", "sem registro", [](TblTitulo& t) { t.CobrancaRegistrada = 0; },
     "ag?", "nn?", "cart?", "", "uso?"},
    {"409", "", nullptr, "1234-5/654321-8", "1/00123456789/2", "09 ", "DM", "12"},
    {"453", "", nullptr, "1234 00.0012345-6", "2345678-9", "CV", "DM", "0000000012"},
    // the banks of bank 212's rules: agency texts, dash and bank use differ
    {"212", "", nullptr, "01234/076543218", "12345/009/0012345678-9", "009", "DM", "12"},
    {"246", "", nullptr, "01234/076543218", "12345/009/0012345678-9", "009", "DM", "12"},
    {"224", "", nullptr, "1234/0076543218", "1234/009/0012345678-9", "009", "DM", " 12 "},
    {"604", "", nullptr, "12345/076543218", "12345/009/0012345678-9", "009", "DM", "12"},
    {"643", "sem traco", nullptr, "1234/7654321", "1234/009/00123456789", "009", "DM", " 12 "},
    {"707", "", nullptr, "1234-5/7654321-8", "12345/009/0012345678-9", "009", "DM", " 12 "},
    {"745", "", nullptr, "1234/001234567", "0012345678-9", "cart?", "esp?", "12"},
    {"748", "", nullptr, "1234.07.54321", "12/345678-3", "009", "DM", "0000012"},
    {"756", "", [](TblTitulo& t) { t.Cedente.CodigoCedente = "0001234"; },
     "1234/0012348", "2345678", "9", "DM", "12"},
};

TEST(RegrasDosBancos, TextosImpressos) {
  for (const CasoTexto& c : kTextos) {
    SCOPED_TRACE(std::string(c.banco) + " " + c.variante);
    TblTitulo t = TituloBase(c.banco);
    t.Cedente.ContaBancaria.UsoBanco = " 12 ";
    if (c.ajusta != nullptr) c.ajusta(t);
    std::string ag = "ag?", nn = "nn?", cart = "cart?", esp = "esp?", uso = "uso?";
    classe(c.banco)->FormatarBoleto(t, ag, nn, cart, esp, uso);
    EXPECT_EQ(ag, c.agencia);
    EXPECT_EQ(nn, c.nossoNumero);
    EXPECT_EQ(cart, c.carteira);
    EXPECT_EQ(esp, c.especie);
    EXPECT_EQ(uso, c.uso);
  }
}

// ---- names and bank files ------------------------------------------------------------

TEST(RegrasDosBancos, ArquivosRecusadosOuIndisponiveis) {
  platform::TStringList linhas;
  for (const char* b : {"224", "237", "329", "457", "707", "748", "756"}) {
    SCOPED_TRACE(b);
    EXPECT_FALSE(classe(b)->GerarRemessa(semCobranca(), linhas));
    EXPECT_FALSE(classe(b)->LerRetorno(semCobranca(), linhas));
  }
  struct Caso { const char* banco; const char* remessa; const char* retorno; };
  constexpr Caso kCasos[] = {
      {"001", "Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil SA",
       "Processamento de arquivo retorno não está disponível para o banco 001 - Banco do Brasil SA"},
      // bank 275 names itself, not 356
      {"275", "Geração de arquivo remessa não está disponível para o banco 275 - Banco Real S.A.",
       "Processamento de arquivo retorno não está disponível para o banco 275 - Banco Real S.A."},
      {"347", "Geração de arquivo remessa não está disponível para o banco 347 - SUDAMERIS",
       "Processamento de arquivo remessa não está disponível para o banco 347 - SUDAMERIS"},
      {"604", "Geração de arquivo remessa não está disponível para o banco 604 - BANCO INDUSTRIAL DO BRASIL",
       "Processamento de arquivo remessa não está disponível para o banco 604 - BANCO INDUSTRIAL DO BRASIL"},
      // no file writer installed yet
      {"341", "Geração de arquivo remessa não está disponível para o banco 341 - Banco Itaú S.A.",
       "Processamento de arquivo retorno não está disponível para o banco 341 - Banco Itaú S.A."},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.banco);
    EXPECT_EQ(MensagemDe<EBoletoError>([&] { classe(c.banco)->GerarRemessa(semCobranca(), linhas); }),
              c.remessa);
    EXPECT_EQ(MensagemDe<EBoletoError>([&] { classe(c.banco)->LerRetorno(semCobranca(), linhas); }),
              c.retorno);
  }
}

TEST(RegrasDosBancos, ArquivosInstaladosSaoChamados) {
  RegistraArquivosBanco("653", [](TblCobranca&, platform::TStringList& l) { l.Add("remessa"); return true; },
                        [](TblCobranca&, platform::TStringList& l) { l.Add("retorno"); return true; });
  platform::TStringList linhas;
  EXPECT_TRUE(classe("653")->GerarRemessa(semCobranca(), linhas));
  EXPECT_TRUE(classe("653")->LerRetorno(semCobranca(), linhas));
  EXPECT_EQ(linhas.Text(), "remessa\r\nretorno\r\n");
  RegistraArquivosBanco("653", nullptr, nullptr);
}

TEST(RegrasDosBancos, Nomes) {
  struct Caso { const char* banco; const char* nome; };
  constexpr Caso kCasos[] = {
      {"001", "Banco do Brasil SA"}, {"104", "Caixa Econ. Federal"},
      {"212", " Banco Original S/A"}, {"341", "Banco Itaú S.A."},
      {"653", "Banco Indusval S. A. - Voiter"}, {"756", "SICOOB"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.banco);
    EXPECT_EQ(classe(c.banco)->GetNomeBanco(), c.nome);
  }
}

}  // namespace
}  // namespace banking
