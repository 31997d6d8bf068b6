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

// Takes the title by reference and changes this one field, so table rows can call it from lambdas
// that capture nothing. That keeps them convertible to the plain function pointers the tables
// hold.
void correspondente(TblTitulo& t, const char* banco) {
  t.Cedente.ContaBancaria.BancoCorrespondente = banco;
}

// The collection is opaque here: the rules under test never touch it, so any
// storage stands in for one.
TblCobranca& semCobranca() {
  // Static storage is zeroed and keeps one address for the whole run. No TblCobranca is
  // constructed in these bytes, so a test may pass the reference on but must not copy the object
  // or read a member.
  alignas(std::max_align_t) static unsigned char armazenamento[256];
  return *reinterpret_cast<TblCobranca*>(armazenamento);
}

// Registers before the lookup, so each test works when run alone or in any order. The caller owns
// a new rules object; an unknown code gives nullptr. Most callers dereference the result at once
// and so must pass a registered code.
std::unique_ptr<TblBancoBase> classe(const char* banco) {
  RegistraClassesBanco();
  const ClasseBanco* c = ClasseDoBanco(banco);
  if (c == nullptr) return nullptr;
  return c->cria();
}

// Every expected text is written out, worked apart from the code from each
// bank's layout over TituloBase (agency 1234-5, account 0012345-6, payee
// 7654321-8, agreement 1234567, nosso número 12345678, wallet 09, issued in
// 2024, R$ 1.234,56 due 10/03/2025: factor 1016, value 0000123456). The
// barcode is bank, "9", general digit, factor, value and free field; the
// payment line its five groups.
struct CasoBanco {
  const char* banco;
  const char* variante;
  // Changes the base title before anything is calculated; null means the base title is used as it
  // is. A lambda put here must not capture, or it won't convert to this pointer.
  void (*ajusta)(TblTitulo&);
  // Text, because a digit can be two characters ("90" for bank 021). It can also differ while the
  // barcode stays the same: bank 237 gives 8 alone and 3 with correspondent 320 over one and the
  // same barcode, so only this field tells those rows apart.
  const char* digito;
  // 25 digits, equal to the last 25 of `codigo`; a change to one must be made in both.
  const char* campoLivre;
  const char* codigo;  ///< 44 digits
  // Groups one to three carry the free field as 5, 10 and 10 digits, each group closed by its own
  // check digit. Group one starts with the bank and "9", group four is the general digit, and
  // group five is factor and value.
  const char* linha;   ///< 47 digits in five groups
};

