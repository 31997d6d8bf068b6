// blCobranca_test.cpp - title model, barcode fields and payment line.
#include "banking/blCobranca.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "banking/BancoBase.h"
#include "banking/tests/TituloBase.h"
#include "platform/SysUtils.h"

namespace banking {
namespace {

using platform::Currency;
using platform::EncodeDate;
using teste::MensagemDe;
using teste::TituloBase;

// Barcode fields, as the tests walk them.
struct Campo { std::size_t offset, len; };
// The five fixed fields and the free field lie end to end without gaps: 3 + 1 + 1 + 4 + 10 + 25
// gives the 44 digits, so each offset is the sum of the lengths before it. Changing one length
// means moving the offsets after it.
constexpr Campo kBanco{0, 3}, kMoeda{3, 1}, kDigito{4, 1}, kFator{5, 4}, kValor{9, 10},
    kLivre{19, 25};
// substr throws std::out_of_range when the offset lies past the end and silently shortens a field
// cut by the end, so the 44-digit size is asserted before the first full walk.
std::string campo(const std::string& c, Campo f) { return c.substr(f.offset, f.len); }

// A class that publishes only some of the methods, for the lookup messages.
class BancoIncompleto final : public TblBancoBase {
 public:
  // The value would be a valid name, but the registration below leaves this method out of its
  // mask, so a lookup has to fail with a message instead of returning "INCOMPLETO".
  std::string GetNomeBanco() const override { return "INCOMPLETO"; }
  std::string CalcularDigitoNossoNumero(const TblTitulo&) const override { return "0"; }
  std::string GetCampoLivreCodigoBarra(const TblTitulo&) const override { return ""; }
  void FormatarBoleto(const TblTitulo&, std::string&, std::string&, std::string&, std::string&,
                      std::string&) const override {}
  bool GerarRemessa(TblCobranca&, platform::TStringList&) const override { return false; }
  bool LerRetorno(TblCobranca&, platform::TStringList&) const override { return false; }
};

// Puts a bank 998 in the class registry for the length of one test. Its class overrides the whole
// interface, yet the mask given at registration names FormatarBoleto alone, so what counts as
// available is the mask and not the presence of an override.
class ClasseIncompleta : public ::testing::Test {
 protected:
  void SetUp() override {
    RegistraClassesBanco();
    RegistraClasseBanco("TblBanco998", [] { return std::unique_ptr<TblBancoBase>(new BancoIncompleto); },
                        static_cast<unsigned>(MetodoBanco::FormatarBoleto));
  }
  // The registry outlives a single test, so 998 is taken out again to keep later tests from
  // finding it.
  void TearDown() override { RemoveClasseBanco("TblBanco998"); }
};

// ---- TblBanco --------------------------------------------------------------

TEST(TblBanco, CodigoEDigito) {
  // Codes are padded or cut to their last three digits: "1" becomes "001" and "1234" becomes
  // "234", while "" and "0" both mean no bank. The digits agree with modulo 11 with weights 2, 3,
  // 4 from the right: 237 gives 14 + 9 + 8 = 31, remainder 9, digit 2. For 104 the sum 12 leaves
  // 1, and the resulting 10 is written as 0.
  struct Caso { const char* entrada; const char* codigo; const char* digito; };
  constexpr Caso kCasos[] = {
      {"1", "001", "9"},  {"1234", "234", "8"}, {"", "", ""},      {"0", "", ""},
      {"237", "237", "2"}, {"341", "341", "7"}, {"104", "104", "0"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.entrada);
    TblBanco b;
    b.SetCodigo(c.entrada);
    EXPECT_EQ(b.Codigo(), c.codigo);
    EXPECT_EQ(b.Digito(), c.digito);
  }
}

TEST(TblBanco, NomePelaClasseDoBanco) {
  RegistraClassesBanco();
  TblBanco b;
  b.SetCodigo("237");
  EXPECT_EQ(b.Nome(), "BRADESCO S.A.");
  b.SetCodigo("212");
  // The leading space belongs to the expected name; the comparison is exact, so trimming it in the
  // bank class would break this line.
  EXPECT_EQ(b.Nome(), " Banco Original S/A");
  // 229 is served by the rules of 237, its name included
  b.SetCodigo("229");
  EXPECT_EQ(b.Nome(), "BRADESCO S.A.");
  b.SetCodigo("999");
  // An unregistered code makes Nome() throw rather than return an empty name. The message differs
  // from the one for a registered bank that merely lacks the name method.
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { (void)b.Nome(); }), "O banco 999 não está disponível");
}

