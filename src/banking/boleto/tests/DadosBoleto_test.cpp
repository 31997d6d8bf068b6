// The fill of a receivable's boleto over the selection's cases.

#include "banking/boleto/DadosBoleto.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "banking/boleto/tests/LinhaTeste.h"

namespace banking {
namespace {

using platform::Variant;
using platform::db::TRxMemoryData;
using teste::linha;
using teste::Valores;

// Builds one in-memory receivable row, runs PreencheBoletoTitulo over it and compares the
// TblTitulo and EstadoBoletoTitulo that come out. base() gives the common values, a case passes
// only the columns it changes, and Preparo owns the side datasets that the context points at. The
// order matters: build a Preparo, adjust its context, call preenche once, then read t and estado.
// Cases that fill a title build a new Preparo each, so nothing filled by one reaches the next.
// FormataDocumentoAvalista and SubstituiVariaveisObservacao are also called directly.
platform::TDateTime dia(int a, int m, int d) { return platform::EncodeDate(a, m, d); }

Variant nulo() { return Variant::Null(); }

// Shared by the tests through a const reference, so a case varies it through the overrides given
// to linha. A value changed here moves expected results in several tests: VALOR 1000 and MULTA
// 0.1, for example, are behind the "R$1,00 diários" line of the instructions table.
const Valores& base() {
  // Some values are longer than what the title keeps, so the cuts show in the results: CEP
  // "858000001" ends as "85800000" and UF "PRX" as "PR". BANCO_CORRESPONDENTE is an empty text
  // while CARTEIRA_IMPRESSAO is null, and the cases override both.
  static const Valores b = {
      {"SEQUENCIAL_TITULO_RECEBER", 10},
      {"LINHA_DIGITAVEL_RECIB_PAGADOR", 0},
      {"LOCAL_PAGAMENTO", "PAGAVEL EM QUALQUER BANCO"},
      {"CIDADE", "CASCAVEL"},
      {"DATA_VENCIMENTO", Variant::FromDate(dia(2026, 3, 10))},
      {"DATA_EMISSAO", Variant::FromDate(dia(2026, 2, 10))},
      {"VENCIMENTO_JULIANO", "0696"},
      {"PARCELA", "001"},
      {"TIPO_IDENTIFICADOR_BOLETO", 4},
      {"COBRANCA_REGISTRADA", 1},
      {"CODIGO_BANCO", 237},
      {"NOME_CEDENTE", "AGRO CONTA"},
      {"NOME_BENEFICIARIO", "BENEFICIARIO 604"},
      {"IMPRIME_ENDERECO_CEDENTE", 0},
      {"ENDERECO_CEDENTE", "RUA A, 1 CENTRO"},
      {"COMPLEMENTO_CEDENTE", "85800000 CASCAVEL PR"},
      {"IDENTIFICACAO_EMPRESA_COBRANCA", "0001CS12345678"},
      {"CODIGO_EMPRESA_BANCO", "EMP99"},
      {"CODIGO_CEDENTE", "1234567"},
      {"DIGITO_CEDENTE", "8"},
      {"CODIGO_CEDENTE_DAYCOVAL", "4321"},
      {"DIGITO_CEDENTE_DAYCOVAL", "5"},
      {"OPERACAO_DAYCOVAL", "OP7"},
      {"CODIGO_CONVENIO_PAGAMENTO", "CONV246"},
      {"CONTA_CORRENTE_DEFAULT", "55555"},
      {"DIGITO_CONTA_CORRENTE_DEFAULT", "1"},
      {"TIPO_CONTA", "1"},
      {"BANCO_CORRESPONDENTE", Variant(std::string())},
      {"USO_BANCO_COBRANCA", "X"},
      {"IMPRIME_DIGITO_VERIFICADOR", 1},
      {"CIP", "000"},
      {"NOSSO_NUMERO_REGRA_PADRAO", 0},
      {"BOLETO_RESPONSABILIDADE", "C"},
      {"ACEITE_COBRANCA", "S"},
      {"NUMERO_TITULO", "NF12/1"},
      {"CARTEIRA", "09"},
      {"CARTEIRA_IMPRESSAO", nulo()},
      {"TIPO_COBRANCA_CARTEIRA", 0},
      {"VALOR", 1000.0},
      {"VALOR_DESCONTO", 20.0},
      {"DATA_DESCONTO", Variant::FromDate(dia(2026, 3, 1))},
      {"MORA_DIARIA", 2.0},
      {"MULTA", 0.1},
      {"ESPECIE_BOLETO", " DM "},
      {"EMPRESA_LOCAL", 1},
      {"CODIGO_CLIENTE_REPRESENTANTE", "77/5"},
      {"NOTA_SAIDA", 1234.0},
      {"NOME_CLIENTE", "CLIENTE UM"},
      {"TIPO_INSCRICAO", "J"},
      {"CNPJ_CLIENTE", "12345678000195"},
      {"ENDERECO", "RUA B 2"},
      {"CEP", "858000001"},
      {"BAIRRO", "CENTRO"},
      {"UF", "PRX"},
      {"DESCONTO_ABATIMENTO", 15.0},
      {"IMPRIME_SACADOR_AVALISTA", 0},
      {"SACADOR_AVALISTA", "AVALISTA"},
      {"SACADOR_AVALISTA_CNPJ", "12.345.678/0001-95"},
      {"VALOR_MULTA", 12.5},
      {"DIAS_PROTESTO", 5.0},
      {"PERCENTUAL_MORA_DIARIA", 0.2},
      {"DESCONTO", 2.0},
      {"DATA_PROTESTO", nulo()},
  };
  return b;
}

// Owns the datasets through unique_ptr while the context holds plain pointers to them. A test that
// swaps a dataset must therefore set the matching pointer in c again before it calls preenche.
struct Preparo {
  // The first six values come back joined by bars in V_DadosAgenciaBoleto, as
  // "1234|5|0001||777|9". The empty correspondent digit keeps its place between two bars, and
  // POSTO_AGENCIA goes to a field of its own.
  std::unique_ptr<TRxMemoryData> agencia = linha({{"CODIGO_AGENCIA_DEFAULT", "1234"},
                                                  {"DIGITO_AGENCIA_DEFAULT", "5"},
                                                  {"CODIGO_AGENCIA_CORRESPONDENTE", "0001"},
                                                  {"DIGITO_AGENCIA_CORRESPONDENTE", ""},
                                                  {"NUMERO_CONTA_CORRESPONDENTE", "777"},
                                                  {"DIGITO_CONTA_CORRESPONDENTE", "9"},
                                                  {"POSTO_AGENCIA", "02"}});
  std::unique_ptr<TRxMemoryData> cedente = linha({{"CEDENTE", "EMPRESA DEMO"},
                                                  {"CGC", "11.222.333/0001-81"},
                                                  {"ENDERECO", "AV CEDENTE"},
                                                  {"CEP", "8580000099"},
                                                  {"BAIRRO", "B"},
                                                  {"CIDADE", "C"},
                                                  {"UF", "PRR"}});
  // With 1 the row's DESCONTO_ABATIMENTO of 15 reaches the title; ValoresPorMetodoEOpcao puts 0
  // here and expects zero.
  std::unique_ptr<TRxMemoryData> parametros = linha({{"DESCONTO_ABATIMENTO_BOLETO", 1}});
  std::unique_ptr<TRxMemoryData> financeiro = linha({{"IMPRIME_COMPROVANTE_ENTREGA", 1}});
  std::unique_ptr<TRxMemoryData> observacao;
  ContextoBoletoTitulo c;
  // Filled by the same call as t, and read afterwards for the branch data, the raw observation and
  // the flags of the markers found.
  EstadoBoletoTitulo estado;
  TblTitulo t;