// First row traced: 001, 9, general digit 4, factor 1016, value 0000123456, then the free field.
// The general digit is modulo 11 with weights 2 to 9 from the right: sum 447, remainder 7, 11 - 7
// = 4. The third group holds 1234567809, whose modulo 10 sum is 47, so it closes with 3. In the
// two rows of bank 001 the agreement's length picks the layout: with 7 digits the field is nosso
// número and wallet, with 6 it also holds agency and payee.
const CasoBanco kBancos[] = {
    {"001", "convenio de 7", nullptr, "9", "0000000000000001234567809",
     "00194101600001234560000000000000001234567809", "00190.00009 00000.000000 12345.678093 4 10160000123456"},
    {"001", "convenio de 6", [](TblTitulo& t) { t.Cedente.CodigoConvenio = "123456"; }, "9", "0001234567812340765432109",
     "00196101600001234560001234567812340765432109", "00190.00124 34567.812341 07654.321095 6 10160000123456"},
    {"004", "", nullptr, "7", "1234001234562345678709000",
     "00499101600001234561234001234562345678709000", "00491.23409 01234.562344 56787.090002 9 10160000123456"},
    {"021", "", nullptr, "90", "1234567800000123456402158",
     "02195101600001234561234567800000123456402158", "02191.23452 67800.000126 34564.021581 5 10160000123456"},
    {"033", "nosso numero curto", nullptr, "9", "9765432100001234567890009",
     "03398101600001234569765432100001234567890009", "03399.76540 32100.001232 45678.900098 8 10160000123456"},
    {"033", "nosso numero longo", [](TblTitulo& t) { t.NossoNumero = "123456789012"; }, "3", "9765432112345678901230009",
     "03393101600001234569765432112345678901230009", "03399.76540 32112.345676 89012.300094 3 10160000123456"},
    {"104", "cedente de 6 e digito", nullptr, "9", "6543218000000000123456787",
     "10492101600001234566543218000000000123456787", "10496.54328 18000.000002 01234.567871 2 10160000123456"},
    {"104", "cedente de 7", [](TblTitulo& t) { t.Cedente.Cedente7posicoes = true; }, "9", "7654321000000000123456780",
     "10497101600001234567654321000000000123456780", "10497.65439 21000.000006 01234.567806 7 10160000123456"},
    {"212", "", nullptr, "9", "1234009123456700123456789",
     "21296101600001234561234009123456700123456789", "21291.23408 09123.456700 01234.567897 6 10160000123456"},
    {"224", "", nullptr, "9", "1234009123456700123456789",
     "22491101600001234561234009123456700123456789", "22491.23403 09123.456700 01234.567897 1 10160000123456"},
    {"237", "sem correspondente", nullptr, "8", "1234090001234567800123450",
     "23792101600001234561234090001234567800123450", "23791.23405 90001.234567 78001.234505 2 10160000123456"},
    {"237", "correspondente 320", [](TblTitulo& t) { correspondente(t, "320"); t.Cedente.ContaBancaria.CodigoAgenciaCorrespondente = "45"; }, "3", "1234090001234567800123450",
     "23792101600001234561234090001234567800123450", "23791.23405 90001.234567 78001.234505 2 10160000123456"},
    {"237", "correspondente 422", [](TblTitulo& t) { correspondente(t, "422"); }, "6", "1234092412345678900123450",
     "23792101600001234561234092412345678900123450", "23791.23405 92412.345677 89001.234502 2 10160000123456"},
    {"237", "correspondente 229", [](TblTitulo& t) { correspondente(t, "229"); }, "8", "1234090001234567876543210",
     "23793101600001234561234090001234567876543210", "23791.23405 90001.234567 78765.432105 3 10160000123456"},
    {"246", "", nullptr, "9", "1234009123456700123456789",
     "24691101600001234561234009123456700123456789", "24691.23406 09123.456700 01234.567897 1 10160000123456"},
    {"275", "", nullptr, "7", "1234001234560000012345678",
     "27593101600001234561234001234560000012345678", "27591.23405 01234.560009 00123.456782 3 10160000123456"},
    {"329", "", nullptr, "8", "1234090001234567800123450",
     "32998101600001234561234090001234567800123450", "32991.23400 90001.234567 78001.234505 8 10160000123456"},
    {"341", "", nullptr, "6", "0091234567861234123451000",
     "34191101600001234560091234567861234123451000", "34190.09125 34567.861231 41234.510000 1 10160000123456"},
    {"347", "", nullptr, "6", "1234765432160000012345678",
     "34794101600001234561234765432160000012345678", "34791.23477 65432.160003 00123.456782 4 10160000123456"},
    {"356", "", nullptr, "7", "1234001234570000012345678",
     "35697101600001234561234001234570000012345678", "35691.23403 01234.570008 00123.456782 7 10160000123456"},
    {"399", "registrada", [](TblTitulo& t) { t.Cedente.ContaBancaria.DigitoConta = "67"; }, "5", "0012345678512341234567001",
     "39999101600001234560012345678512341234567001", "39990.01237 45678.512349 12345.670017 9 10160000123456"},
    {"399", "correspondente 637", [](TblTitulo& t) { correspondente(t, "637"); }, "5", "0012345678512340123456001",
     "39995101600001234560012345678512340123456001", "39990.01237 45678.512349 01234.560017 5 10160000123456"},
    // unregistered: 1234567890123 less its last three gives 0001234567890
    {"399", "sem registro", [](TblTitulo& t) { t.CobrancaRegistrada = 0; t.NossoNumero = "1234567890123"; }, "0", "7654321000123456789006952",
     "39993101600001234567654321000123456789006952", "39997.65435 21000.123451 67890.069528 3 10160000123456"},
    {"409", "", nullptr, "9", "0425031012345001234567892",
     "40994101600001234560425031012345001234567892", "40990.42501 31012.345000 12345.678929 4 10160000123456"},
    {"422", "", nullptr, "9", "7012340001234581234567892",
     "42298101600001234567012340001234581234567892", "42297.01232 40001.234588 12345.678929 8 10160000123456"},
    {"453", "", nullptr, "9", "0234123456789423456789000",
     "45391101600001234560234123456789423456789000", "45390.23418 23456.789421 34567.890008 1 10160000123456"},
    {"457", "", nullptr, "8", "1234090001234567800123450",
     "45791101600001234561234090001234567800123450", "45791.23409 90001.234567 78001.234505 1 10160000123456"},
    {"479", "", nullptr, "9", "0076543210000001234567898",
     "47991101600001234560076543210000001234567898", "47990.07655 43210.000006 12345.678986 1 10160000123456"},
    {"604", "", nullptr, "9", "1234009123456700123456789",
     "60491101600001234561234009123456700123456789", "60491.23406 09123.456700 01234.567897 1 10160000123456"},
    {"643", "", nullptr, "9", "1234009123456700123456789",
     "64391101600001234561234009123456700123456789", "64391.23404 09123.456700 01234.567897 1 10160000123456"},
    {"653", "", nullptr, "2", "3000012345678876543210000",
     "65391101600001234563000012345678876543210000", "65393.00001 12345.678879 65432.100009 1 10160000123456"},
    {"707", "", nullptr, "9", "1234009123456700123456789",
     "70791101600001234561234009123456700123456789", "70791.23407 09123.456700 01234.567897 1 10160000123456"},
    {"745", "", nullptr, "9", "3009001234567000123456789",
     "74596101600001234563009001234567000123456789", "74593.00906 01234.567004 01234.567897 6 10160000123456"},
    {"748", "", nullptr, "3", "1912345678312340754321105",
     "74897101600001234561912345678312340754321105", "74891.91234 45678.312344 07543.211051 7 10160000123456"},
    // payee code 00000: the account number takes its place
    {"748", "cedente zerado", [](TblTitulo& t) { t.Cedente.CodigoCedente = "00000"; }, "1", "1912345678112340712345106",
     "74898101600001234561912345678112340712345106", "74891.91234 45678.112348 07123.451069 8 10160000123456"},
    {"748", "cedente vazio", [](TblTitulo& t) { t.Cedente.CodigoCedente = ""; }, "1", "1912345678112340712345106",
     "74898101600001234561912345678112340712345106", "74891.91234 45678.112348 07123.451069 8 10160000123456"},
    // payee 0001234 prints 001234; installment 1 ends the field with 100
    {"756", "", [](TblTitulo& t) { t.Cedente.CodigoCedente = "0001234"; }, "5", "9123409001234823456785100",
     "75693101600001234569123409001234823456785100", "75699.12343 09001.234823 34567.851000 3 10160000123456"},
};

