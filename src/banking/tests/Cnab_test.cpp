// Cnab_test.cpp - the records of the three layouts: remittances compared
// line by line with files laid out from the record tables, returns read into
// titles, round trips, and what a remittance refuses to write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "banking/BancoBase.h"
#include "banking/Cnab.h"
#include "banking/blCobrancaArquivos.h"
#include "banking/tests/ArquivoTeste.h"
#include "banking/tests/TituloBase.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace banking {
namespace {

using platform::Currency;
using platform::EncodeDate;
using teste::Campos;
using teste::Linha;
using teste::MensagemDe;

// The remittance of a collection as written to its file, split into lines;
// the file must end with CR LF.
std::vector<std::string> remessa(TblCobranca& c, const teste::PastaTemporaria& pasta) {
  // The path is stored in the caller's collection, so NomeArquivo stays changed afterwards, and
  // the folder must live until the file has been read. The checks are EXPECT because a fatal
  // ASSERT can only be used in a function that returns void.
  c.NomeArquivo = pasta.Arquivo("remessa.rem");
  EXPECT_TRUE(c.GerarRemessa());
  const std::string texto = teste::LeArquivo(c.NomeArquivo);
  // The size is tested first: with fewer than two bytes, size() - 2 would wrap around and compare
  // would throw instead of reporting a failed check.
  EXPECT_TRUE(texto.size() >= 2 && texto.compare(texto.size() - 2, 2, "\r\n") == 0);
  // The list drops the line ends and the final CR LF adds no empty line, so a file of four records
  // gives four elements.
  platform::TStringList l;
  l.SetText(texto);
  return l.Lines();
}

void comparaLinhas(const std::vector<std::string>& obtidas, const std::vector<std::string>& esperadas) {
  // Equal counts make the indexing below valid. A failure here leaves this helper but not the test
  // that called it, which goes on to its next check.
  ASSERT_EQ(obtidas.size(), esperadas.size());
  for (std::size_t i = 0; i < esperadas.size(); ++i) {
    SCOPED_TRACE("linha " + std::to_string(i + 1));
    // The width is compared separately so that a record of the wrong length shows up as two
    // numbers, not just as a difference between two long texts.
    EXPECT_EQ(obtidas[i].size(), esperadas[i].size());
    EXPECT_EQ(obtidas[i], esperadas[i]);
  }
}

// ---- CNAB 400 of banks 341 and 653 ---------------------------------------------------

std::vector<std::string> esperado341(std::string_view banco, std::string_view nome15) {
  // An entry is a 1-based column and the text that starts there: the 14 digits at column 4 fill 4
  // to 17, so the next field starts at 18. This set holds what both detail records have in common;
  // operator+ joins it to the fields of one title.
  const Campos comumDetalhe = {
      {1, "1"}, {2, "02"}, {4, "12345678000195"}, {18, "1234"}, {22, "00"}, {24, "12345"}, {29, "6"},
      {71, "0000000000000"}, {84, "109"}, {108, "I"}, {140, banco}, {143, "00000"}};
  // Header, one detail per title, trailer; columns 395 to 400 number the records, so two titles
  // end at 000004. Amounts are cents padded to 13 digits (1.234,50 becomes 0000000123450), dates
  // are ddmmyy and a missing date is six zeros. Texts are cut to their field: the second name
  // stops after 30 characters, and the district stops after 12 because the postal code starts at
  // 327.
  return {
      Linha(400, {{1, "01REMESSA01"}, {12, "COBRANCA"}, {27, "1234"}, {31, "00"}, {33, "12345"},
                  {38, "6"}, {47, "AGRO INDUSTRIA TALVO LTDA"}, {77, banco}, {80, nome15},
                  {95, "140325"}, {395, "000001"}}),
      Linha(400, comumDetalhe + Campos{
                  {38, "NF123/1"}, {63, "12345678"}, {109, "01"}, {111, "123/1"}, {121, "100325"},
                  {127, "0000000123450"}, {148, "01"}, {150, "N"}, {151, "201224"},
                  {161, "0000000000041"}, {174, "050325"}, {180, "0000000001000"},
                  {193, "0000000000000"}, {206, "0000000000000"}, {219, "01"},
                  {221, "00012345678901"}, {235, "JOSE DA SILVA"}, {275, "RUA DAS FLORES 100 AP 12"},
                  {315, "CENTRO"}, {327, "01310100"}, {335, "SAO PAULO"}, {350, "SP"},
                  {395, "000002"}}),
      Linha(400, comumDetalhe + Campos{
                  {38, "NF124/2"}, {63, "87654321"}, {109, "02"}, {111, "124/2"}, {121, "100425"},
                  {127, "0000000123456"},  // 1.234,5650: the half cent goes to the even cent
                  {148, "02"}, {150, "A"}, {151, "010325"}, {161, "0000000000000"},
                  {174, "000000"}, {180, "0000000000000"}, {193, "0000000000150"},
                  {206, "0000000002000"}, {219, "03"}, {221, "00000000000000"},
                  {235, "COOPERATIVA AGRICOLA DE EXEMPL"}, {275, "ESTRADA MUNICIPAL KM 5"},
                  {315, "ZONA RURAL D"}, {327, "85700000"}, {335, "CASCAVEL"}, {350, "PR"},
                  {395, "000003"}}),
      Linha(400, {{1, "9"}, {395, "000004"}}),
  };
}

// One set of expected records serves both banks; just the code and the name at column 80 differ.
// The name field is 15 wide, so "BANCO INDUSVAL", with 14 characters, needs its trailing blank to
// reach the date at column 95.
TEST(RemessaCnab400, Bancos341e653) {
  struct Caso { const char* banco; const char* nome15; };
  for (const Caso& c : {Caso{"341", "BANCO ITAU S.A."}, Caso{"653", "BANCO INDUSVAL "}}) {
    SCOPED_TRACE(c.banco);
    teste::PastaTemporaria pasta;
    TblCobranca cob;
    teste::PreencheCobranca(cob, c.banco);
    comparaLinhas(remessa(cob, pasta), esperado341(c.banco, c.nome15));
    EXPECT_EQ(cob.TipoMovimento, TTipoMovimento::tmRemessa);  // was tmRetorno
  }
}

// ---- CNAB 240 of bank 104 -----------------------------------------------------------------

std::vector<std::string> esperado240() {
  // Bank and lot number 0001 open the records of the lot, from its header to its trailer. The file
  // header and trailer carry 0000 and 9999 in the same columns.
  const Campos lote = {{1, "104"}, {4, "0001"}};
  // Segment P holds the title and segment Q the payer, so each title takes two consecutive
  // records. These two sets hold the columns that do not change from one title to the other.
  const Campos p = lote + Campos{{8, "3"}, {14, "P"}, {18, "01234"}, {23, "7"},
                                 {24, "000000012345"}, {36, "6"}, {37, "1"}, {58, "111"},
                                 {101, "00000"}, {228, "09"}};
  const Campos q = lote + Campos{{8, "3"}, {14, "Q"}, {154, "0"}, {155, "000000000000000"}};
  // The counters depend on each other. Column 9 numbers the segments 1 to 4 across both titles.
  // The lot trailer says 000006: four segments plus the lot's own header and trailer. The file
  // trailer says one lot and 000008 records, adding the two file records. A new title adds two to
  // both totals. Unlike CNAB 400, amounts here have 15 digits and dates are ddmmyyyy.
  return {
      Linha(240, {{1, "104"}, {4, "0000"}, {8, "0"}, {18, "2"}, {19, "12345678000195"},
                  {33, "0000000000123456"}, {53, "01234"}, {58, "7"}, {59, "000000012345"},
                  {71, "6"}, {72, "1"}, {73, "AGRO INDUSTRIA TALVO LTDA"},
                  {103, "CAIXA ECONOMICA FEDERAL"}, {143, "1"}, {144, "14032025"},
                  {152, "103015"}, {158, "000042"}, {164, "030"}, {167, "00000"},
                  {192, "REMESSA-TESTE"}}),
      Linha(240, lote + Campos{{8, "1"}, {9, "R"}, {10, "01"}, {12, "00"}, {14, "020"}, {18, "2"},
                               {19, "012345678000195"}, {34, "0000000000123456"}, {54, "01234"},
                               {59, "7"}, {60, "000000012345"}, {72, "6"}, {73, "1"},
                               {74, "AGRO INDUSTRIA TALVO LTDA"}, {184, "00000042"},
                               {192, "14032025"}}),
      Linha(240, p + Campos{{9, "00001"}, {16, "01"}, {47, "00012345678"}, {61, "22"},
                            {63, "0000NF123/1"}, {78, "10032025"}, {86, "000000000123450"},
                            {107, "02"}, {109, "N"}, {110, "20122024"}, {118, "1"},
                            {119, "11032025"}, {127, "000000000000041"}, {142, "1"},
                            {143, "05032025"}, {151, "000000000001000"}, {166, "000000000000000"},
                            {181, "000000000000000"}, {196, "NF123/1"}, {221, "1"}, {222, "10"},
                            {224, "2"}, {225, "000"}}),
      Linha(240, q + Campos{{9, "00002"}, {16, "01"}, {18, "1"}, {19, "000012345678901"},
                            {34, "JOSE DA SILVA"}, {74, "RUA DAS FLORES 100 AP 12"}, {114, "CENTRO"},
                            {129, "01310100"}, {137, "SAO PAULO"}, {152, "SP"}}),
      Linha(240, p + Campos{{9, "00003"}, {16, "02"}, {47, "00087654321"}, {61, "11"},
                            {63, "0000NF124/2"}, {78, "10042025"}, {86, "000000000123456"},
                            {107, "13"}, {109, "A"}, {110, "01032025"}, {118, "4"},
                            {119, "00000000"}, {127, "000000000000000"}, {142, "0"},
                            {143, "00000000"}, {151, "000000000000000"}, {166, "000000000000150"},
                            {181, "000000000002000"}, {196, "NF124/2"}, {221, "3"}, {222, "00"},
                            {224, "1"}, {225, "120"}}),
      Linha(240, q + Campos{{9, "00004"}, {16, "02"}, {18, "9"}, {19, "000000000000000"},
                            {34, "COOPERATIVA AGRICOLA DE EXEMPLO DO VALE"},
                            {74, "ESTRADA MUNICIPAL KM 5"}, {114, "ZONA RURAL DE S"},
                            {129, "85700000"}, {137, "CASCAVEL"}, {152, "PR"}}),
      Linha(240, lote + Campos{{8, "5"}, {18, "000006"}, {24, "000000"},
                               {30, "00000000000000000"}, {70, "000000"},
                               {76, "00000000000000000"}}),
      Linha(240, {{1, "104"}, {4, "9999"}, {8, "9"}, {18, "000001"}, {24, "000008"}}),
  };
}

TEST(RemessaCnab240, Banco104) {
  teste::PastaTemporaria pasta;
  TblCobranca cob;
  teste::PreencheCobranca(cob, "104");
  cob.LayoutArquivo = TLayoutArquivo::laCNAB240;
  // The test type puts REMESSA-TESTE at column 192 of the file header and must survive the
  // generation, whereas the CNAB 400 test sees tmRetorno replaced by tmRemessa.
  cob.TipoMovimento = TTipoMovimento::tmRemessaTeste;
  comparaLinhas(remessa(cob, pasta), esperado240());
  EXPECT_EQ(cob.TipoMovimento, TTipoMovimento::tmRemessaTeste);
}

// Interest, discount, protest and write-off fields of segment P, and the test
// marker of the file header, for one title varied from title A.
TEST(RemessaCnab240, CodigosDeJurosDescontoProtestoEBaixa) {
  // This must equal the due date of title A, since the protest and write-off cases are offsets
  // from it. It is passed as an argument because a lambda that captured it could not convert to
  // the function pointer in Caso.
  const double venc = EncodeDate(2025, 3, 10);
  struct Caso {
    const char* nome;
    void (*ajusta)(TblTitulo&, double venc);
    // First and last column, both 1-based and included: 118 to 141 is 24 columns, a code of 1, a
    // date of 8 and an amount of 15.
    std::size_t de, ate;
    const char* esperado;
  };
  // For interest and discount, a missing date only zeroes the date, while a missing amount also
  // changes the code, to 4 and 0. Protest is a code and two digits of days after the due date: 99
  // days gives 199, and a date before the due date counts as no protest, 300. Write-off has three
  // digits of days: on the due date it is 2000, five days later 1005.
  const Caso kCasos[] = {
      {"juros sem data", [](TblTitulo& t, double) { t.DataMoraJuros = 0; }, 118, 141,
       "1" "00000000" "000000000000041"},
      {"sem juros", [](TblTitulo& t, double) { t.ValorMoraJuros = Currency(); }, 118, 141,
       "4" "00000000" "000000000000000"},
      {"desconto sem data", [](TblTitulo& t, double) { t.DataDesconto = 0; }, 142, 165,
       "1" "00000000" "000000000001000"},
      {"sem desconto", [](TblTitulo& t, double) { t.ValorDesconto = Currency(); }, 142, 165,
       "0" "00000000" "000000000000000"},
      {"protesto antes do vencimento", [](TblTitulo& t, double v) { t.DataProtesto = v - 1; }, 221, 223, "300"},
      {"protesto 99 dias depois", [](TblTitulo& t, double v) { t.DataProtesto = v + 99; }, 221, 223, "199"},
      {"sem protesto", [](TblTitulo& t, double) { t.DataProtesto = 0; }, 221, 223, "300"},
      {"baixa no vencimento", [](TblTitulo& t, double v) { t.DataBaixa = v; }, 224, 227, "2000"},
      {"baixa 5 dias depois", [](TblTitulo& t, double v) { t.DataBaixa = v + 5; }, 224, 227, "1005"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    teste::PastaTemporaria pasta;
    TblCobranca cob;
    cob.LayoutArquivo = TLayoutArquivo::laCNAB240;
    TblTitulo t = teste::TituloA("104");
    c.ajusta(t, venc);
    cob.Titulos.Add(t);
    const std::vector<std::string> l = remessa(cob, pasta);
    // One title gives six records: file header, lot header, P, Q, lot trailer, file trailer. The
    // count must hold before l[2], segment P, is read.
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(teste::Trecho(l[2], c.de, c.ate), c.esperado);
    EXPECT_EQ(teste::Trecho(l[0], 192, 211), std::string(20, ' '));  // tmRemessa: no marker
  }
}

// ---- CNAB 400 of bank 104 -----------------------------------------------------------------

std::vector<std::string> esperado104_400() {
  // Interest, discount and the other amounts from column 161 on are zero for both titles, although
  // the same collection writes 0,41 of interest and 10,00 of discount in its CNAB 240 file. The
  // occurrence at 109 is 01 for both as well.
  const Campos comum = {{1, "1"}, {2, "02"}, {4, "12345678000195"}, {18, "1234"},
                        {22, "00000012345"}, {33, "6"}, {36, "00"}, {107, "09"}, {109, "01"},
                        {140, "104"}, {143, "00000"}, {148, "09"}, {150, "N"},
                        {161, "0000000000000"}, {174, "000000"}, {180, "0000000000000"},
                        {193, "0000000000000"}, {206, "0000000000000"}, {352, "000000"},
                        {358, "0000000000"}, {390, "00"}, {392, "00"}, {394, "1"}};
  // The digit at column 73 agrees with modulo 11 over the number at 63, with weights 2 to 9 from
  // the right: 12345678 sums to 156, remainder 2, digit 9; 87654321 sums to 240, remainder 9,
  // digit 2. The instruction text at 77 is cut to 30 characters because the next field starts at
  // 107. The payer name has more room than in the layout of 341 and 653 and fits whole.
  return {
      Linha(400, {{1, "01REMESSA01"}, {12, "COBRANCA"}, {27, "1234"}, {31, "00000012345"},
                  {42, "6"}, {47, "AGRO INDUSTRIA TALVO LTDA"}, {77, "104"},
                  {80, "C ECON FEDERAL"}, {95, "140325"}, {390, "00042"}, {395, "000001"}}),
      Linha(400, comum + Campos{{38, "NF123/1"}, {63, "0012345678"}, {73, "9"},
                                {77, "JUROS DE 1% AO DIA PROTESTAR E"},  // two lines, one space
                                {111, "NF123/1"}, {121, "100325"}, {127, "0000000123450"},
                                {151, "201224"}, {219, "01"}, {221, "00012345678901"},
                                {235, "JOSE DA SILVA"}, {275, "RUA DAS FLORES 100 AP 12"},
                                {315, "CENTRO"}, {327, "01310100"}, {335, "SAO PAULO"},
                                {350, "SP"}, {395, "000002"}}),
      Linha(400, comum + Campos{{38, "NF124/2"}, {63, "0087654321"}, {73, "2"},
                                {111, "NF124/2"}, {121, "100425"}, {127, "0000000123456"},
                                {151, "010325"}, {219, "03"}, {221, "00000000000000"},
                                {235, "COOPERATIVA AGRICOLA DE EXEMPLO DO VALE"},
                                {275, "ESTRADA MUNICIPAL KM 5"}, {315, "ZONA RURAL D"},
                                {327, "85700000"}, {335, "CASCAVEL"}, {350, "PR"},
                                {395, "000003"}}),
      Linha(400, {{1, "9"}, {395, "000004"}}),
  };
}

TEST(RemessaCnab400, Banco104) {
  teste::PastaTemporaria pasta;
  TblCobranca cob;
  teste::PreencheCobranca(cob, "104");
  comparaLinhas(remessa(cob, pasta), esperado104_400());
}

// Dates are written from whole day counts by integer arithmetic; the
// platform's calendar says what they must be.
TEST(Registro, DatasComoOCalendarioDaPlataforma) {
  // The range runs from 01/01/0001 to 31/12/9999 in day counts, where day 0 is 30/12/1899. Steps
  // of 997 days sample about 3,700 dates, spread over months and leap years, instead of walking
  // through more than 3.6 million.
  for (double d = -693'593; d <= 2'958'465; d += 997) {
    SCOPED_TRACE(d);
    // Fourteen columns are filled exactly: eight for the long date from column 1 and six for the
    // short one from column 9.
    cnab::Registro r(14);
    r.Data(1, cnab::FormatoData::ddmmyyyy, d).Data(9, cnab::FormatoData::ddmmyy, d);
    EXPECT_EQ(std::move(r).Linha(),
              platform::FormatDateTime("ddmmyyyy", d) + platform::FormatDateTime("ddmmyy", d));
  }
  // Days 60 and 61 are 28/02/1900 and 01/03/1900, with no 29th between them. The fraction is the
  // time: 45715.75 is 18:00. Before day 0 it still counts forward from midnight, so -1.5 is
  // 29/12/1899 at 12:00, and rounding down to day -2 would give the wrong date.
  for (const double d : {0.0, 59.0, 60.0, 61.0, 45'715.75, -1.5}) {  // 1899, 1900's leap day, times
    SCOPED_TRACE(d);
    cnab::Registro r(14);
    r.Data(1, cnab::FormatoData::ddmmyyyy, d).Data(9, cnab::FormatoData::hhmmss, d);
    // In the platform's format string nn stands for minutes, since mm is the month.
    EXPECT_EQ(std::move(r).Linha(),
              platform::FormatDateTime("ddmmyyyy", d) + platform::FormatDateTime("hhnnss", d));
  }
}

// ---- what a remittance refuses ----------------------------------------------------------

TEST(Remessa, RecusasNaoGravamArquivo) {
  struct Caso {
    const char* nome;
    const char* banco;
    TLayoutArquivo layout;
    void (*ajusta)(TblCobranca&);
    const char* mensagem;  ///< nullptr: GerarRemessa returns false
  };
  const Caso kCasos[] = {
      {"ocorrência sem código", "341", TLayoutArquivo::laCNAB400,
       [](TblCobranca& c) { c.Titulos.GetItem(1)->TipoOcorrencia = TTipoOcorrencia::toRemessaDebitarEmConta; },
       "Ocorrência inválida em remessa - Nosso número: 87654321 / Seu número: NF124/2"},
      {"título de outro banco", "341", TLayoutArquivo::laCNAB400,
       [](TblCobranca& c) { c.Titulos.GetItem(1)->Cedente.ContaBancaria.Banco.SetCodigo("653"); },
       "Titulo não pertence ao banco 341 - Banco Itaú S.A."},
      {"valor negativo", "653", TLayoutArquivo::laCNAB400,
       [](TblCobranca& c) { c.Titulos.GetItem(0)->ValorDocumento = Currency::FromInt(-5); },
       "O valor -5,00 não cabe nas posições 127 a 139 do registro 400 da remessa - Nosso número: "
       "12345678 / Seu número: NF123/1"},
      {"valor largo demais", "104", TLayoutArquivo::laCNAB400,
       [](TblCobranca& c) { c.Titulos.GetItem(0)->ValorDocumento = Currency::FromInt(100'000'000'000); },
       "O valor 100.000.000.000,00 não cabe nas posições 127 a 139 do registro 400 da remessa - "
       "Nosso número: 12345678 / Seu número: NF123/1"},
      {"104 CNAB 400, outro banco", "104", TLayoutArquivo::laCNAB400,
       [](TblCobranca& c) { c.Titulos.GetItem(1)->Cedente.ContaBancaria.Banco.SetCodigo("341"); },
       "Titulo não pertence ao banco 104 - Caixa Econ. Federal"},
      {"104 CNAB 240, outro banco", "104", TLayoutArquivo::laCNAB240,
       [](TblCobranca& c) { c.Titulos.GetItem(1)->Cedente.ContaBancaria.Banco.SetCodigo("341"); },
       "O título (Nosso Número: 87654321) não pertence ao banco 104 (Caixa Econ. Federal)"},
      {"104 CNAB 240, ocorrência sem código", "104", TLayoutArquivo::laCNAB240,
       [](TblCobranca& c) { c.Titulos.GetItem(0)->TipoOcorrencia = TTipoOcorrencia::toRemessaAlterarNumeroControle; },
       "Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: NF123/1"},
      {"protesto além de 99 dias", "104", TLayoutArquivo::laCNAB240,
       [](TblCobranca& c) { TblTitulo& t = *c.Titulos.GetItem(0); t.DataProtesto = t.DataVencimento + 100; },
       "O valor 100 não cabe nas posições 222 a 223 do registro 240 da remessa - Nosso número: "
       "12345678 / Seu número: NF123/1"},
      {"104 com outro layout", "104", TLayoutArquivo::laOutro, [](TblCobranca&) {}, nullptr},
      // banks without files
      {"banco que recusa", "237", TLayoutArquivo::laCNAB400, [](TblCobranca&) {}, nullptr},
      {"banco sem arquivos", "001", TLayoutArquivo::laCNAB400, [](TblCobranca&) {},
       "Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil SA"},
      {"banco sem classe", "999", TLayoutArquivo::laCNAB400, [](TblCobranca&) {},
       "Processamento de arquivos remessa / retorno para o banco 999 não está disponível"},
      {"sem títulos", "341", TLayoutArquivo::laCNAB400,
       [](TblCobranca& c) { c.Titulos = TblTituloList(); },
       "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    teste::PastaTemporaria pasta;
    TblCobranca cob;
    teste::PreencheCobranca(cob, c.banco);
    cob.LayoutArquivo = c.layout;
    // The name points into the temporary folder, so a file created by a refused remittance would
    // be counted by the last check of the loop.
    cob.NomeArquivo = pasta.Arquivo("remessa.rem");
    // The adjustment runs last, on a collection that is otherwise complete, so the refusal can be
    // put down to this one change.
    c.ajusta(cob);
    if (c.mensagem == nullptr) {
      EXPECT_FALSE(cob.GerarRemessa());
    } else {
      EXPECT_EQ(MensagemDe<EBoletoError>([&] { cob.GerarRemessa(); }), c.mensagem);
    }
    // Not even an empty or partial file may remain, whichever way the refusal was reported.
    EXPECT_EQ(pasta.Arquivos(), 0u);
  }
}

TEST(Remessa, Cnab240ComportaUmLote) {
  TblCobranca cob;
  cob.LayoutArquivo = TLayoutArquivo::laCNAB240;
  cob.Titulos.Add(teste::TituloA("104"));
  // One real title and 49,999 blank ones make 50,000. Insert takes ownership of each new title
  // through the unique_ptr.
  for (int i = 1; i < 50'000; ++i) cob.Titulos.Insert(i, std::make_unique<TblTitulo>());
  platform::TStringList linhas;
  // Each title takes two segments numbered in five digits: 49,999 titles end at 99998, while
  // 50,000 would need 100000. The expected text is about the count, so no complaint about a single
  // blank title may come first. The bank class is called directly with a list, so no file is
  // involved.
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { ClasseDoBanco("104")->cria()->GerarRemessa(cob, linhas); }),
            "Uma remessa CNAB 240 do banco 104 comporta até 49999 títulos; esta tem 50000");
}

}  // namespace
}  // namespace banking