  // An empty obs becomes a null column, which is the "no observation" case. The dataset is built
  // here and not in a member initialiser because it depends on the argument.
  explicit Preparo(const std::string& obs = "") {
    observacao = linha({{"OBSERVACAO_BOLETO", obs.empty() ? nulo() : Variant(obs)},
                        {"GERAR_OBS_PADRAO_VARIAVEIS", 0}});
    c.AgenciaBoleto = agencia.get();
    c.DadosCedente = cedente.get();
    c.Parametros = parametros.get();
    c.ParametrosFinanceiro = financeiro.get();
    c.ObservacaoBanco = observacao.get();
    c.NumeroBoletoTitulo = "00000000042";
  }
  // The row lives only for the length of this call, so tests read the results from t and estado.
  // The reference returned is to the member t and is valid as long as the Preparo is.
  TblTitulo& preenche(const Valores& over = {}) {
    auto l = linha(base(), over);
    PreencheBoletoTitulo(t, *l, c, estado);
    return t;
  }
};

// Copies the instruction lines into a vector so that one comparison checks their text, number and
// order together.
std::vector<std::string> linhas(const TblTitulo& t) {
  std::vector<std::string> r;
  for (std::size_t i = 0; i < t.Instrucoes.Count(); ++i) r.push_back(t.Instrucoes[i]);
  return r;
}

TEST(PreencheBoletoTitulo, PassosComuns) {
  Preparo p;
  auto& t = p.preenche();
  EXPECT_EQ(t.LocalPagamento, "PAGAVEL EM QUALQUER BANCO");
  EXPECT_EQ(t.DataVencimento, dia(2026, 3, 10));
  EXPECT_EQ(t.DataJuliana, "0696");
  EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "237");
  EXPECT_EQ(t.Cedente.Nome, "AGRO CONTA");
  EXPECT_EQ(t.Cedente.CodigoConvenio, "EMP99");
  EXPECT_EQ(t.Cedente.ContaBancaria.BoletoResponsabilidade, "C");
  EXPECT_EQ(t.AceiteDocumento, TAceiteDocumento::adSim);
  // Six fields joined by bars, with the posto left out.
  EXPECT_EQ(p.estado.V_DadosAgenciaBoleto, "1234|5|0001||777|9");
  EXPECT_EQ(p.estado.V_PostoAgencia, "02");
  EXPECT_EQ(t.Cedente.ContaBancaria.PostoAgencia, "02");
  // The slash of "NF12/1" becomes a hyphen.
  EXPECT_EQ(t.NumeroDocumento, "NF12-1");
  // This number comes from the context's NumeroBoletoTitulo, not from a column of the row.
  EXPECT_EQ(t.NossoNumero, "00000000042");
  EXPECT_EQ(t.Carteira, "09");
  EXPECT_EQ(t.ValorDocumento, platform::Currency::FromInt(1000));
  EXPECT_EQ(t.ValorDesconto, platform::Currency::FromInt(20));
  EXPECT_EQ(t.DataDesconto, dia(2026, 3, 1));
  EXPECT_EQ(t.ValorMoraJuros, platform::Currency::FromInt(2));
  // The blanks around " DM " do not stop the species from being recognised.
  EXPECT_EQ(t.EspecieDocumento, TEspecieDocumento::edDuplicataMercantil);
  EXPECT_EQ(t.Sacado.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
  // A company's 14 digits get a leading zero to make fifteen. The "F" case further down keeps its
  // text as it came.
  EXPECT_EQ(t.Sacado.NumeroCPFCGC, "012345678000195");
  EXPECT_EQ(t.Sacado.Endereco.CEP, "85800000");
  EXPECT_EQ(t.Sacado.Endereco.Estado, "PR");
  EXPECT_EQ(t.DescontoAbatimento, platform::Currency::FromInt(15));
  // The row names a guarantor, but IMPRIME_SACADOR_AVALISTA is 0 and there is no correspondent
  // bank, so the name stays out.
  EXPECT_TRUE(t.SacadoAvalista.Nome.empty());
  EXPECT_EQ(t.ImprimeComprovanteEntrega, TImprimeComprovanteEntrega::aSim);
  EXPECT_TRUE(linhas(t).empty());
}

// Banks 741 and 107 come out under code 237, and bank 33 is written with three digits as "033".
// The other codes in the table are kept as given.
TEST(PreencheBoletoTitulo, BancoCarteiraECodigoCedente) {
  struct Caso {
    Valores over;
    std::string metodo, codigoBanco, carteira, cedente, convenio;
    bool sete;
  };
  // Bank 741 gives portfolio 19 even when CARTEIRA_IMPRESSAO is "06", while bank 237 takes the
  // "06". For bank 399 the result is CSB when registered and CNR when not; the printing portfolio
  // "X" wins in the row that has TIPO_COBRANCA_CARTEIRA 1.
  const std::vector<Caso> casos = {
      {{{"CODIGO_BANCO", 741}}, "", "237", "19", "001234567", "EMP99", false},
      {{{"CODIGO_BANCO", 741}, {"CARTEIRA_IMPRESSAO", "06"}}, "", "237", "19", "001234567", "EMP99", false},
      {{{"CODIGO_BANCO", 107}}, "", "237", "09", "001234567", "EMP99", false},
      {{{"CODIGO_BANCO", 33}}, "", "033", "09", "1234567", "EMP99", false},
      {{{"CODIGO_BANCO", 33}, {"CODIGO_CEDENTE", "12345678"}}, "", "033", "09", "012345678", "EMP99", false},
      {{{"CODIGO_BANCO", 707}}, "", "707", "09", "000004321", "OP7", false},
      {{{"CODIGO_BANCO", 224}}, "", "224", "09", "001234567", "OP7", false},
      {{{"CODIGO_BANCO", 246}}, "", "246", "09", "001234567", "CONV246", false},
      {{{"CODIGO_BANCO", 104}}, "", "104", "09", "001234567", "EMP99", true},
      {{{"CODIGO_BANCO", 453}}, "", "453", "CS-46", "001234567", "EMP99", false},
      {{{"CODIGO_BANCO", 422}}, "METODO_H", "422", "02", "001234567", "EMP99", false},
      {{{"CODIGO_BANCO", 399}}, "", "399", "CSB", "001234567", "EMP99", false},
      {{{"CODIGO_BANCO", 399}, {"COBRANCA_REGISTRADA", 0}}, "", "399", "CNR", "001234567", "EMP99", false},
      {{{"CODIGO_BANCO", 399}, {"CARTEIRA_IMPRESSAO", "X"}, {"COBRANCA_REGISTRADA", 0}},
       "", "399", "CNR", "001234567", "EMP99", false},
      {{{"CODIGO_BANCO", 399}, {"CARTEIRA_IMPRESSAO", "X"}, {"TIPO_COBRANCA_CARTEIRA", 1}},
       "", "399", "X", "001234567", "EMP99", false},
      {{{"CARTEIRA_IMPRESSAO", "06"}}, "", "237", "06", "001234567", "EMP99", false},
  };
  for (const auto& k : casos) {
    Preparo p;
    // Set before preenche, because the fill reads the method from the context: with METODO_H, bank
    // 422 gives portfolio "02".
    p.c.MetodoFaturamento = k.metodo;
    auto& t = p.preenche(k.over);
    SCOPED_TRACE(k.codigoBanco + " " + k.cedente);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), k.codigoBanco);
    EXPECT_EQ(t.Carteira, k.carteira);
    // The code is filled with zeros to nine digits, so "1234567" becomes "001234567". Bank 33
    // keeps a seven-digit code as it is but takes eight digits to nine, and bank 707 starts from
    // the "4321" of CODIGO_CEDENTE_DAYCOVAL.
    EXPECT_EQ(t.Cedente.CodigoCedente, k.cedente);
    // Banks 707 and 224 take OPERACAO_DAYCOVAL and bank 246 takes CODIGO_CONVENIO_PAGAMENTO; the
    // remaining cases keep CODIGO_EMPRESA_BANCO.
    EXPECT_EQ(t.Cedente.CodigoConvenio, k.convenio);
    EXPECT_EQ(t.Cedente.Cedente7posicoes, k.sete);
  }
}