// Checks in the order the values build on each other: nosso número digit, free field, barcode,
// payment line. A wrong free field also spoils the two after it, so the first failure reported for
// a row is the one to look at.
TEST(RegrasDosBancos, DigitoCampoLivreCodigoELinha) {
  for (const CasoBanco& c : kBancos) {
    SCOPED_TRACE(std::string(c.banco) + " " + c.variante);
    TblTitulo t = TituloBase(c.banco);
    // Must come before the first calculation, since a row may change the agreement, the payee or
    // the correspondent that the digit and the free field depend on.
    if (c.ajusta != nullptr) c.ajusta(t);
    EXPECT_EQ(t.DigitoNossoNumero(), c.digito);
    auto regras = classe(c.banco);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer. A missing class
    // therefore ends the whole test and the remaining rows don't run, while a wrong text only
    // marks its row and the loop goes on.
    ASSERT_NE(regras, nullptr);
    EXPECT_EQ(regras->GetCampoLivreCodigoBarra(t), c.campoLivre);

    // Barcode and payment line are read from one object, so both checks concern the same
    // calculation.
    const TblCobCodBar cb = t.CodigoBarra();
    EXPECT_EQ(cb.Codigo, c.codigo);
    EXPECT_EQ(cb.LinhaDigitavel(), c.linha);
  }
}

