// CnabRetorno_test.cpp - return files read into titles, remittances carried
// back as returns, and malformed returns: each names its line and leaves the
// collection's titles as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "banking/BancoBase.h"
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
using O = TTipoOcorrencia;

// Currency's raw value counts hundredths of a cent, hence the factor of 100: reais(123450) is raw
// 12345000, the amount 1234.50. The argument is in cents because that is the unit of the digits in
// the files.
Currency reais(std::int64_t centavos) { return Currency::FromRaw(centavos * 100); }

// Reads the lines as a return file through the collection.
bool leRetorno(TblCobranca& cob, const teste::PastaTemporaria& pasta,
               const std::vector<std::string>& linhas) {
  // The name is set before the read and is still needed after a failed one: the malformed cases
  // build their expected message from it. Writing the file first means a missing file can't be
  // tested through this helper.
  cob.NomeArquivo = pasta.Arquivo("retorno.ret");
  teste::GravaArquivo(cob.NomeArquivo, teste::Texto(linhas));
  return cob.LerRetorno();
}

// ---- fixtures: one return of each layout --------------------------------------------

std::vector<std::string> retorno341() {
  // Field positions count from 1, as in the error messages, and whatever a line does not set stays
  // blank. The amounts are cents without a separator, so "0000000123450" at 153 is 1234.50. The
  // three details differ on purpose: a full one, one with zeros where a date would be, and one
  // nearly blank. The trailer's 5 counts every line, header and trailer included.
  return {
      Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "AGRO INDUSTRIA TALVO LTDA"}, {77, "341"},
                  {80, "BANCO ITAU SA"}, {95, "150370"}, {109, "00077"}}),
      Linha(400, {{1, "1"}, {2, "02"}, {4, "12345678000195"}, {18, "1234"}, {24, "12345"},
                  {29, "6"}, {38, "NF123/1"}, {63, "12345678"}, {83, "109"}, {109, "06"},
                  {153, "0000000123450"}, {174, "01"}, {176, "0000000000250"},
                  {215, "0000000000010"}, {228, "0000000000500"}, {241, "0000000001000"},
                  {267, "0000000000041"}, {280, "   0000000200"}, {296, "120369"},
                  {325, "JOSE DA SILVA"}}),
      // kind 10, no credit: zeros in the credit date, blank amounts
      Linha(400, {{1, "1"}, {2, "01"}, {63, "87654321"}, {109, "02"}, {153, "0000000050000"},
                  {174, "10"}, {296, "000000"}}),
      // blank kind and credit date, unlisted occurrence
      Linha(400, {{1, "1"}, {2, "03"}, {63, "11111111"}, {109, "99"}, {153, "0000000000001"}}),
      Linha(400, {{1, "9"}, {395, "000005"}}),
  };
}

// In this layout a title is spread over two records, T and then U, while the company and account
// stand once, in the file header. The "2" at 143 marks the file as a return. The counts agree with
// the lines: 6 in the batch (its header, four details, its trailer) and 8 in the file. Adding or
// removing a line here shifts the line numbers expected by the malformed cases.
std::vector<std::string> retorno104_240() {
  // Start shared by the detail records: bank, batch and record type 3. Each record adds its own
  // number, segment letter and fields.
  const Campos det = {{1, "104"}, {4, "0001"}, {8, "3"}};
  return {
      Linha(240, {{1, "104"}, {4, "0000"}, {8, "0"}, {18, "2"}, {19, "12345678000195"},
                  {33, "0000000000123456"}, {53, "01234"}, {58, "7"}, {59, "000000012345"},
                  {71, "6"}, {73, "AGRO INDUSTRIA TALVO LTDA"}, {143, "2"}}),
      Linha(240, {{1, "104"}, {4, "0001"}, {8, "1"}, {9, "T01"}, {184, "00000042"},
                  {192, "15032025"}}),
      Linha(240, det + Campos{{9, "00001"}, {14, "T"}, {16, "06"}, {47, "0012345678"},
                              {59, "NF123/1"}, {74, "10032025"}, {82, "000000000123450"},
                              {133, "1"}, {134, "000012345678901"}, {149, "JOSE DA SILVA"},
                              {199, "000000000000250"}, {214, "AB12"}}),
      Linha(240, det + Campos{{9, "00002"}, {14, "U"}, {18, "000000000000041"},
                              {33, "000000000001000"}, {48, "000000000000500"},
                              {63, "000000000000010"}, {108, "   000000000300"},
                              {123, "000000000000200"}, {146, "12032025"}}),
      Linha(240, det + Campos{{9, "00003"}, {14, "Y"}}),  // skipped
      // a T without its U, no credit date
      Linha(240, det + Campos{{9, "00004"}, {14, "T"}, {16, "02"}, {47, "0087654321"},
                              {74, "10042025"}, {82, "000000000050000"}, {133, "2"}}),
      Linha(240, {{1, "104"}, {4, "0001"}, {8, "5"}, {18, "000006"}}),
      Linha(240, {{1, "104"}, {4, "9999"}, {8, "9"}, {18, "000001"}, {24, "000008"}}),
  };
}