TEST(PreencheBoletoTitulo, CodigoCedenteNaoNumericoInterrompe) {
  Preparo p;
  // A letter in the code stops the whole fill with a conversion error; the code is not cut or
  // passed on as text.
  EXPECT_THROW(p.preenche({{"CODIGO_CEDENTE", "12A"}}), platform::EConvertError);
}

TEST(PreencheBoletoTitulo, DadosDoBancoEDoCorrespondente) {
  {
    Preparo p;
    // The base row holds these digits twice, after the "CS" of IDENTIFICACAO_EMPRESA_COBRANCA and
    // in CODIGO_CEDENTE with DIGITO_CEDENTE. Keep both in step when base() changes.
    auto& t = p.preenche({{"CODIGO_BANCO", 453}});
    EXPECT_EQ(t.Cedente.ContaBancaria.TipoContrato, "CS");
    EXPECT_EQ(t.Cedente.ContaBancaria.NumeroContrato, "1234567");
    EXPECT_EQ(t.Cedente.ContaBancaria.DigitoContrato, "8");
  }
  {
    Preparo p;
    // Two fallbacks at once: a null place of payment gives way to CIDADE, and an empty
    // NOME_CEDENTE to the name in the DadosCedente dataset.
    auto& t = p.preenche({{"BANCO_CORRESPONDENTE", "320"}, {"LOCAL_PAGAMENTO", nulo()}, {"NOME_CEDENTE", ""}});
    EXPECT_EQ(t.LocalPagamento, "CASCAVEL");
    EXPECT_EQ(t.Cedente.Nome, "EMPRESA DEMO");
    EXPECT_EQ(t.Cedente.RazaoSocial, "EMPRESA DEMO");
    // The punctuation of "11.222.333/0001-81" is dropped and a zero goes in front, which makes
    // fifteen digits.
    EXPECT_EQ(t.Cedente.NumeroCPFCGC, "011222333000181");
    EXPECT_EQ(t.Cedente.Endereco.CEP, "85800000");
    EXPECT_EQ(t.Cedente.Endereco.Estado, "PR");
    EXPECT_EQ(t.SacadoAvalista.Nome, "AVALISTA");  // a correspondent prints the guarantor
  }
  {
    Preparo p;
    // The same null place of payment gives a fixed sentence for bank 341 instead of the city.
    auto& t = p.preenche({{"CODIGO_BANCO", 341}, {"LOCAL_PAGAMENTO", nulo()}});
    EXPECT_EQ(t.LocalPagamento, "APÓS O VENCIMENTO PAGUE SOMENTE NO ITAÚ");
  }
  {
    Preparo p;
    auto& t = p.preenche({{"CODIGO_BANCO", 399}, {"COBRANCA_REGISTRADA", 0}, {"IMPRIME_ENDERECO_CEDENTE", 1}});
    EXPECT_EQ(t.Cedente.EnderecoCedente, "RUA A, 1 CENTRO");
    EXPECT_EQ(t.Cedente.Endereco.Rua, "RUA A, 1 CENTRO");
    EXPECT_EQ(t.Cedente.Endereco.Complemento, "85800000 CASCAVEL PR");
  }
  {
    Preparo p;
    // Bank 604 prints NOME_BENEFICIARIO although NOME_CEDENTE is filled, and a null responsibility
    // becomes "B" here.
    auto& t = p.preenche({{"CODIGO_BANCO", 604}, {"BOLETO_RESPONSABILIDADE", nulo()}});
    EXPECT_EQ(t.Cedente.Nome, "BENEFICIARIO 604");
    EXPECT_EQ(t.Cedente.ContaBancaria.BoletoResponsabilidade, "B");
  }
}