// A second title for every bank: agency 4321-0, post 12, account 9876543-2,
// contract 34 7654321-9, payee 1234567-3, agreement 7654321, company code
// 12345678, nosso número 98765432, wallet 17, installment 12, Julian date
// 1234, R$ 98,76 due 15/06/2030 (factor 2939: 1000 on 22/02/2025, then one a
// day), issued 20/12/2024.
TblTitulo outroTitulo(const char* banco) {
  // Starts from the base title for the bank and then overwrites fields, so whatever isn't set
  // here, such as the issue date, keeps its base value. The new numbers catch a rule that fits the
  // first table by chance or has a base value built in.
  TblTitulo t = TituloBase(banco);
  TblContaBancaria& c = t.Cedente.ContaBancaria;
  c.CodigoAgencia = "4321";
  c.DigitoAgencia = "0";
  // Bank 748 shows it in the free field: wallet 17, nosso número 98765432, digit 6, agency 4321,
  // then post 12 and the last five payee digits 34567.
  c.PostoAgencia = "12";
  c.NumeroConta = "9876543";
  c.DigitoConta = "2";
  // Visible in bank 453's free field, where 34 follows the agency's last three digits: 0321, 34,
  // 7654321.
  c.TipoContrato = "34";
  c.NumeroContrato = "7654321";
  c.DigitoContrato = "9";
  t.Cedente.CodigoCedente = "1234567";
  t.Cedente.DigitoCodigoCedente = "3";
  t.Cedente.CodigoConvenio = "7654321";
  // Bank 653 places it after the nosso número padded to 12 digits: 3, 000098765432, 12345678,
  // 0000.
  t.Cedente.CodigoEmpresaBanco = "12345678";
  t.NossoNumero = "98765432";
  t.Carteira = "17";
  // Bank 756 ends its free field with the installment filled with zeros on the right to three
  // digits, so 12 gives 120 here where installment 1 gives 100 in the first table.
  t.Parcela = "12";
  t.DataJuliana = "1234";
  // Raw currency counts ten-thousandths: 987600 is 98,76, which the barcode carries in cents as
  // 0000009876.
  t.ValorDocumento = platform::Currency::FromRaw(987600);
  t.DataVencimento = platform::EncodeDate(2030, 6, 15);
  return t;
}

// One row per bank with no variant or adjustment. The free field has no column of its own because
// it is the tail of `codigo`.
struct CasoOutro {
  const char* banco;
  const char* digito;
  const char* codigo;
  const char* linha;
};