// Neither detail fills the occurrence at 109 that the bank 341 layout uses. The three digits at 80
// decide it instead: "021" is expected as a settled title and "099" as a refused one. The credit
// date also sits elsewhere, at 294 rather than 296.
std::vector<std::string> retorno104_400() {
  return {
      Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "AGRO INDUSTRIA TALVO LTDA"}, {77, "104"},
                  {95, "150325"}, {390, "00042"}}),
      Linha(400, {{1, "1"}, {2, "02"}, {4, "12345678000195"}, {18, "1234"}, {22, "00000012345"},
                  {33, "6"}, {38, "NF123/1"}, {63, "0012345678"}, {80, "021"}, {107, "09"},
                  {153, "0000000123450"}, {176, "0000000000250"}, {215, "0000000000010"},
                  {228, "0000000000500"}, {241, "0000000001000"}, {267, "0000000000041"},
                  {280, "0000000000200"}, {294, "120325"}, {325, "JOSE DA SILVA"}}),
      Linha(400, {{1, "1"}, {63, "0087654321"}, {80, "099"}, {153, "0000000050000"}}),
      Linha(400, {{1, "9"}, {395, "000004"}}),
  };
}

// The amounts every fixture gives its first title (the text of other
// credits trimmed first where it has blanks).
void confereValores(const TblTitulo& a) {
  // The seven amounts are all different, so a reader that takes one field for another fails here
  // instead of passing by chance. A fixture that changes one of them for its first title must keep
  // the others in step with this list.
  EXPECT_EQ(a.ValorDocumento, reais(123450));
  EXPECT_EQ(a.ValorDespesaCobranca, reais(250));
  EXPECT_EQ(a.ValorIOF, reais(10));
  EXPECT_EQ(a.ValorAbatimento, reais(500));
  EXPECT_EQ(a.ValorDesconto, reais(1000));
  EXPECT_EQ(a.ValorMoraJuros, reais(41));
  EXPECT_EQ(a.ValorOutrosCreditos, reais(200));
}

// ---- reading --------------------------------------------------------------------------

TEST(Retorno, Cnab400Banco341) {
  teste::PastaTemporaria pasta;
  TblCobranca cob;
  // Starts as a remittance so that the check for tmRetorno below proves the read changed it,
  // rather than finding a value already there.
  cob.TipoMovimento = TTipoMovimento::tmRemessa;
  ASSERT_TRUE(leRetorno(cob, pasta, retorno341()));
  EXPECT_EQ(cob.LayoutArquivo, TLayoutArquivo::laCNAB400);
  EXPECT_EQ(cob.TipoMovimento, TTipoMovimento::tmRetorno);
  EXPECT_EQ(cob.NumeroArquivo, 77);
  EXPECT_EQ(cob.DataArquivo, EncodeDate(1970, 3, 15));  // year 70 is 1970
  ASSERT_EQ(cob.Titulos.Count(), 3);

  const TblTitulo& a = *cob.Titulos.GetItem(0);
  EXPECT_EQ(a.Cedente.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
  EXPECT_EQ(a.Cedente.NumeroCPFCGC, "12345678000195");
  EXPECT_EQ(a.Cedente.Nome, "AGRO INDUSTRIA TALVO LTDA");
  EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "341");
  EXPECT_EQ(a.Cedente.ContaBancaria.CodigoAgencia, "1234");
  EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "12345");
  // The account number doubles as the payee code: both are expected from the "12345" at 24, and
  // the code's digit from the "6" at 29.
  EXPECT_EQ(a.Cedente.CodigoCedente, "12345");
  EXPECT_EQ(a.Cedente.DigitoCodigoCedente, "6");
  // The field is wider than its text. Trimming here lets the check hold whether or not the reader
  // keeps the padding.
  EXPECT_EQ(platform::Trim(a.SeuNumero), "NF123/1");
  EXPECT_EQ(a.NossoNumero, "12345678");
  EXPECT_EQ(a.Carteira, "109");
  EXPECT_EQ(a.TipoOcorrencia, O::toRetornoLiquidado);
  EXPECT_EQ(a.EspecieDocumento, TEspecieDocumento::edDuplicataMercantil);
  confereValores(a);
  EXPECT_EQ(a.DataCredito, EncodeDate(2069, 3, 12));  // year 69 is 2069
  EXPECT_EQ(platform::Trim(a.Sacado.Nome), "JOSE DA SILVA");
  // The detail line gives a payer name but no payer kind, so the kind is expected to be tiOutro
  // rather than a guess from the name.
  EXPECT_EQ(a.Sacado.TipoInscricao, TTipoInscricao::tiOutro);

  const TblTitulo& b = *cob.Titulos.GetItem(1);
  EXPECT_EQ(b.Cedente.TipoInscricao, TTipoInscricao::tiPessoaFisica);
  EXPECT_EQ(b.TipoOcorrencia, O::toRetornoRegistroConfirmado);
  EXPECT_EQ(b.EspecieDocumento, TEspecieDocumento::edOutros);
  EXPECT_EQ(b.ValorDocumento, reais(50000));
  // A blank amount reads as zero and is no error. Blanks inside the digits are one, as the
  // malformed case "000 000123450" shows.
  EXPECT_EQ(b.ValorDespesaCobranca, Currency());
  EXPECT_EQ(b.DataCredito, 0);  // zeros: no credit

  const TblTitulo& c = *cob.Titulos.GetItem(2);
  EXPECT_EQ(c.Cedente.TipoInscricao, TTipoInscricao::tiOutro);
  EXPECT_EQ(c.TipoOcorrencia, O::toRetornoOutrasOcorrencias);
  EXPECT_EQ(c.EspecieDocumento, TEspecieDocumento::edOutros);
  EXPECT_EQ(c.DataCredito, 0);  // blank
}