// METODO_B places its lines among blank ones of two spaces. An observation moves in ahead of the
// protest line, with its own markers already replaced, and a row with EMPRESA_LOCAL 2 gets no
// lines.
TEST(PreencheBoletoTitulo, InstrucoesPorMetodo) {
  const std::string obs = "OBS <valor multa>";
  struct Caso {
    std::string metodo, observacao;
    int opcao;
    Valores over;
    std::vector<std::string> esperado;
    TEspecieDocumento especie;
  };
  const std::string p05 = "PROTESTAR APOS 05 DIAS CORRIDOS DO VENCIMENTO";
  // The limit is inclusive: a VALOR of 300.00 gives 20 days and 300.01 gives 5.
  const std::string p20 = "PROTESTAR APOS 20 DIAS CORRIDOS DO VENCIMENTO";
  const std::string cnpj = "C.N.P.J./CEDENTE - 11.222.333/0001-81";
  // NOTA_SAIDA is the number 1234.0 in the row and must print without decimals.
  const std::string nf = "(77/5) (NF: 1234)";
  const std::string ordem = "***Ordem de pagamento nao quita o boleto***";
  const std::string bbm = "Crédito empenhado ao banco BBM o pagamento somente pode ser feito por este boleto.";
  const auto dm = TEspecieDocumento::edDuplicataMercantil;
  const auto fat = TEspecieDocumento::edFatura;
  // Under METODO_E an observation or a correspondent bank removes the fixed lines and keeps the
  // row's species, while bank 1 has no lines but still becomes an invoice. OpcaoValor 2 drops the
  // late-charge line and adds two closing ones. METODO_H writes its lines for bank 107 and none
  // for bank 237.
  const std::vector<Caso> casos = {
      {"METODO_B", "", 0, {{"VALOR", 300.0}}, {"  ", p20, "  ", cnpj, "  ", "  ", "  ", nf}, dm},
      {"METODO_B", "", 0, {{"VALOR", 300.01}}, {"  ", p05, "  ", cnpj, "  ", "  ", "  ", nf}, dm},
      {"METODO_B", obs, 0, {}, {"  ", "OBS 12,50", "  ", p05, "  ", cnpj, "  ", nf}, dm},
      {"METODO_B", "", 0, {{"EMPRESA_LOCAL", 2}}, {}, dm},
      {"METODO_E", "", 0, {{"CODIGO_BANCO", 1}}, {}, fat},
      {"METODO_E", "", 0, {}, {"Apos o vencimento cobrar 0,1%", ordem, "Sujeito a protesto apos 03 dias do vencimento"}, fat},
      {"METODO_E", "", 2, {},
       {ordem, "Sujeito a protesto apos 03 dias do vencimento",
        "ESTE BOLETO DESTINA-SE A PAGAMENTO EXCLUSIVO ATÉ A DATA EXPRESSA NO CAMPO VENCIMENTO.",
        "VALOR COBRADO ATUALIZADO COM JUROS, MULTA E DEDUÇÕES DEVIDOS."}, fat},
      {"METODO_E", "", 0, {{"CODIGO_BANCO", 453}},
       {"Apos o vencimento cobrar 0,1%", "Sujeito a protesto apos 05 dias do vencimento"}, fat},
      {"METODO_E", "", 0, {{"BANCO_CORRESPONDENTE", "320"}}, {}, dm},
      {"METODO_E", obs, 0, {}, {"  ", "OBS 12,50"}, dm},
      // the daily interest is MULTA percent of VALOR: 1000 x 0.1% = 1,00
      {"METODO_H", "", 0, {{"CODIGO_BANCO", 107}},
       {"Após o vencimento cobrar R$1,00 diários, referentes a mora.", bbm}, fat},
      {"METODO_H", "", 0, {{"CODIGO_BANCO", 107}, {"VALOR", 250000.0}, {"MULTA", 1.0}},
       {"Após o vencimento cobrar R$2.500,00 diários, referentes a mora.", bbm}, fat},
      {"METODO_H", "", 0, {}, {}, dm},
  };
  for (const auto& k : casos) {
    Preparo p(k.observacao);
    p.c.MetodoFaturamento = k.metodo;
    p.c.OpcaoValor = k.opcao;
    auto& t = p.preenche(k.over);
    SCOPED_TRACE(k.metodo + " " + k.observacao + " " + std::to_string(k.opcao));
    EXPECT_EQ(linhas(t), k.esperado);
    EXPECT_EQ(t.EspecieDocumento, k.especie);
  }
}