// Bank 237 traced: after 237, 9, 1, 2939 and 0000009876 comes the free field 4321 (agency), 17
// (wallet), 00098765432 (nosso número in 11 digits), 9876543 (account) and a closing 0.
const CasoOutro kOutroTitulo[] = {
    {"001", "2",
     "00199293900000098760000000000000009876543217", "00190.00009 00000.000000 98765.432178 9 29390000009876"},
    {"004", "6",
     "00494293900000098764321987654328765432617000", "00494.32198 87654.328761 54326.170005 4 29390000009876"},
    {"021", "29",
     "02197293900000098769876543200098765432402154", "02199.87658 43200.098762 54324.021549 7 29390000009876"},
    {"033", "2",
     "03393293900000098769123456700009876543220017", "03399.12347 56700.009873 65432.200171 3 29390000009876"},
    {"104", "2",
     "10492293900000098762345673000000000987654320", "10492.34568 73000.000007 09876.543209 2 29390000009876"},
    {"212", "2",
     "21293293900000098764321017765432100987654322", "21294.32106 17765.432103 09876.543225 3 29390000009876"},
    {"224", "2",
     "22497293900000098764321017765432100987654322", "22494.32101 17765.432103 09876.543225 7 29390000009876"},
    {"237", "9",
     "23791293900000098764321170009876543298765430", "23794.32111 70009.876544 32987.654301 1 29390000009876"},
    {"246", "2",
     "24698293900000098764321017765432100987654322", "24694.32104 17765.432103 09876.543225 8 29390000009876"},
    {"275", "4",
     "27591293900000098764321987654320000098765432", "27594.32194 87654.320008 00987.654324 1 29390000009876"},
    {"329", "9",
     "32995293900000098764321170009876543298765430", "32994.32116 70009.876544 32987.654301 5 29390000009876"},
    {"341", "8",
     "34198293900000098760179876543284321765432000", "34190.17987 76543.284327 17654.320005 8 29390000009876"},
    {"347", "5",
     "34795293900000098764321123456770000098765432", "34794.32118 23456.770009 00987.654324 5 29390000009876"},
    {"356", "4",
     "35698293900000098764321987654340000098765432", "35694.32192 87654.340006 00987.654324 8 29390000009876"},
    {"399", "5",
     "39995293900000098760098765432543217654302001", "39990.09875 65432.543216 76543.020010 5 29390000009876"},
    {"409", "2",
     "40998293900000098760430061543210009876543220", "40990.43004 61543.210001 98765.432202 8 29390000009876"},
    {"422", "2",
     "42299293900000098767043210987654339876543222", "42297.04327 10987.654331 98765.432228 9 29390000009876"},
    {"453", "5",
     "45391293900000098760321347654321987654325000", "45390.32138 47654.321984 76543.250005 1 29390000009876"},
    {"457", "9",
     "45797293900000098764321170009876543298765430", "45794.32115 70009.876544 32987.654301 7 29390000009876"},
    {"479", "2",
     "47994293900000098760012345670000009876543228", "47990.01237 45670.000004 98765.432285 4 29390000009876"},
    {"604", "2",
     "60498293900000098764321017765432100987654322", "60494.32104 17765.432103 09876.543225 8 29390000009876"},
    {"643", "2",
     "64399293900000098764321017765432100987654322", "64394.32102 17765.432103 09876.543225 9 29390000009876"},
    {"653", "4",
     "65394293900000098763000098765432123456780000", "65393.00001 98765.432129 34567.800007 4 29390000009876"},
    {"707", "2",
     "70799293900000098764321017765432100987654322", "70794.32105 17765.432103 09876.543225 9 29390000009876"},
    {"745", "2",
     "74598293900000098763017007654321000987654322", "74593.01706 07654.321004 09876.543225 8 29390000009876"},
    {"748", "6",
     "74891293900000098761798765432643211234567105", "74891.79874 65432.643214 12345.671056 1 29390000009876"},
    {"756", "2",
     "75698293900000098767432117234567387654322120", "75697.43219 17234.567380 76543.221204 8 29390000009876"},
};

// Works through the title alone, without fetching a rules object, so it covers the path from the
// bank code set in the title to the finished payment line.
TEST(RegrasDosBancos, OutroTituloDigitoCodigoELinha) {
  for (const CasoOutro& c : kOutroTitulo) {
    SCOPED_TRACE(c.banco);
    TblTitulo t = outroTitulo(c.banco);
    EXPECT_EQ(t.DigitoNossoNumero(), c.digito);
    const TblCobCodBar cb = t.CodigoBarra();
    EXPECT_EQ(cb.Codigo, c.codigo);
    EXPECT_EQ(cb.LinhaDigitavel(), c.linha);
  }
}