TEST_F(ClasseIncompleta, MetodoAusenteTemMensagemPropria) {
  TblTitulo t = TituloBase("998");
  // Three calls on the same title must give three texts, one for each unpublished method, so the
  // user learns which service is lacking and not just that the bank failed.
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { (void)t.Cedente.ContaBancaria.Banco.Nome(); }),
            "O nome do banco 998 não está disponível");
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { (void)t.CodigoBarra(); }),
            "A geração de código de barras para títulos do banco 998 não está disponível");
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { (void)t.DigitoNossoNumero(); }),
            "O cálculo do dígito do nosso número para o banco 998 não está disponível");
}

// ---- Assign and the title list ---------------------------------------------

TEST(TblTitulo, AssignCopiaValoresMenosChaveEContaCorrespondente) {
  TblTitulo origem = TituloBase("237");
  origem.Cedente.Nome = "Frigorífico Modelo";
  origem.Cedente.IdentificacaoEmpresa = "ORIGEM";
  origem.Cedente.ContaBancaria.BancoCorrespondente = "422";
  origem.Cedente.ContaBancaria.CIP = "130";
  origem.Sacado.Endereco.Cidade = "Chapecó";
  origem.Instrucoes.Add("Não receber após o vencimento");
  origem.ChaveASBACE = "origem";
  origem.DataJuliana = "1234";

  TblTitulo destino;
  // The destination starts with its own distinct values in the fields Assign must skip; without
  // them a skipped field could not be told from one copied by mistake.
  destino.ChaveASBACE = "destino";
  destino.DataJuliana = "0001";
  destino.Cedente.IdentificacaoEmpresa = "DESTINO";
  destino.Cedente.ContaBancaria.BancoCorrespondente = "707";
  destino.Assign(origem);

  EXPECT_EQ(destino.NossoNumero, "12345678");
  EXPECT_EQ(destino.ValorDocumento, origem.ValorDocumento);
  EXPECT_EQ(destino.DataVencimento, origem.DataVencimento);
  EXPECT_EQ(destino.Cedente.Nome, "Frigorífico Modelo");
  EXPECT_EQ(destino.Cedente.ContaBancaria.Banco.Codigo(), "237");
  EXPECT_EQ(destino.Cedente.ContaBancaria.NumeroConta, "0012345");
  EXPECT_EQ(destino.Sacado.Endereco.Cidade, "Chapecó");
  ASSERT_EQ(destino.Instrucoes.Count(), 1u);
  // left as they were
  EXPECT_EQ(destino.ChaveASBACE, "destino");
  EXPECT_EQ(destino.DataJuliana, "0001");
  EXPECT_EQ(destino.Cedente.IdentificacaoEmpresa, "DESTINO");
  EXPECT_EQ(destino.Cedente.ContaBancaria.BancoCorrespondente, "707");
  // The destination never had a CIP, so the empty string shows that the source's "130" was not
  // carried over.
  EXPECT_EQ(destino.Cedente.ContaBancaria.CIP, "");
}

class TituloDerivado : public TblTitulo {};

// Add takes a copy, whereas Insert and SetItem take over a unique_ptr. Positions shift as in a
// vector, which the index checks below depend on.
TEST(TblTituloList, AddCopiaEListaDonaDosItens) {
  TblTitulo meu = TituloBase("001");
  TblTituloList lista;
  EXPECT_EQ(lista.Add(meu), 0);
  // Changing the caller's title after Add must not reach the list, which still holds the old
  // number at another address.
  meu.NossoNumero = "99";
  EXPECT_EQ(lista.GetItem(0)->NossoNumero, "12345678");
  EXPECT_NE(lista.GetItem(0), &meu);

  // Inserting at 0 pushes the copied title to index 1, leaving a derived object in front of a
  // plain one for the type searches.
  lista.Insert(0, std::make_unique<TituloDerivado>());
  EXPECT_EQ(lista.Count(), 2);
  EXPECT_EQ(lista.FindInstanceOf<TituloDerivado>(), 0);
  // With true the type must match exactly, so the derived object at 0 is passed over and 1 is
  // found; with false a derived object counts as a TblTitulo and 0 is found. The second argument
  // is the start index, and a start past the end gives -1 instead of an error.
  EXPECT_EQ(lista.FindInstanceOf<TblTitulo>(true), 1);
  EXPECT_EQ(lista.FindInstanceOf<TblTitulo>(false), 0);
  EXPECT_EQ(lista.FindInstanceOf<TituloDerivado>(true, 1), -1);
  EXPECT_EQ(lista.FindInstanceOf<TblTitulo>(false, 5), -1);

  TblTitulo* segundo = lista.GetItem(1);
  EXPECT_EQ(lista.IndexOf(segundo), 1);
  // Remove returns the index the item had, or -1 for a pointer the list does not hold, such as the
  // caller's own title. The pointer segundo is not used after this call.
  EXPECT_EQ(lista.Remove(segundo), 1);
  EXPECT_EQ(lista.Remove(&meu), -1);
  // One item is left, so replacing it removes the last derived object, and index 1 is now as far
  // out of range as -1.
  lista.SetItem(0, std::make_unique<TblTitulo>());
  EXPECT_EQ(lista.FindInstanceOf<TituloDerivado>(), -1);
  EXPECT_THROW(lista.GetItem(1), EListError);
  EXPECT_THROW(lista.GetItem(-1), EListError);
}