TEST(PreencheBoletoTitulo, ValoresPorMetodoEOpcao) {
  {
    Preparo p;
    p.c.MetodoFaturamento = "METODO_E";
    // CalculoMora METODO_C makes MORA_DIARIA a percentage of VALOR, so the 2 of the base row is no
    // longer 2 reais. METODO_E by itself moves the discount of 20 and its date to the abatement.
    p.c.CalculoMora = "METODO_C";
    auto& t = p.preenche();
    EXPECT_EQ(t.ValorDesconto, platform::Currency());
    EXPECT_EQ(t.ValorAbatimento, platform::Currency::FromInt(20));
    EXPECT_EQ(t.DataAbatimento, dia(2026, 3, 1));
    EXPECT_EQ(t.ValorMoraJuros, platform::Currency::FromInt(20));  // 1000 x 2 / 100
  }
  {
    Preparo p;
    p.c.MetodoFaturamento = "METODO_C";
    auto& t = p.preenche();
    EXPECT_EQ(t.ValorAbatimento, platform::Currency::FromInt(20));
    // METODO_C also moves the amount to the abatement, but leaves the date at zero.
    EXPECT_EQ(t.DataAbatimento, 0);
  }
  {
    Preparo p;
    // Option 2 leaves the discount, its date and the daily interest at zero, whatever the row
    // says.
    p.c.OpcaoValor = 2;
    auto& t = p.preenche();
    EXPECT_EQ(t.ValorDesconto, platform::Currency());
    EXPECT_EQ(t.ValorMoraJuros, platform::Currency());
    EXPECT_EQ(t.DataDesconto, 0);
  }
  {
    Preparo p;
    p.parametros = linha({{"DESCONTO_ABATIMENTO_BOLETO", 0}});
    // The assignment above destroyed the dataset this pointer referred to, so it must be set again
    // before the fill.
    p.c.Parametros = p.parametros.get();
    p.financeiro = linha({{"IMPRIME_COMPROVANTE_ENTREGA", 0}});
    p.c.ParametrosFinanceiro = p.financeiro.get();
    auto& t = p.preenche({{"TIPO_INSCRICAO", "F"}, {"CNPJ_CLIENTE", "123.456.789-09"}});
    EXPECT_EQ(t.DescontoAbatimento, platform::Currency());
    EXPECT_EQ(t.ImprimeComprovanteEntrega, TImprimeComprovanteEntrega::aNao);
    EXPECT_EQ(t.Sacado.TipoInscricao, TTipoInscricao::tiPessoaFisica);
    EXPECT_EQ(t.Sacado.NumeroCPFCGC, "123.456.789-09");
  }
}