TEST(RegrasDosBancos, TodosOsVinteESeteRegistrados) {
  RegistraClassesBanco();
  RegistraClassesBanco();  // a second call changes nothing
  // The vectors are compared element by element, so order counts: a new bank goes in at its
  // ascending place, and the count checked after the loop changes with it.
  const std::vector<std::string_view> kCodigos{
      "001", "004", "021", "033", "104", "212", "224", "237", "246", "275", "329", "341", "347", "356",
      "399", "409", "422", "453", "457", "479", "604", "643", "653", "707", "745", "748", "756"};
  EXPECT_EQ(CodigosBancos(), kCodigos);
  int n = 0;
  for (std::string_view b : kCodigos) {
    // Class names are the prefix joined to the three-digit code, for example TblBanco237, so the
    // leading zeros of 001 and 004 belong to the name.
    const ClasseBanco* c = ProcuraClasseBanco("TblBanco" + std::string(b));
    ASSERT_NE(c, nullptr) << b;
    for (const char* m : {"GetNomeBanco", "CalcularDigitoNossoNumero", "GetCampoLivreCodigoBarra",
                          "FormatarBoleto", "GerarRemessa", "LerRetorno"}) {
      MetodoBanco metodo{};
      // Stops the test when the name is unknown, since `metodo` would then still hold its initial
      // value and the check below would ask about the wrong method.
      ASSERT_TRUE(MetodoBancoPorNome(m, metodo));
      EXPECT_TRUE(c->Publica(metodo)) << b << " " << m;
    }
    ++n;
  }
  // The loop visits the whole list unless an ASSERT ends the test, so this pins the length of the
  // list itself: a bank dropped from both the registration and the list would pass the comparison
  // above but fail here.
  EXPECT_EQ(n, 27);
  EXPECT_EQ(ProcuraClasseBanco("TblBanco229"), nullptr);  // served through 237
  // The lookup is case-sensitive: the same name in lower case finds nothing.
  EXPECT_EQ(ProcuraClasseBanco("tblbanco237"), nullptr);
  MetodoBanco m{};
  // DataJuliano is a free function, not one of the methods a bank class publishes, so its name
  // isn't found.
  EXPECT_FALSE(MetodoBancoPorNome("DataJuliano", m));
}

// ---- worked cases --------------------------------------------------------------

TEST(Banco237, DigitoPeloRestoENossoNumeroImpresso) {
  struct Caso { const char* nn; const char* digito; };
  // The base is the wallet in 2 digits and the nosso número in 11, weighted 2 to 7 from the right.
  // For "2" the sum is 4 + 63 = 67, remainder 1, where 11 - 1 = 10 has no single digit and P
  // stands in. For "8" it is 16 + 63 = 79, remainder 2, giving 9.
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
  // The middle 1234 is the agency, not the start of the nosso número, of which the last seven
  // digits are printed. The digit still covers all eleven. The two can't be told apart in this
  // case; the "regra padrao" row of the printed texts shows it with 12345678, printed as
  // 009/1234/2345678-8.
  EXPECT_EQ(nn, "009/1234/5678901-0");
  EXPECT_EQ(cart, "009");
  EXPECT_EQ(uso, "anterior");  // blank bank use keeps the caller's text
}

// Moves the clock across two years to show that the year inside the barcode comes from the title's
// own dates and not from the day of printing.
TEST(Banco237, Correspondente422UsaOAnoDoTitulo) {
  TblTitulo t = TituloBase("237");
  correspondente(t, "422");
  platform::SetClock([] { return platform::EncodeDate(2026, 6, 1); });
  const std::string em2026 = t.CodigoBarra().Codigo;
  platform::SetClock([] { return platform::EncodeDate(2031, 1, 2); });
  const std::string em2031 = t.CodigoBarra().Codigo;
  EXPECT_EQ(em2026, em2031);  // a reprint in another year: the same barcode
  // The free field starts at index 19 of the barcode. Four digits of agency and two of wallet
  // bring the year to index 25.
  EXPECT_EQ(em2026.substr(25, 2), "24");  // the issue year, after agency and wallet

  // without an issue date the due date's year serves
  t.DataDocumento = 0;
  EXPECT_EQ(t.CodigoBarra().Codigo.substr(25, 2), "25");
  // Takes away the 2031 clock, which would otherwise stay set for the tests that follow. The
  // checks above are EXPECTs, so a failure among them doesn't skip this line.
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
  // 12345678 with weights 2 to 9 sums to 156, remainder 2, first digit 9. 123456789 with weights
  // up to 10 sums to 210, remainder 1, second digit 0. If the weights went back to 2 after 9, the
  // second digit would be 7.
  EXPECT_EQ(t.DigitoNossoNumero(), "90");
}

