// blCobrancaArquivos_test.cpp - the collection itself: a remittance that
// fails while being written leaves nothing under its name, and the report.
#include "banking/blCobrancaArquivos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "banking/tests/ArquivoTeste.h"
#include "banking/tests/TituloBase.h"
#include "platform/os/AtomicFile.h"

namespace banking {
namespace {

using platform::Currency;
using platform::EncodeDate;
using teste::MensagemDe;

TEST(Cobranca, FalhaNoMeioDaGravacaoNaoDeixaArquivo) {
  teste::PastaTemporaria pasta;
  TblCobranca cob;
  // Each call adds two titles, hence 500 from 250 calls. The size matters: the file must take
  // several writes for a failure on the second or third to fall in the middle.
  for (int i = 0; i < 250; ++i) teste::PreencheCobranca(cob, "341");  // 500 titles, ~200 KB
  cob.NomeArquivo = pasta.Arquivo("remessa.rem");

  // The first write succeeds and the second fails, so part of the data is already on disk when
  // GerarRemessa has to give up and clean up.
  platform::os::FailNthFileWrite(2);
  const std::string msg = MensagemDe<EBoletoError>([&] { cob.GerarRemessa(); });
  // Zero switches the failure off. It has to happen before GravaArquivo below, so that the test's
  // own file is not caught by it.
  platform::os::FailNthFileWrite(0);
  // Only the start of the message is compared, up to the file name; whatever follows it is left
  // open.
  EXPECT_EQ(msg.rfind("Não foi possível gravar o arquivo remessa: " + cob.NomeArquivo, 0), 0u) << msg;
  EXPECT_EQ(pasta.Arquivos(), 0u);  // neither the file nor its temporary

  // an earlier remittance under the name stays whole
  teste::GravaArquivo(cob.NomeArquivo, "anterior\r\n");
  platform::os::FailNthFileWrite(3);
  EXPECT_THROW(cob.GerarRemessa(), EBoletoError);
  platform::os::FailNthFileWrite(0);
  // Proves that the new content is not written straight into the final name: a failure halfway
  // would otherwise have cut or replaced the earlier text.
  EXPECT_EQ(teste::LeArquivo(cob.NomeArquivo), "anterior\r\n");
  EXPECT_EQ(pasta.Arquivos(), 1u);

  // The same collection is used after two failures, so a failed attempt must not leave it in a
  // state that prevents another one.
  ASSERT_TRUE(cob.GerarRemessa());
  // 500 titles plus header and trailer make 502 records, each of 400 characters plus CR and LF:
  // 502 * 402 = 201804 bytes.
  EXPECT_EQ(teste::LeArquivo(cob.NomeArquivo).size(), 502u * 402u);
}

// ---- report -------------------------------------------------------------------------

TblTitulo tituloDoRelatorio() {
  TblTitulo t = teste::TituloA("341");
  t.TipoOcorrencia = TTipoOcorrencia::toRetornoLiquidado;
  t.Cedente.Endereco.Rua = "Av. Brasil";
  t.Cedente.Endereco.Numero = "500";
  t.Cedente.Endereco.Bairro = "Centro";
  t.Cedente.Endereco.Cidade = "Toledo";
  t.Cedente.Endereco.Estado = "PR";
  t.Cedente.Endereco.CEP = "85900000";
  t.DataOcorrencia = EncodeDate(2025, 3, 12);
  t.DataCredito = EncodeDate(2025, 3, 13);
  t.ValorDespesaCobranca = Currency::FromRaw(25000);
  t.ValorAbatimento = Currency::FromInt(5);
  // Zero stands for no date; the interest amount of 0,41 is still expected in the report.
  t.DataMoraJuros = 0;
  t.ValorOutrosCreditos = Currency::FromInt(1);
  // 1000 raw is 0,10. It gets a line of its own in the report but does not enter the credit sum.
  t.ValorIOF = Currency::FromRaw(1000);
  // The reverse of the IOF: these 3,00 are subtracted from the credit, yet no line of the report
  // shows them.
  t.ValorOutrasDespesas = Currency::FromInt(3);
  return t;
}

TEST(Cobranca, Relatorio) {
  TblCobranca cob;
  cob.NomeArquivo = "/dados/cobranca.ret";
  cob.NumeroArquivo = 7;
  // Dates count whole days and times are fractions of a day, so adding them gives one value,
  // printed as 14/03/2025 10:30:15.
  cob.DataArquivo = EncodeDate(2025, 3, 14) + platform::EncodeTime(10, 30, 15, 0);
  cob.Titulos.Add(tituloDoRelatorio());
  cob.Titulos.GetItem(0)->Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;  // Add keeps the list's own
  // A nearly empty title shows which lines are left out: unset dates and zero amounts vanish,
  // except the document amount, which prints as 0,00.
  TblTitulo vazio;
  vazio.TipoOcorrencia = TTipoOcorrencia::toRetornoLiquidadoEmCartorio;
  // With this type the label becomes "Inscrição" and the number 123 prints as it is, without a CPF
  // or CNPJ mask.
  vazio.Cedente.TipoInscricao = TTipoInscricao::tiOutro;
  vazio.Cedente.Nome = "Outro";
  vazio.Cedente.NumeroCPFCGC = "123";
  vazio.Sacado.Nome = "Sem documento";
  cob.Titulos.Add(vazio);

  const std::vector<std::string> esperado = {
      std::string(80, '='),
      "",
      "Nome do arquivo  : /dados/cobranca.ret",
      "Número do arquivo: 7",
      "Data do arquivo  : 14/03/2025 10:30:15",
      "Layout do arquivo: CNAB400",
      "Tipo de movimento: Retorno",
      "",
      std::string(80, '='),
      "",
      "Tipo ocorrência  : O título foi liquidado",
      "Seu número       : NF123/1",
      "Nosso número     : 12345678-4",
      "Carteira         : 109",
      "Número documento : 123/1",
      "Data documento   : 20/12/2024",
      "Data vencimento  : 10/03/2025",
      "Data ocorrência  : 12/03/2025",
      "Data crédito     : 13/03/2025",
      "Valor documento  : 1.234,50",
      "Despesa cobrança : 2,50",
      "Valor abatimento : 5,00",
      "Desconto até     : 05/03/2025",
      "Vr. desconto/dia : 10,00",
      "Valor mora/juros : 0,41",
      "Outros acréscimos: 1,00",
      "Valor IOF        : 0,10",
      // 1.234,50 − 2,50 − 5,00 − 10,00 + 0,41 + 1,00 − 3,00
      "Valor do crédito : 1.215,41",
      "Protestar em     : 20/03/2025",
      "CEDENTE",
      " Nome / CNPJ     : Agro Indústria Talvo Ltda / 12.345.678/0001-95",
      " Endereço        : Av. Brasil 500  - Centro - Toledo - PR - 85900-000",
      " Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 1234 / 12345-6",
      " Código cedente  : 123456-0",
      "SACADO",
      " Nome / CPF      : José da Silva / 123.456.789-01",
      " Endereço        : Rua das Flores 100 ap 12 - Centro - São Paulo - SP - 01310-100",
      "<INSTRUÇÕES>     :",
      "Juros de 1% ao dia\r\nProtestar em 10 dias\r\n",
      "",
      std::string(80, '-'),
      "",
      "Tipo ocorrência  : Outra ocorrência não identificada",
      "Valor documento  : 0,00",
      "CEDENTE",
      " Nome / Inscrição: Outro / 123",
      "SACADO",
      " Nome / CPF      : Sem documento /    .   .   -  ",  // the mask of an empty CPF
      "",
      std::string(80, '-'),
  };
  const platform::TStringList rel = cob.GerarRelatorio();
  // ASSERT guards the loop, which reads both lists by the same index. Entries are not always
  // single lines: the instructions are one entry with line breaks inside.
  ASSERT_EQ(rel.Count(), esperado.size());
  for (std::size_t i = 0; i < esperado.size(); ++i) EXPECT_EQ(rel[i], esperado[i]) << "linha " << i + 1;
}

TEST(Cobranca, RelatorioCabecalhoEOcorrencias) {
  struct Caso {
    TTipoOcorrencia tipo;
    const char* texto;
  };
  // Mixes types that have a text of their own with two that fall to "Outra ocorrência não
  // identificada", one from a remittance and one from a return.
  constexpr Caso kCasos[] = {
      {TTipoOcorrencia::toRemessaRegistrar, "Registrar o título no banco"},
      {TTipoOcorrencia::toRemessaOutrasOcorrencias, "Outras ocorrências de remessa"},
      {TTipoOcorrencia::toRemessaAlterarNumeroControle, "Outra ocorrência não identificada"},
      {TTipoOcorrencia::toRetornoRecebimentoInstrucaoDispensarJuros,
       "Recebimento de instrucão para dispensar juros"},
      {TTipoOcorrencia::toRetornoDebitoTarifas, "Débito de tarifas"},
      {TTipoOcorrencia::toRetornoOutrasOcorrencias, "Outra ocorrência de retorno"},
      {TTipoOcorrencia::toRetornoAcertoDepositaria, "Outra ocorrência não identificada"},
  };
  for (const Caso& c : kCasos) {
    SCOPED_TRACE(c.texto);
    TblCobranca cob;
    cob.LayoutArquivo = TLayoutArquivo::laOutro;
    cob.TipoMovimento = TTipoMovimento::tmRemessaTeste;
    TblTitulo t;
    t.TipoOcorrencia = c.tipo;
    cob.Titulos.Add(t);
    const platform::TStringList rel = cob.GerarRelatorio();
    // The file date was never set. Unlike a title's empty dates it is still printed, and day zero
    // is 30/12/1899.
    EXPECT_EQ(rel[4], "Data do arquivo  : 30/12/1899");
    EXPECT_EQ(rel[5], "Layout do arquivo: Outro");
    EXPECT_EQ(rel[6], "Tipo de movimento: Remessa - Teste");
    // The heading takes entries 0 to 9, so 10 is the first line of the first title.
    EXPECT_EQ(rel[10], std::string("Tipo ocorrência  : ") + c.texto);
  }

  // a person whose bank has no rule class stops the report
  TblCobranca cob;
  TblTitulo t;
  // The unknown bank is the payer's, not the payee's, which shows that the report looks up the
  // rules for that person's account too.
  t.Sacado.ContaBancaria.Banco.SetCodigo("999");
  cob.Titulos.Add(t);
  EXPECT_EQ(MensagemDe<EBoletoError>([&] { cob.GerarRelatorio(); }),
            "O banco 999 não está disponível");
}

}  // namespace
}  // namespace banking