// Only digits are kept. Eleven digits, with or without leading zeros, count as a person and are
// filled to fourteen; text without digits becomes zeros and counts as a company, and sixteen
// digits pass uncut.
TEST(PreencheBoletoTitulo, AvalistaDocumentoETipoInscricao) {
  struct Caso {
    std::string documento, esperado;
    TTipoInscricao tipo;
  };
  const std::vector<Caso> casos = {
      {"12.345.678/0001-95", "12345678000195", TTipoInscricao::tiPessoaJuridica},
      {"123.456.789-09", "00012345678909", TTipoInscricao::tiPessoaFisica},
      {"00123456789", "00000123456789", TTipoInscricao::tiPessoaFisica},
      {"SEM DOCUMENTO", "000000000000000", TTipoInscricao::tiPessoaJuridica},
      {"1234567890123456", "1234567890123456", TTipoInscricao::tiPessoaJuridica},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.documento);
    EXPECT_EQ(FormataDocumentoAvalista(k.documento), k.esperado);
    Preparo p;
    // The flag at 1 is enough to print the guarantor without a correspondent bank. The document
    // must come out the same as from the direct call above.
    auto& t = p.preenche({{"IMPRIME_SACADOR_AVALISTA", 1}, {"SACADOR_AVALISTA_CNPJ", k.documento}});
    EXPECT_EQ(t.SacadoAvalista.Nome, "AVALISTA");
    EXPECT_EQ(t.SacadoAvalista.NumeroCPFCGC, k.esperado);
    EXPECT_EQ(t.SacadoAvalista.TipoInscricao, k.tipo);
  }
}