TEST(Banco453, DigitoDoRestoPonderado) {
  struct Caso { const char* nn; const char* digito; };
  // Remainder 3 gives 10 - 3 = 7. Remainder 0 must give 0, because the same subtraction would
  // yield 10, which doesn't fit one digit.
  constexpr Caso kCasos[] = {{"4", "0"}, {"5", "7"}};  // remainders 0 and 3
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nn);
    TblTitulo t = TituloBase("453");
    t.NossoNumero = c.nn;
    EXPECT_EQ(t.DigitoNossoNumero(), c.digito);
  }
}

// The number is the day of the year times ten plus the last digit of the year: 14/02/2025 is day
// 45, so 455, and 31/12 of the leap year 2024 is day 366, so 3664. The time of day is dropped. As
// an integer it has no leading zeros; bank 399's unregistered free field holds it in four digits,
// 0695 for 10/03/2025.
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
  // From here on the fields follow the order of FormatarBoleto's text arguments. A value ending in
  // "?" is the caller's own text, meaning the bank leaves that argument untouched.
  const char* agencia;
  const char* nossoNumero;
  const char* carteira;
  // An empty text isn't the same as "esp?": the bank did write the argument, but with nothing in
  // it, as 104 does for a warrant and 399 for an unregistered title.
  const char* especie;
  // The spaces around 12 in the account's bank use tell three treatments apart: trimmed to "12",
  // padded with zeros as in "0000012", or copied as " 12 ".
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
    // Set before the row's adjustment, so a row could replace the bank use if it needed another
    // one.
    t.Cedente.ContaBancaria.UsoBanco = " 12 ";
    if (c.ajusta != nullptr) c.ajusta(t);
    // Declared inside the loop so that each row starts from the markers again; otherwise a bank
    // that skips an argument would show the text of the row before.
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
  // These banks refuse by returning false without throwing. The banks in the table further down
  // throw EBoletoError instead, so a caller has to handle both ways of having no file.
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
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.banco);
    // The whole message is compared, including the bank's code and name, so renaming one of these
    // banks changes the expected text here as well as in the names test.
    EXPECT_EQ(MensagemDe<EBoletoError>([&] { classe(c.banco)->GerarRemessa(semCobranca(), linhas); }),
              c.remessa);
    EXPECT_EQ(MensagemDe<EBoletoError>([&] { classe(c.banco)->LerRetorno(semCobranca(), linhas); }),
              c.retorno);
  }
}

TEST(RegrasDosBancos, ArquivosInstaladosSaoChamados) {
  classe("653");  // registers the bank's own files, put back below
  // Both functions are saved before the registration below replaces them, since the replacement
  // leaves no other way to get them back.
  const ArquivoBanco gerar = GeradorRemessaBanco("653"), ler = LeitorRetornoBanco("653");
  RegistraArquivosBanco("653", [](TblCobranca&, platform::TStringList& l) { l.Add("remessa"); return true; },
                        [](TblCobranca&, platform::TStringList& l) { l.Add("retorno"); return true; });
  platform::TStringList linhas;
  // classe() runs the class registration again on each call, so this also relies on a repeated
  // registration not overwriting the functions just installed.
  EXPECT_TRUE(classe("653")->GerarRemessa(semCobranca(), linhas));
  EXPECT_TRUE(classe("653")->LerRetorno(semCobranca(), linhas));
  // Both calls add to the same list, so the text also proves that reading adds to the list without
  // clearing it. Text() ends each line, the last one included, with a carriage return and line
  // feed.
  EXPECT_EQ(linhas.Text(), "remessa\r\nretorno\r\n");
  // The registration is shared by the whole process, so the bank's own functions go back in for
  // later tests. An ASSERT between the two registrations could leave early and skip this.
  RegistraArquivosBanco("653", gerar, ler);
}

TEST(RegrasDosBancos, Nomes) {
  struct Caso { const char* banco; const char* nome; };
  // Names are compared exactly, so the space at the start of bank 212's name is part of the
  // expected value and must not be trimmed.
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