// ---- barcode -----------------------------------------------------------------

TEST(CodigoBarra, CamposNasPosicoes) {
  TblTitulo t = TituloBase("237");
  const std::string c = t.CodigoBarra().Codigo;
  ASSERT_EQ(c.size(), 44u);
  EXPECT_EQ(campo(c, kBanco), "237");
  EXPECT_EQ(campo(c, kMoeda), "9");
  // Day 10000 after 07/10/1997 restarts at 1000, so day 10016 is written as 10016 - 9000 = 1016.
  EXPECT_EQ(campo(c, kFator), "1016");  // 10/03/2025: 10016 days, after the restart
  EXPECT_EQ(campo(c, kValor), "0000123456");
  // For 237 the 25 digits are agency 1234, carteira 09, the nosso número padded to eleven digits
  // (00012345678), the seven-digit account 0012345 and a closing 0.
  EXPECT_EQ(campo(c, kLivre), "1234090001234567800123450");
  // The digit is modulo 11 over the other 43 digits, weights 2 to 9 repeating from the right: the
  // sum here is 592, the remainder 9, and 11 - 9 = 2.
  EXPECT_EQ(campo(c, kDigito), "2");
  EXPECT_EQ(c, "23792101600001234561234090001234567800123450");
}

// Raw currency counts ten-thousandths: 1234500 is 123.45 and fills the field as 0000012345. Raw
// 1234550 is 123.455 and rounds to 0000012346, while 1234549 stays at 12345. The general digit
// changes with the value, so whole codes are compared.
TEST(CodigoBarra, ValorNoCampoDeDezDigitos) {
  struct Caso { const char* nome; std::int64_t raw; const char* codigo; };
  constexpr Caso kCasos[] = {
      {"centavos", 1234500, "34191101600000123450091234567861234123451000"},
      {"zero", 0, "34191101600000000000091234567861234123451000"},
      {"maior valor", 999999999900, "34193101699999999990091234567861234123451000"},
      // four decimals: the nearest cent, halves up
      {"meio centavo", 1234550, "34199101600000123460091234567861234123451000"},
      {"abaixo do meio", 1234549, "34191101600000123450091234567861234123451000"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    TblTitulo t = TituloBase("341");
    t.ValorDocumento = Currency::FromRaw(c.raw);
    EXPECT_EQ(t.CodigoBarra().Codigo, c.codigo);
  }
}

TEST(CodigoBarra, ValorForaDoCampoERecusado) {
  TblTitulo t = TituloBase("341");
  // One hundred million is 10000000000 in cents, eleven digits for a field of ten. It must be
  // refused, since cutting it would print a different amount.
  t.ValorDocumento = Currency::FromInt(100'000'000);
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { (void)t.CodigoBarra(); }),
            "O valor do documento (100.000.000,00) não cabe no código de barras: o valor máximo "
            "é 99.999.999,99");
  t.ValorDocumento = Currency::FromRaw(-100);
  // MontaCodigoBarra reports a refusal through its status, while CodigoBarra throws for it. Raw
  // -100 is minus one cent, the smallest negative amount in whole cents.
  EXPECT_EQ(MontaCodigoBarra(t).status, CodigoBarraStatus::ValorInvalido);
}