TEST(Retorno, Cnab240Banco104) {
  teste::PastaTemporaria pasta;
  TblCobranca cob;
  ASSERT_TRUE(leRetorno(cob, pasta, retorno104_240()));
  EXPECT_EQ(cob.LayoutArquivo, TLayoutArquivo::laCNAB240);
  EXPECT_EQ(cob.NumeroArquivo, 42);
  EXPECT_EQ(cob.DataArquivo, EncodeDate(2025, 3, 15));
  // Four detail records make two titles: T and U join into the first, Y adds nothing, and the last
  // T stands alone.
  ASSERT_EQ(cob.Titulos.Count(), 2);

  const TblTitulo& a = *cob.Titulos.GetItem(0);
  // The payee comes from the file header, not from the segments, so the second title is expected
  // to carry the same account. Codes keep their leading zeros, as in "01234", because they are
  // compared as text.
  const TblCedente& ced = a.Cedente;
  EXPECT_EQ(ced.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
  EXPECT_EQ(ced.NumeroCPFCGC, "12345678000195");
  EXPECT_EQ(ced.CodigoCedente, "0000000000123456");
  EXPECT_EQ(ced.Nome, "AGRO INDUSTRIA TALVO LTDA");
  EXPECT_EQ(ced.ContaBancaria.Banco.Codigo(), "104");
  EXPECT_EQ(ced.ContaBancaria.CodigoAgencia, "01234");
  EXPECT_EQ(ced.ContaBancaria.DigitoAgencia, "7");
  EXPECT_EQ(ced.ContaBancaria.NumeroConta, "000000012345");
  EXPECT_EQ(ced.ContaBancaria.DigitoConta, "6");
  // segment T
  EXPECT_EQ(a.TipoOcorrencia, O::toRetornoLiquidado);
  EXPECT_EQ(a.NossoNumero, "0012345678");
  EXPECT_EQ(platform::Trim(a.SeuNumero), "NF123/1");
  EXPECT_EQ(a.DataVencimento, EncodeDate(2025, 3, 10));
  EXPECT_EQ(a.Sacado.TipoInscricao, TTipoInscricao::tiPessoaFisica);
  EXPECT_EQ(a.Sacado.NumeroCPFCGC, "000012345678901");
  EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA");
  EXPECT_EQ(platform::Trim(a.MotivoRejeicaoComando), "AB12");
  confereValores(a);  // T and U
  // Other expenses and other credits are neighbours in segment U, at 108 and 123. The values 300
  // and 200 tell them apart, and the first also has leading blanks to be trimmed.
  EXPECT_EQ(a.ValorOutrasDespesas, reais(300));
  EXPECT_EQ(a.DataCredito, EncodeDate(2025, 3, 12));

  const TblTitulo& b = *cob.Titulos.GetItem(1);
  EXPECT_EQ(b.TipoOcorrencia, O::toRetornoRegistroConfirmado);
  EXPECT_EQ(b.NossoNumero, "0087654321");
  EXPECT_EQ(b.Sacado.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
  EXPECT_EQ(b.ValorDocumento, reais(50000));
  // The credit date travels in segment U, which this title lacks, so it stays 0. What segment T
  // holds, such as the value of 500.00, is still read.
  EXPECT_EQ(b.DataCredito, 0);
  EXPECT_EQ(b.Cedente.ContaBancaria.NumeroConta, "000000012345");
}

TEST(Retorno, Cnab400Banco104) {
  teste::PastaTemporaria pasta;
  TblCobranca cob;
  ASSERT_TRUE(leRetorno(cob, pasta, retorno104_400()));
  EXPECT_EQ(cob.LayoutArquivo, TLayoutArquivo::laCNAB400);
  EXPECT_EQ(cob.NumeroArquivo, 42);
  EXPECT_EQ(cob.DataArquivo, EncodeDate(2025, 3, 15));
  ASSERT_EQ(cob.Titulos.Count(), 2);

  const TblTitulo& a = *cob.Titulos.GetItem(0);
  EXPECT_EQ(a.Cedente.Nome, "AGRO INDUSTRIA TALVO LTDA");
  EXPECT_EQ(a.Cedente.ContaBancaria.Banco.Codigo(), "104");
  EXPECT_EQ(a.Cedente.ContaBancaria.NumeroConta, "00000012345");
  EXPECT_EQ(a.Cedente.ContaBancaria.DigitoConta, "6");
  EXPECT_EQ(a.NossoNumero, "0012345678");
  EXPECT_EQ(a.TipoOcorrencia, O::toRetornoLiquidado);
  // The code at 80 is used twice: it selects the occurrence and is also kept as text, leading zero
  // included, even when the title was settled and not refused.
  EXPECT_EQ(a.MotivoRejeicaoComando, "021");
  EXPECT_EQ(a.Carteira, "09");
  confereValores(a);
  EXPECT_EQ(a.DataCredito, EncodeDate(2025, 3, 12));

  const TblTitulo& b = *cob.Titulos.GetItem(1);
  EXPECT_EQ(b.TipoOcorrencia, O::toRetornoRegistroRecusado);
  EXPECT_EQ(b.MotivoRejeicaoComando, "099");
  EXPECT_EQ(b.DataCredito, 0);
}

// ---- round trips: a remittance answered by the bank -----------------------------------

// Copies characters de..de+n-1 of a remittance line to position para of the return line.
struct Copia {
  std::size_t de, n, para;
};

void copia(std::string& destino, const std::string& origem, const std::vector<Copia>& copias) {
  // Positions count from 1, hence the -1 on both sides. The piece taken and the piece replaced
  // have the same length n, so the line keeps its size. The source must reach de+n-1: a shorter
  // piece would shrink the line and shift the fields after it.
  for (const Copia& c : copias) destino.replace(c.para - 1, c.n, origem.substr(c.de - 1, c.n));
}

std::string respostaDe(const std::string& remessa, std::size_t tamanho,
                       const std::vector<Copia>& copias, const Campos& fixos) {
  std::string linha = Linha(tamanho, fixos);
  // The copies go in after the fixed fields, so a copied range would overwrite a fixed field it
  // overlaps. The maps below keep the two apart, and a new entry must do the same.
  copia(linha, remessa, copias);
  return linha;
}

std::vector<std::string> remessaDe(TblCobranca& cob, const teste::PastaTemporaria& pasta) {
  cob.NomeArquivo = pasta.Arquivo("ida.rem");
  // EXPECT and not ASSERT, since gtest allows fatal assertions only in functions returning void
  // and this one returns the lines.
  EXPECT_TRUE(cob.GerarRemessa());
  platform::TStringList l;
  l.SetText(teste::LeArquivo(cob.NomeArquivo));
  return l.Lines();
}

// Compares what survives the trip in every layout; fields that only one layout carries are checked
// by the tests themselves. comVencimento is true only for CNAB 240, whose segment T is given the
// due date. The 400 character answers built here copy none.
void comparaIdaEVolta(const TblCobranca& ida, const TblCobranca& volta, bool comVencimento) {
  // The counts must match before the loop, which uses one index for both collections.
  ASSERT_EQ(volta.Titulos.Count(), ida.Titulos.Count());
  for (int i = 0; i < ida.Titulos.Count(); ++i) {
    SCOPED_TRACE("título " + std::to_string(i));
    const TblTitulo& e = *ida.Titulos.GetItem(i);
    const TblTitulo& r = *volta.Titulos.GetItem(i);
    // Compared as numbers because a layout may pad with zeros: "0012345678" and "12345678" are the
    // same nosso número.
    EXPECT_EQ(platform::StrToInt(r.NossoNumero), platform::StrToInt(e.NossoNumero));
    // ends_with accepts characters placed before the number within its field, but nothing after it
    // except blanks.
    EXPECT_TRUE(platform::Trim(r.SeuNumero).ends_with(e.SeuNumero)) << r.SeuNumero;
    // The file carries whole cents, so the expected value passes through Cents() too. Any finer
    // fraction in the title that was sent is not expected back.
    EXPECT_EQ(r.ValorDocumento, Currency::FromRaw(e.ValorDocumento.Cents() * 100));
    EXPECT_EQ(r.TipoOcorrencia, O::toRetornoRegistroConfirmado);
    EXPECT_EQ(r.Cedente.ContaBancaria.Banco.Codigo(), e.Cedente.ContaBancaria.Banco.Codigo());
    EXPECT_EQ(r.Cedente.Nome, "AGRO INDUSTRIA TALVO LTDA");
    if (comVencimento) {
      EXPECT_EQ(r.DataVencimento, e.DataVencimento);
    }
  }
}

TEST(IdaEVolta, Cnab400Banco341) {
  teste::PastaTemporaria pasta;
  TblCobranca ida;
  teste::PreencheCobranca(ida, "341");
  // The range of 33 characters at 47 brings the company name and, at 77 to 79, the bank code by
  // which the return is recognised. The file number is fixed by hand and not copied from the
  // remittance.
  const std::vector<std::string> rem = remessaDe(ida, pasta);
  std::vector<std::string> ret = {respostaDe(rem[0], 400, {{47, 33, 47}, {95, 6, 95}},
                                             {{1, "02RETORNO01COBRANCA"}, {109, "00042"}})};
  // Skips the header and the trailer, leaving one detail per title. The map is needed because the
  // two directions place the same data differently: the value goes from 127 in the remittance to
  // 153 in the return, and interest from 161 to 267. The fixed "02" is the occurrence for a
  // confirmed registration, which comparaIdaEVolta expects.
  for (std::size_t i = 1; i + 1 < rem.size(); ++i)
    ret.push_back(respostaDe(rem[i], 400,
                             {{2, 61, 2},        // payee, account and seu número
                              {63, 8, 63},       // nosso número
                              {84, 3, 83},       // wallet
                              {127, 13, 153},    // value
                              {148, 2, 174},     // document kind
                              {193, 13, 215},    // IOF
                              {206, 13, 228},    // abatement
                              {180, 13, 241},    // discount
                              {161, 13, 267},    // interest
                              {235, 30, 325}},   // payer
                             {{1, "1"}, {109, "02"}}));
  // The trailer holds only its record type, so this also shows that a trailer without a record
  // count is accepted.
  ret.push_back(Linha(400, {{1, "9"}}));

  TblCobranca volta;
  ASSERT_TRUE(leRetorno(volta, pasta, ret));
  comparaIdaEVolta(ida, volta, false);
  EXPECT_EQ(volta.DataArquivo, EncodeDate(2025, 3, 14));
  const TblTitulo& a = *volta.Titulos.GetItem(0);
  EXPECT_EQ(a.ValorMoraJuros, reais(41));
  EXPECT_EQ(a.ValorDesconto, reais(1000));
  EXPECT_EQ(a.EspecieDocumento, TEspecieDocumento::edDuplicataMercantil);
  const TblTitulo& b = *volta.Titulos.GetItem(1);
  EXPECT_EQ(b.ValorIOF, reais(150));
  EXPECT_EQ(b.ValorAbatimento, reais(2000));
  EXPECT_EQ(b.EspecieDocumento, TEspecieDocumento::edNotaPromissoria);  // rural shares the code
  // The return has 30 characters for the payer, so the longer name comes back cut at "EXEMPL".
  EXPECT_EQ(platform::Trim(b.Sacado.Nome), "COOPERATIVA AGRICOLA DE EXEMPL");
}

TEST(IdaEVolta, Cnab240Banco104) {
  teste::PastaTemporaria pasta;
  TblCobranca ida;
  teste::PreencheCobranca(ida, "104");
  // Must come before remessaDe, which generates the file in the layout held at that moment.
  ida.LayoutArquivo = TLayoutArquivo::laCNAB240;
  const std::vector<std::string> rem = remessaDe(ida, pasta);
  // Two headers, two records for each of two titles, and two trailers. The fixed indexes 6 and 7
  // below rely on this count.
  ASSERT_EQ(rem.size(), 8u);
  std::vector<std::string> ret = {
      respostaDe(rem[0], 240, {{1, 3, 1}, {18, 85, 18}}, {{4, "0000"}, {8, "0"}, {143, "2"}}),
      respostaDe(rem[1], 240, {{1, 8, 1}, {184, 16, 184}}, {{9, "T01"}})};
  // Steps by pairs, since a title's P record is followed by its Q. With 8 lines, i takes the
  // values 2 and 4 and stops before the trailers.
  for (std::size_t i = 2; i + 2 < rem.size(); i += 2) {
    const std::string& p = rem[i];
    const std::string& q = rem[i + 1];
    std::string t = respostaDe(p, 240,
                               {{1, 13, 1},      // bank, batch, type, number
                                {48, 10, 47},    // nosso número
                                {63, 11, 59},    // seu número
                                {78, 8, 74},     // due date
                                {86, 15, 82}},   // value
                               {{14, "T"}, {16, "02"}});
    // The payer is in Q while the rest of T comes from P, so this second copy completes the line.
    // The 56 characters are the kind (1), the document (15) and the name (40), landing at 133, 134
    // and 149.
    copia(t, q, {{18, 56, 133}});  // payer kind, document and name
    ret.push_back(t);
    // U is built from P as well, with the record number T already has; the read is expected to
    // join them all the same. The order changes on the way: P has IOF before abatement, U has it
    // after.
    ret.push_back(respostaDe(p, 240,
                             {{1, 13, 1}, {127, 15, 18},   // interest
                              {151, 15, 33},               // discount
                              {181, 15, 48},               // abatement
                              {166, 15, 63}},              // IOF
                             {{14, "U"}}));
  }
  ret.push_back(rem[6]);
  ret.push_back(rem[7]);

  TblCobranca volta;
  ASSERT_TRUE(leRetorno(volta, pasta, ret));
  comparaIdaEVolta(ida, volta, true);
  EXPECT_EQ(volta.NumeroArquivo, 42);
  EXPECT_EQ(volta.DataArquivo, EncodeDate(2025, 3, 14));
  const TblTitulo& a = *volta.Titulos.GetItem(0);
  EXPECT_EQ(a.Sacado.TipoInscricao, TTipoInscricao::tiPessoaFisica);
  EXPECT_EQ(a.Sacado.Nome, "JOSE DA SILVA");
  EXPECT_EQ(a.ValorMoraJuros, reais(41));
  EXPECT_EQ(a.ValorDesconto, reais(1000));
  const TblTitulo& b = *volta.Titulos.GetItem(1);
  EXPECT_EQ(b.Sacado.TipoInscricao, TTipoInscricao::tiOutro);  // "9"
  EXPECT_EQ(b.ValorIOF, reais(150));
  EXPECT_EQ(b.ValorAbatimento, reais(2000));
}

TEST(IdaEVolta, Cnab400Banco104) {
  teste::PastaTemporaria pasta;
  TblCobranca ida;
  teste::PreencheCobranca(ida, "104");
  const std::vector<std::string> rem = remessaDe(ida, pasta);
  // Unlike the bank 341 trip, the file number is copied, from 390 to 394, so the 42 checked below
  // comes from the remittance itself.
  std::vector<std::string> ret = {respostaDe(rem[0], 400, {{47, 33, 47}, {95, 6, 95}, {390, 5, 390}},
                                             {{1, "02RETORNO01COBRANCA"}})};
  for (std::size_t i = 1; i + 1 < rem.size(); ++i)
    ret.push_back(respostaDe(rem[i], 400,
                             {{2, 71, 2},       // payee, account, seu número, nosso número
                              {107, 2, 107},    // wallet
                              {127, 13, 153},   // value
                              {235, 30, 325}},  // payer
                             {{1, "1"}, {80, "001"}}));
  // The remittance's own trailer serves as the return's, since the line needs no change to be
  // read.
  ret.push_back(rem.back());

  TblCobranca volta;
  ASSERT_TRUE(leRetorno(volta, pasta, ret));
  comparaIdaEVolta(ida, volta, false);
  EXPECT_EQ(volta.NumeroArquivo, 42);
  EXPECT_EQ(volta.Titulos.GetItem(0)->Carteira, "09");
}

// ---- malformed returns ----------------------------------------------------------------

// A collection holding one title of its own, to see that a failed read keeps it.
void comTituloAnterior(TblCobranca& cob) {
  // The values set here differ from what the fixtures would bring (number 5 against 77 or 42, the
  // year 2020, a remittance), so a partial update after a failed read would show.
  cob.Titulos.Add(teste::TituloA("341"));
  cob.NumeroArquivo = 5;
  cob.DataArquivo = EncodeDate(2020, 1, 1);
  cob.TipoMovimento = TTipoMovimento::tmRemessa;
}

void poe(std::string& linha, std::size_t de, std::string_view valor) {
  // Overwrites in place and never lengthens the line. If the value would run past the end, the
  // assertion fails and returns before anything is written.
  ASSERT_LE(de - 1 + valor.size(), linha.size());
  std::copy(valor.begin(), valor.end(), linha.begin() + static_cast<std::ptrdiff_t>(de - 1));
}

TEST(Retorno, MalformadosNomeiamALinhaENaoTocamOsTitulos) {
  using Altera = std::function<void(std::vector<std::string>&)>;
  struct Caso {
    const char* nome;
    // A function and not a finished list, so each case alters its own fresh copy.
    std::vector<std::string> (*base)();
    Altera altera;
    const char* mensagem;  ///< after the file name, when it starts with " "
    // The layout is the one property a failed read does change: it follows the length of the first
    // line, and is laOutro when that is neither 240 nor 400.
    TLayoutArquivo layout;
  };
  const auto L400 = TLayoutArquivo::laCNAB400, L240 = TLayoutArquivo::laCNAB240;
  const Caso kCasos[] = {
      // CNAB 400
      {"detalhe curto", retorno341, [](auto& l) { l[1].pop_back(); },
       "Linha 2: o registro tem 399 caracteres; os registros deste arquivo têm 400", L400},
      {"tipo de registro desconhecido", retorno341, [](auto& l) { l[2][0] = '7'; },
       "Linha 3: registro de tipo \"7\" inesperado aqui", L400},
      {"valor com letra", retorno341, [](auto& l) { poe(l[1], 153, "00000001234A0"); },
       "Linha 2, posições 153 a 165: \"00000001234A0\" não é um valor válido", L400},
      {"data impossível", retorno341, [](auto& l) { poe(l[1], 296, "320125"); },
       "Linha 2, posições 296 a 301: \"320125\" não é uma data válida", L400},
      {"data pela metade", retorno341, [](auto& l) { poe(l[1], 296, "12  25"); },
       "Linha 2, posições 296 a 301: \"12  25\" não é uma data válida", L400},
      {"número do arquivo com letra", retorno341, [](auto& l) { poe(l[0], 109, "12X45"); },
       "Linha 1, posições 109 a 113: \"12X45\" não é um número válido", L400},
      {"espécie com letra", retorno341, [](auto& l) { poe(l[3], 174, "D1"); },
       "Linha 4, posições 174 a 175: \"D1\" não é um número válido", L400},
      {"arquivo cortado antes do trailer", retorno341, [](auto& l) { l.pop_back(); },
       "Linha 4: esperado o trailer do arquivo (registro de tipo \"9\"); o arquivo pode estar "
       "incompleto", L400},
      {"outro header", retorno341, [](auto& l) { poe(l[0], 1, "02REMESSA"); },
       " não é um arquivo de retorno de cobrança com layout CNAB400", L400},
      {"banco sem arquivos", retorno341, [](auto& l) { poe(l[0], 77, "001"); },
       "Processamento de arquivo retorno não está disponível para o banco 001 - Banco do Brasil SA",
       L400},
      {"banco sem classe", retorno341, [](auto& l) { poe(l[0], 77, "999"); },
       "Processamento de arquivos remessa / retorno para o banco 999 não está disponível", L400},
      {"104: detalhe com valor em branco no meio", retorno104_400,
       [](auto& l) { poe(l[1], 153, "000 000123450"); },
       "Linha 2, posições 153 a 165: \"000 000123450\" não é um valor válido", L400},
      // CNAB 240
      {"primeira linha sem o \"2\" de retorno", retorno104_240,
       [](auto& l) { poe(l[0], 143, "1"); poe(l[0], 1, "999"); },
       " não é um arquivo de retorno de cobrança com layout CNAB240", L240},
      {"header de arquivo com outro tipo", retorno104_240, [](auto& l) { poe(l[0], 8, "1"); },
       "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240",
       L240},
      {"lote que não é de cobrança", retorno104_240, [](auto& l) { poe(l[1], 9, "C30"); },
       "Este não é um lote de retorno de cobrança", L240},
      {"segmento U sem T", retorno104_240, [](auto& l) { l.erase(l.begin() + 2); },
       "Linha 3: segmento U sem o segmento T do título", L240},
      {"registro de outro tipo entre os detalhes", retorno104_240, [](auto& l) { poe(l[4], 8, "4"); },
       "Linha 5: registro de tipo \"4\" inesperado aqui", L240},
      {"sem o trailer do lote", retorno104_240, [](auto& l) { l.erase(l.end() - 2); },
       "Linha 6: esperado o trailer do lote (registro de tipo \"5\"); o arquivo pode estar "
       "incompleto", L240},
      {"vencimento impossível", retorno104_240, [](auto& l) { poe(l[2], 74, "31022025"); },
       "Linha 3, posições 74 a 81: \"31022025\" não é uma data válida", L240},
      {"segmento de 241 caracteres", retorno104_240, [](auto& l) { l[3] += " "; },
       "Linha 4: o registro tem 241 caracteres; os registros deste arquivo têm 240", L240},
      // neither
      {"primeira linha de 399", retorno341, [](auto& l) { l[0].pop_back(); },
       " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400",
       TLayoutArquivo::laOutro},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.nome);
    teste::PastaTemporaria pasta;
    TblCobranca cob;
    comTituloAnterior(cob);
    std::vector<std::string> linhas = c.base();
    c.altera(linhas);
    const std::string msg = MensagemDe<EBoletoError>([&] { leRetorno(cob, pasta, linhas); });
    // A leading space marks a message that begins with the file name, which is known only at run
    // time because the folder is temporary.
    EXPECT_EQ(msg, c.mensagem[0] == ' ' ? cob.NomeArquivo + c.mensagem : std::string(c.mensagem));
    EXPECT_EQ(cob.LayoutArquivo, c.layout);
    ASSERT_EQ(cob.Titulos.Count(), 1);
    EXPECT_EQ(cob.Titulos.GetItem(0)->NossoNumero, "12345678");
    EXPECT_EQ(cob.NumeroArquivo, 5);
    EXPECT_EQ(cob.DataArquivo, EncodeDate(2020, 1, 1));
    EXPECT_EQ(cob.TipoMovimento, TTipoMovimento::tmRemessa);
  }
}

TEST(Retorno, SemRetornoOuSemArquivo) {
  teste::PastaTemporaria pasta;
  TblCobranca cob;
  comTituloAnterior(cob);
  // two lines: nothing read
  std::vector<std::string> l = retorno341();
  // Keeps the header and one detail. The result is false and not an error about the missing
  // trailer, unlike the four line case above, so this check comes first.
  l.resize(2);
  EXPECT_FALSE(leRetorno(cob, pasta, l));
  EXPECT_EQ(cob.Titulos.Count(), 1);
  // a bank that declines
  l = retorno341();
  // Bank 237 answers false, while banks 001 and 999 in the malformed cases raise an error. Callers
  // have to handle both outcomes.
  poe(l[0], 77, "237");
  EXPECT_FALSE(leRetorno(cob, pasta, l));
  // empty lines after the trailer are no records
  l = retorno341();
  l.push_back("");
  l.push_back("");
  EXPECT_TRUE(leRetorno(cob, pasta, l));
  // Three and not four: a successful read replaces the title that was there, which the two reads
  // before had left alone.
  EXPECT_EQ(cob.Titulos.Count(), 3);

  // Calls LerRetorno directly, because leRetorno would create the file first.
  cob.NomeArquivo = pasta.Arquivo("nao_existe.ret");
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { cob.LerRetorno(); }),
            "O arquivo " + cob.NomeArquivo + " não foi localizado");
}