TEST(SubstituiVariaveisObservacao, MarcadoresNosDoisModos) {
  ConsultasObservacao q;
  q.NumeroNota = [](double) { return std::optional<std::string>("555"); };
  // A failing query must not break the text: the exception stays inside and the marker is left as
  // written, as the first case shows.
  q.NumeroPedido = [](double) -> std::optional<std::string> { throw platform::Exception("falhou"); };
  q.ClienteAgente = [](double) { return std::optional<std::pair<std::string, std::string>>({"77", "5"}); };
  struct Caso {
    std::string texto;
    int modo, opcao;
    Valores over;
    std::string esperado;
    int flagAbatimento, flagProtesto;
  };
  // Mode 0 puts bare values in place of the markers, while mode 1 turns the abatement and protest
  // markers into sentences, or into nothing when the value is zero or, for the abatement, when the
  // option is 1. A null date gives an empty text, but an impossible one such as "99/99/2026"
  // leaves its marker in place.
  const std::vector<Caso> casos = {
      {"<numero nota>/<numero nota> <numero pedido> <codigo cliente>-<codigo agente>", 0, 0, {},
       "555/555 <numero pedido> 77-5", 0, 0},
      {"M <valor multa> P <data protesto>.", 0, 0, {}, "M 12,50 P .", 0, 0},
      {"<valor_multa>|<multa>|<percentual multa>|<valor mora diaria>|<percentual mora diaria>", 1, 0, {},
       "12,50|0,10|0,10|2,00|0,20", 0, 0},
      {"<valor desconto> <percentual desconto> <data desconto>", 0, 0, {}, "20,00 2,00 01/03/2026", 0, 0},
      {"[<valor abatimento>]", 0, 0, {{"DESCONTO_ABATIMENTO", 1234.5}}, "[1.234,50]", 1, 0},
      {"[<valor abatimento>]", 1, 0, {{"DESCONTO_ABATIMENTO", 1234.5}},
       "[ Conceder Abatimento de R$1.234,50 sobre o Valor do Título]", 1, 0},
      {"[<valor abatimento>]", 1, 1, {{"DESCONTO_ABATIMENTO", 1234.5}}, "[]", 1, 0},
      {"[<valor abatimento>]", 1, 0, {{"DESCONTO_ABATIMENTO", 0.0}}, "[]", 1, 0},
      {"[<dias protesto>]", 0, 0, {}, "[5]", 0, 1},
      {"[<dias protesto>]", 1, 0, {}, "[Sujeito a Protesto após 5 dias do Vencimento]", 0, 1},
      {"[<dias protesto>]", 1, 0, {{"DIAS_PROTESTO", 0.0}}, "[]", 0, 1},
      {"<data protesto>", 0, 0, {{"DATA_PROTESTO", "20/03/2026"}}, "20/03/2026", 0, 0},
      {"<data protesto>", 0, 0, {{"DATA_PROTESTO", "99/99/2026"}}, "<data protesto>", 0, 0},
      {"<data desconto>", 0, 0, {{"DATA_DESCONTO", nulo()}}, "", 0, 0},
  };
  for (const auto& k : casos) {
    SCOPED_TRACE(k.texto);
    auto l = linha(base(), k.over);
    // A new state for each case, because the flags record that a marker was found, even when
    // nothing was put in its place.
    EstadoBoletoTitulo e;
    EXPECT_EQ(SubstituiVariaveisObservacao(k.texto, k.modo, k.opcao, *l, q, e), k.esperado);
    EXPECT_EQ(e.FlagAbatimento, k.flagAbatimento);
    EXPECT_EQ(e.FlagProtesto, k.flagProtesto);
  }
}

TEST(PreencheBoletoTitulo, AbatimentoNaObservacaoZeraDescontoAbatimento) {
  Preparo p("<valor abatimento>");
  p.observacao = linha({{"OBSERVACAO_BOLETO", "x<valor abatimento>"}, {"GERAR_OBS_PADRAO_VARIAVEIS", 1}});
  // The context still points at the dataset made by the constructor, which the line above has
  // destroyed.
  p.c.ObservacaoBanco = p.observacao.get();
  auto& t = p.preenche({{"DESCONTO_ABATIMENTO", 0.0}});
  EXPECT_EQ(linhas(t), (std::vector<std::string>{"  ", "x"}));
  EXPECT_EQ(t.GeraObsevacaoPadraoVariaveis, 1);
  EXPECT_EQ(p.estado.FlagAbatimento, 1);
  EXPECT_EQ(t.DescontoAbatimento, platform::Currency());
  // The state keeps the observation with its marker, while the instruction lines have the replaced
  // text.
  EXPECT_EQ(p.estado.V_ObservacaoBoleto, "x<valor abatimento>");
}

}  // namespace
}  // namespace banking