TEST(CodigoBarra, VencimentoAntesDaBaseERecusado) {
  TblTitulo t = TituloBase("341");
  // This is one day before the base date, where the factor would be negative; the base date itself
  // is accepted and gives 0000.
  t.DataVencimento = EncodeDate(1997, 10, 6);
  const CodigoBarraResultado r = MontaCodigoBarra(t);
  EXPECT_EQ(r.status, CodigoBarraStatus::VencimentoInvalido);
  EXPECT_NE(r.mensagem.find("06/10/1997"), std::string::npos) << r.mensagem;
  t.DataVencimento = EncodeDate(1997, 10, 7);
  EXPECT_EQ(campo(t.CodigoBarra().Codigo, kFator), "0000");
}

TEST(CodigoBarra, FatorDosDoisLadosDoReinicio) {
  TblTitulo t = TituloBase("001");
  // 21/02/2025 is day 9999, the last that fits in four digits. The next day restarts at 1000 and
  // not at 0000, so these two dates pin both sides of the change.
  t.DataVencimento = EncodeDate(2025, 2, 21);
  EXPECT_EQ(campo(t.CodigoBarra().Codigo, kFator), "9999");
  t.DataVencimento = EncodeDate(2025, 2, 22);
  EXPECT_EQ(campo(t.CodigoBarra().Codigo, kFator), "1000");
}

TEST(CodigoBarra, DigitoGeralNuncaZero) {
  // nosso números whose 43 other digits leave remainders 0 and 1: both give 1
  struct Caso { const char* nn; const char* codigo; };
  constexpr Caso kCasos[] = {
      {"2", "23791101600001234561234090000000000200123450"},  // remainder 0
      {"8", "23791101600001234561234090000000000800123450"},  // remainder 1
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nn);
    TblTitulo t = TituloBase("237");
    t.NossoNumero = c.nn;
    EXPECT_EQ(t.CodigoBarra().Codigo, c.codigo);
  }
  // A sweep over 1999 numbers meets remainders beyond the two picked cases; position 4 is the
  // general digit, and 11 minus the remainder must never be stored there as 0.
  for (int n = 1; n < 2000; ++n) {
    TblTitulo t = TituloBase("237");
    t.NossoNumero = std::to_string(n);
    EXPECT_NE(t.CodigoBarra().Codigo[4], '0') << n;
  }
}

TEST(CodigoBarra, Banco229PelasRegrasDo237) {
  TblTitulo t229 = TituloBase("229");
  TblTitulo t237 = TituloBase("237");
  const std::string c = t229.CodigoBarra().Codigo;
  // The code carries 237 in its bank field although the title says 229, so the whole string,
  // general digit included, equals that of a 237 title.
  EXPECT_EQ(c.substr(0, 4), "2379");
  EXPECT_EQ(c, t237.CodigoBarra().Codigo);
  EXPECT_EQ(t229.DigitoNossoNumero(), t237.DigitoNossoNumero());
}

TEST(CodigoBarra, BancoSemRegras) {
  TblTitulo t = TituloBase("999");
  t.ChaveASBACE = "antes";
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { (void)t.CodigoBarra(); }),
            "Os boletos para o banco 999 não estão disponíveis");
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { (void)t.DigitoNossoNumero(); }),
            "Os boletos para o banco 999 não estão disponíveis");
  // A failed call leaves the previous key untouched; a successful call for a bank without such a
  // key empties it, as ChaveAsbaceSoParaO021 checks.
  EXPECT_EQ(t.ChaveASBACE, "antes");
}

TEST(CodigoBarra, DigitosInvalidosDaoMensagemENuncaCodigo) {
  struct Caso {
    const char* nome;
    // A plain function pointer is enough because the lambdas capture nothing. Each one damages a
    // single field of a fresh title, so a failure points to that field.
    void (*estraga)(TblTitulo&);
  };
  const Caso kCasos[] = {
      {"letra no nosso numero", [](TblTitulo& t) { t.NossoNumero = "1234A678"; }},
      {"traco na agencia", [](TblTitulo& t) { t.Cedente.ContaBancaria.CodigoAgencia = "12-4"; }},
      {"letra na conta", [](TblTitulo& t) { t.Cedente.ContaBancaria.NumeroConta = "00X2345"; }},
      {"letra na carteira", [](TblTitulo& t) { t.Carteira = "R9"; }},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    TblTitulo t = TituloBase("237");
    c.estraga(t);
    t.ChaveASBACE = "antes";
    const CodigoBarraResultado r = MontaCodigoBarra(t);
    EXPECT_EQ(r.status, CodigoBarraStatus::DigitoInvalido);
    EXPECT_TRUE(r.codigo.empty());
    EXPECT_NE(r.mensagem.find("banco 237"), std::string::npos) << r.mensagem;
    // A bad digit surfaces as EConvertError, unlike the other refusals here, which throw
    // EBoletoError; callers that catch one type would miss the other.
    EXPECT_THROW((void)t.CodigoBarra(), platform::EConvertError);
    EXPECT_EQ(t.ChaveASBACE, "antes");
  }
  // a bad digit inside a digit rule names the character
  TblTitulo t = TituloBase("341");
  t.NossoNumero = "1234B678";
  const std::string m = MensagemDe<platform::EConvertError>([&] { (void)t.CodigoBarra(); });
  EXPECT_NE(m.find("'B' is not a valid integer value"), std::string::npos) << m;
  // The nosso número digit, asked for on its own, must fail on the same character and say which
  // number and bank it was working on.
  EXPECT_NE(MensagemDe<platform::EConvertError>([&] { (void)t.DigitoNossoNumero(); })
                .find("nosso número do banco 341"),
            std::string::npos);
}