// The bank readers called by themselves check the bank and the length.
TEST(Retorno, LeitoresDosBancos) {
  TblCobranca cob;
  // No file is opened here: the lines are handed over in a list and the name serves only for the
  // message.
  cob.NomeArquivo = "r.ret";
  platform::TStringList l;
  for (const std::string& s : retorno341()) l.Add(s);
  // Comes before the first ClasseDoBanco, as these readers are fetched by bank code and not
  // reached through the collection.
  RegistraClassesBanco();
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { ClasseDoBanco("653")->cria()->LerRetorno(cob, l); }),
            "Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter");
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { ClasseDoBanco("104")->cria()->LerRetorno(cob, l); }),
            "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal");
  // An empty list has its own message, so it must be caught before the first line is examined.
  platform::TStringList vazio;
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { ClasseDoBanco("341")->cria()->LerRetorno(cob, vazio); }),
            "O retorno está vazio. Não há dados para processar");
  l.Clear();
  l.Add(std::string(300, '0'));
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { ClasseDoBanco("104")->cria()->LerRetorno(cob, l); }),
            "Tamanho de registro inválido: 300");
  EXPECT_EQ(cob.LayoutArquivo, TLayoutArquivo::laOutro);
  l.Clear();
  // The length is valid but there is no header to recognise, so the error is about the kind of
  // file and not about the record size.
  l.Add(std::string(400, ' '));
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { ClasseDoBanco("341")->cria()->LerRetorno(cob, l); }),
            "r.ret não é um arquivo de retorno de cobrança");
  EXPECT_EQ(cob.Titulos.Count(), 0);
}

}  // namespace
}  // namespace banking