TEST(CodigoBarra, CampoLivreForaDoTamanhoERecusado) {
  // HSBC through correspondent 637 takes the account digit as stored: none
  // leaves the free field two short.
  TblTitulo t = TituloBase("399");
  t.Cedente.ContaBancaria.BancoCorrespondente = "637";
  t.Cedente.ContaBancaria.DigitoConta = "";
  const CodigoBarraResultado r = MontaCodigoBarra(t);
  EXPECT_EQ(r.status, CodigoBarraStatus::CampoLivreInvalido);
  // The message gives the length actually built, 23 instead of 25, which helps to find the account
  // field that came up short.
  EXPECT_NE(r.mensagem.find("23 dígitos"), std::string::npos) << r.mensagem;
}

TEST(CodigoBarra, ChaveAsbaceSoParaO021) {
  TblTitulo t = TituloBase("021");
  const std::string c = t.CodigoBarra().Codigo;
  EXPECT_EQ(t.ChaveASBACE, campo(c, kLivre));
  TblTitulo outro = TituloBase("001");
  outro.ChaveASBACE = "antiga";
  (void)outro.CodigoBarra();
  // Building a code for 001 clears the old key, so a title that changes bank does not keep the key
  // of 021.
  EXPECT_EQ(outro.ChaveASBACE, "");
}

// ---- payment line ------------------------------------------------------------

TEST(LinhaDigitavel, CincoGruposDoCodigo) {
  // The free field is split 5, 10 and 10. Bank, currency and the first five digits form group one,
  // the two tens form groups two and three, and each gets a modulo 10 digit. Group four is the
  // general digit; group five is factor and value. For 237912340 the weighted digits add up to 35,
  // so the digit is 5 and the group reads 23791.23405. Nine nines add up to 81 and give 9; ten add
  // up to 90 and give 0.
  struct Caso { const char* codigo; const char* linha; };
  constexpr Caso kCasos[] = {
      {"23792101600001234561234090001234567800123450",
       "23791.23405 90001.234567 78001.234505 2 10160000123456"},
      {"23791101600001234561234090000000000200123450",
       "23791.23405 90000.000001 02001.234505 1 10160000123456"},
      // sums that are multiples of ten give the digit 0
      {"00000000000000000000000000000000000000000000",
       "00000.00000 00000.000000 00000.000000 0 00000000000000"},
      {"99999999999999999999999999999999999999999999",
       "99999.99999 99999.999990 99999.999990 9 99999999999999"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.codigo);
    TblCobCodBar cb;
    cb.Codigo = c.codigo;
    EXPECT_EQ(cb.LinhaDigitavel(), c.linha);
    // The preset text shows that the function overwrites its output instead of appending to it.
    std::string linha = "antes";
    ASSERT_TRUE(MontaLinhaDigitavel(c.codigo, linha));
    EXPECT_EQ(linha, c.linha);
  }
}

TEST(LinhaDigitavel, CodigoSemQuarentaEQuatroDigitosERecusado) {
  TblCobCodBar cb;
  cb.Codigo = "2379";
  EXPECT_THROW((void)cb.LinhaDigitavel(), platform::EConvertError);
  // The length is right at 44 and only the last character is wrong, so this reaches the digit
  // check that the short code above may not.
  cb.Codigo = std::string(43, '1') + "X";
  EXPECT_THROW((void)cb.LinhaDigitavel(), platform::EConvertError);
}

}  // namespace
}  // namespace banking
