// The homologation check on the demo account 1 (collection kind 1): storing
// the key while in homologation, comparing once homologated, the field-count
// change, version 2, session-private divergences and the all-or-nothing store.
#include "banking/boleto/Homologacao.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "banking/boleto/DadosBoleto.h"
#include "banking/boleto/U_Rel_DivergenciaHomologacao.h"
#include "banking/boleto/tests/LinhaTeste.h"
#include "core/tests/TelaSuite.h"
#include "core/utils/ChaveBoleto.h"
#include "platform/db/FaultInjection.h"
#include "platform/oracle/Session.h"
#include "platform/print/ppReport.h"
#include "platform/print/tests/LeituraPdf.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/UserInput.h"

namespace banking::teste {
namespace {

using namespace platform::vcl;
using platform::Variant;

// Runs the homologation check against the row of account 1 and reads back what it leaves in the
// key, history and divergence tables. A test overlays its changes on one complete title row, and
// the fixture passes that row with the parameter tables and the form state by pointer. What the
// check does depends on the stored flag, key and version, so each test sets these first. To get a
// comparison, the key must be stored while the flag is 0 or null and the flag raised to 1
// afterwards. A scripted driver has to be alive before a box opens, and its queue is checked after
// the run.
const Valores& tituloBase() {
  static const Valores b = [] {
    Valores v;
    const char* colunas[] = {
        "NUMERO_DOCUMENTO_BOLETO", "IMPRESSAO_VENCIMENTO_FAT", "COMPLEMENTO_CEDENTE", "VALOR_MINIMO_BOLETO",
        "NAO_EMITE_BOLETO_FATURAMENTO", "TAXA_ADICIONAL", "PERCENTUAL_MORA_DIARIA", "LOCAL_PAGAMENTO", "CARTEIRA",
        "CARTEIRA_IMPRESSAO", "ESPECIE_BOLETO", "NOME_CEDENTE", "IMPRIME_ENDERECO_CEDENTE", "ENDERECO_CEDENTE",
        "IMPRIME_SACADOR_AVALISTA", "USO_BANCO_COBRANCA", "IMPRIME_DIGITO_VERIFICADOR",
        "NOSSO_NUMERO_REGRA_PADRAO", "ACEITE_COBRANCA", "CODIGO_CEDENTE_FORMATADO", "CODIGO_CEDENTE",
        "DIGITO_CEDENTE", "CODIGO_EMPRESA_BANCO", "IDENTIFICACAO_EMPRESA_COBRANCA", "CONTA_CORRENTE_DEFAULT",
        "DIGITO_CONTA_CORRENTE_DEFAULT", "TIPO_CONTA", "TIPO_IDENTIFICADOR_BOLETO", "COBRANCA_REGISTRADA",
        "TIPO_COBRANCA_CARTEIRA", "CIP", "BOLETO_RESPONSABILIDADE", "DIAS_PROTESTO", "CODIGO_CONVENIO_PAGAMENTO",
        "LINHA_DIGITAVEL_RECIB_PAGADOR", "OPERACAO_DAYCOVAL", "CODIGO_CEDENTE_DAYCOVAL", "DIGITO_CEDENTE_DAYCOVAL",
        "NOME_BENEFICIARIO", "BANCO_CORRESPONDENTE", "NOSSO_NUMERO_INI", "NOSSO_NUMERO_FIM", "PREFIXO_BOLETO",
        "QUANTIDADE_RESTA_MSG", "FLAG_MENSAGEM"};
    // Each column holds its own name behind "v_", so a value in the wrong place of the key or
    // under the wrong label shows at once in a failed expectation.
    for (const char* c : colunas) v[c] = Variant(std::string("v_") + c);
    v["LOCAL_PAGAMENTO"] = Variant("PAGÁVEL EM QUALQUER BANCO");
    // The variant's type matters as well as its value: linha() takes the column type from this
    // base row, so 2.5 makes a float column and the integers below make integer columns. An
    // override does not change the type.
    v["MULTA"] = Variant(2.5);
    v["SEQ_CONTA_CORRENTE_DEFAULT"] = Variant(1);
    // A null has no type of its own, so linha() makes this a string column. In the key it is an
    // empty value between two separators.
    v["SEQ_CONTA_CORRESPONDENTE"] = Variant::Null();
    v["ID_ESPECIE_COBRANCA"] = Variant(1);
    // Exists only in this in-memory row unless a test inserts it. It comes back as the "/501" at
    // the end of a divergence and in the history row.
    v["SEQUENCIAL_TITULO_RECEBER"] = Variant(501);
    return v;
  }();
  return b;
}

class Homologacao : public core::teste::TelaSuite {
 protected:
  // The base SetUp goes first because it prepares the session that the helpers use. The values set
  // here are part of the key, so changing one changes the expected key text.
  void SetUp() override {
    TelaSuite::SetUp();
    parametros = linha({{"DESCONTO_ABATIMENTO_BOLETO", Variant(1)}});
    financeiro = linha({{"IMPRIME_COMPROVANTE_ENTREGA", Variant(0)}});
    estado.V_ObservacaoBoleto = "OBS";
    estado.V_PostoAgencia = "02";
    // Six values joined by five separators, the last four of them empty. They enter the key as
    // they stand, which is why the key holds more separators than its own fields account for.
    estado.V_DadosAgenciaBoleto = "3064|1||||";
  }
  /// Runs the check over a title with `over`; the replies queued in `s` answer its boxes.
  void Verifica(const Valores& over = {}) {
    // The struct holds raw pointers, so this row has to stay in a local variable until the check
    // returns.
    auto t = linha(tituloBase(), over);
    DadosHomologacao d{t.get(), parametros.get(), financeiro.get(), &estado};
    ValidaHomologacaoBoleto(d);
  }
  // Builds the key from the same row and state that Verifica uses, so a test can compare the
  // stored key with what the check would have built.
  std::string Chave(const Valores& over = {}) {
    auto t = linha(tituloBase(), over);
    return MontaChaveHomologacao({t.get(), parametros.get(), financeiro.get(), &estado});
  }
  // Writes all three columns in every call. An argument left out is null and erases the stored key
  // or version, so this cannot be used to raise the flag on a key that must survive.
  void Homologa(Variant homologado, Variant chave = Variant::Null(), Variant versao = Variant::Null()) {
    Exec("UPDATE TALVO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = :h, CHAVE_BOLETO = :c, VERSAO_CHAVE_BOLETO = :v "
         "WHERE SEQUENCIAL_CONTA_CORRENTE = 1",
         {{"h", homologado}, {"c", chave}, {"v", versao}});
  }
  /// The key stored while in homologation, the account then homologated.
  void ChaveHomologada(const Valores& over = {}) {
    Homologa(Variant(0));
    TScriptedDriver s;
    s.Reply(mrOk, "ATENÇÃO! Conta Corrente em Homologação!");
    Verifica(over);
    // A fatal assertion in a helper leaves only the helper. The calling test goes on and would
    // then fail at its own expectations.
    ASSERT_TRUE(s.Done()) << s.Pending() << s.Error();
    // Touches the flag alone. Homologa(1) would set the key just stored back to null.
    Exec("UPDATE TALVO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1 WHERE SEQUENCIAL_CONTA_CORRENTE = 1");
  }
  // Gives one text per divergence, as "field=old>new@account/kind/title", joined by ";" and sorted
  // by field name, so expectations list the fields alphabetically and not in key order. No rows
  // give an empty text.
  std::string Divergencias() {
    return Coluna("SELECT CAMPO_ALTERADO || '=' || VALOR_ANTIGO || '>' || VALOR_NOVO || '@' || "
                  "SEQUENCIAL_CONTA_CORRENTE || '/' || ID_ESPECIE_COBRANCA || '/' || SEQUENCIAL_TITULO_RECEBER "
                  "FROM TALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO ORDER BY CAMPO_ALTERADO");
  }
  // Turns a null into a visible mark, so that it is not mistaken for an empty text.
  std::string Texto(const std::string& sql) {
    const Variant v = Valor(sql);
    return v.IsClear() ? "<null>" : v.AsString();
  }
  int Historicos() {
    return Valor("SELECT COUNT(*) FROM TALVO_FIN.HISTORICO_HOMOLOGACAO").AsInteger();
  }

  std::unique_ptr<platform::db::TRxMemoryData> parametros, financeiro;
  EstadoBoletoTitulo estado;
};

TEST_F(Homologacao, ChaveDeCinquentaETresValoresNaOrdem) {
  const std::string k = Chave();
  // Fifty-three values need 52 separators. The total of 57 is the number that the field-count
  // tests see as the new value: they compare separators, not fields.
  EXPECT_EQ(std::count(k.begin(), k.end(), '|'), 52 + 5);  // five more inside V_DadosAgenciaBoleto
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(k.rfind("v_NUMERO_DOCUMENTO_BOLETO|v_IMPRESSAO_VENCIMENTO_FAT|", 0), 0u);
  EXPECT_NE(k.find("|v_NOME_BENEFICIARIO|0|OBS|02||v_BANCO_CORRESPONDENTE|3064|1|||||1|v_NOSSO_NUMERO_INI|"),
            std::string::npos);
  // Numbers enter the key with a decimal comma, so 2.5 becomes "2,5".
  EXPECT_NE(k.find("|v_TIPO_CONTA|2,5|"), std::string::npos);
  // Labels are numbered from 1 to 53, and a number past the end gives an empty text instead of an
  // error.
  EXPECT_STREQ(RotuloCampoHomologacao(8), "Local Pagamento");
  EXPECT_STREQ(RotuloCampoHomologacao(53), "Exibir Aviso de Término da Faixa");
  EXPECT_STREQ(RotuloCampoHomologacao(54), "");
  // A row that lacks the key's other columns must raise an error. A key built with blanks in their
  // place would later be compared as if it were complete.
  auto t = linha({{"LOCAL_PAGAMENTO", Variant("X")}});
  EXPECT_THROW(MontaChaveHomologacao({t.get(), parametros.get(), financeiro.get(), &estado}),
               platform::db::EDatabaseError);
}

TEST_F(Homologacao, ContaSemLinhaNaoEAlterada) {
  TScriptedDriver s;
  // Account 3 has no homologation row. The check must then ask nothing and write neither a
  // divergence nor a history row.
  Verifica({{"SEQ_CONTA_CORRENTE_DEFAULT", Variant(3)}});
  EXPECT_TRUE(s.Done());
  EXPECT_EQ(Divergencias(), "");
  EXPECT_EQ(Historicos(), 0);
  EXPECT_FALSE(ExisteDivergenciaHomologacao());
}

TEST_F(Homologacao, EmHomologacaoGravaChaveEHistorico) {
  // A null flag counts as being in homologation, just like 0, and the check turns it into 0 when
  // it stores the key.
  Homologa(Variant::Null());
  TScriptedDriver s;
  s.Reply(mrOk, "ATENÇÃO! Conta Corrente em Homologação!");
  Verifica();
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  // The date changes with each run, so NVL2 reduces it to a "D" that only tells it was filled in.
  EXPECT_EQ(Texto("SELECT HOMOLOGADO || '/' || VERSAO_CHAVE_BOLETO || '/' || USUARIO_CHAVE_BOLETO || '/' || "
                  "NVL2(DATA_CHAVE_BOLETO, 'D', '-') FROM TALVO_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = 1"),
            "0/1/" + std::string(suite::kDemoUser) + "/D");
  const std::string guardada = Texto("SELECT CHAVE_BOLETO FROM TALVO_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = 1");
  // The key is stored scrambled, so it is turned back before comparing. This gives the exact key
  // because the title's characters all survive the scrambling, which the dash and curly quotes of
  // the next test do not.
  EXPECT_EQ(core::CifraChaveBoleto("D", guardada, ""), Chave());
  EXPECT_EQ(Texto("SELECT SEQUENCIAL_CONTA_CORRENTE || '/' || ID_ESPECIE_COBRANCA || '/' || TIPO || '/' || "
                  "SEQUENCIAL_TITULO_RECEBER || '/' || USUARIO FROM TALVO_FIN.HISTORICO_HOMOLOGACAO"),
            "1/1/B/501/" + std::string(suite::kDemoUser));
  EXPECT_FALSE(ExisteDivergenciaHomologacao());
}

TEST_F(Homologacao, ComparaComAChaveHomologada) {
  // The dash and the curly quotes do not fit in one byte and keep only their low byte: U+2013
  // comes back as \x13, U+201C as \x1c and U+201D as \x1d. "Á" is U+00C1, fits, and comes back
  // unchanged.
  ChaveHomologada({{"LOCAL_PAGAMENTO", Variant("PAGÁVEL – ATÉ O VENCIMENTO “SEMPRE”")}});
  // Storing the key has already written history, so the test compares with this count and not with
  // zero.
  const int historicos = Historicos();
  const std::string guardada = Texto("SELECT CHAVE_BOLETO FROM TALVO_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = 1");
  struct Caso {
    const char* nome;
    Valores over;
    std::string divergencias;
    bool aviso;
  };
  // The old value is shown as it comes back from the scrambled key, the new one as the title has
  // it. Letter case counts as a difference, and 3.0 is written "3". A changed field count gives
  // one row with both counts in place of the field rows, here 57>58 for the extra separator in
  // "1|7".
  const Caso casos[] = {
      // an unchanged value with characters the scrambling narrows does not diverge
      {"igual", {{"LOCAL_PAGAMENTO", Variant("PAGÁVEL – ATÉ O VENCIMENTO “SEMPRE”")}}, "", false},
      {"local alterado", {{"LOCAL_PAGAMENTO", Variant("SOMENTE NO BANCO")}},
       "Local Pagamento=PAGÁVEL \x13 ATÉ O VENCIMENTO \x1cSEMPRE\x1d>SOMENTE NO BANCO@1/1/501", false},
      // the range values after the agency's six fields keep their labels
      {"faixa", {{"LOCAL_PAGAMENTO", Variant("PAGÁVEL – ATÉ O VENCIMENTO “SEMPRE”")}, {"FLAG_MENSAGEM", Variant("0")},
                 {"NOSSO_NUMERO_FIM", Variant("999")}},
       "Exibir Aviso de Término da Faixa=v_FLAG_MENSAGEM>0@1/1/501;Fim Faixa=v_NOSSO_NUMERO_FIM>999@1/1/501", false},
      {"caixa conta", {{"LOCAL_PAGAMENTO", Variant("pagável – até o vencimento “sempre”")}, {"MULTA", Variant(3.0)}},
       "Local Pagamento=PAGÁVEL \x13 ATÉ O VENCIMENTO \x1cSEMPRE\x1d>pagável – até o vencimento “sempre”@1/1/501;"
       "Multa=2,5>3@1/1/501", false},
      // a "|" inside a value changes the field count
      {"barra", {{"LOCAL_PAGAMENTO", Variant("PAGÁVEL – ATÉ O VENCIMENTO “SEMPRE”")}, {"CARTEIRA", Variant("1|7")}},
       "ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE=57>58@1/1/501", true},
  };
  // Nothing is cleared between the cases, so each one also proves that the check replaces the
  // divergences of the run before.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    TScriptedDriver s;
    // Only a changed field count opens a box. Changed values are recorded silently.
    if (c.aviso) s.Reply(mrOk, "Houve Alteração na quantidade de registro que compõem a chave de homologação!");
    Verifica(c.over);
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    EXPECT_EQ(Divergencias(), c.divergencias);
    EXPECT_EQ(ExisteDivergenciaHomologacao(), !c.divergencias.empty());
  }
  // a homologated account's key is never rewritten by the check
  EXPECT_EQ(Texto("SELECT CHAVE_BOLETO FROM TALVO_FIN.HOMOLOGACAO_BOLETO WHERE SEQUENCIAL_CONTA_CORRENTE = 1"), guardada);
  EXPECT_EQ(Historicos(), historicos);
}

TEST_F(Homologacao, ChaveVaziaEVersaoDois) {
  // Homologated with neither key nor version. A null version is still compared, and an empty key
  // counts as -1, not 0, so the expected change is -1>57.
  Homologa(Variant(1));
  {
    TScriptedDriver s;
    s.Reply(mrOk, "Houve Alteração na quantidade de registro que compõem a chave de homologação!");
    Verifica();
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    EXPECT_EQ(Divergencias(), "ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE=-1>57@1/1/501");
  }
  {
    // the agency's six values bring five "|" of their own; without them the key is its 53 fields
    estado.V_DadosAgenciaBoleto.clear();
    TScriptedDriver s;
    s.Reply(mrOk, "Houve Alteração na quantidade de registro que compõem a chave de homologação!");
    Verifica();
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    EXPECT_EQ(Divergencias(), "ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE=-1>52@1/1/501");
  }
  // The same empty key under version 2 is not compared, so there is no box and no divergence. The
  // rows left by the block above are deleted all the same.
  Homologa(Variant(1), Variant::Null(), Variant(2));
  {
    TScriptedDriver s;
    Verifica();
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
    EXPECT_EQ(Divergencias(), "") << "the check empties the last divergences";
  }
}

TEST_F(Homologacao, GravacaoDaChaveTudoOuNada) {
  for (int n : {2, 3}) {  // 1 is the divergences' delete; 2 the key, 3 the history row
    SCOPED_TRACE(n);
    // Puts flag and key back to null in each round, so both rounds start from the state that is
    // expected after the failure.
    Homologa(Variant::Null());
    TScriptedDriver s;
    // Armed after Homologa, so that the count starts at the check's own writes.
    platform::db::FailNthWrite(n);
    EXPECT_THROW(Verifica(), platform::Exception);
    // Zero disarms the failure before the queries below and the next round.
    platform::db::FailNthWrite(0);
    // With n = 3 the key has already been written when the history row fails, so two nulls here
    // prove that the key was rolled back too.
    EXPECT_EQ(Texto("SELECT NVL(TO_CHAR(HOMOLOGADO), '-') || NVL(CHAVE_BOLETO, '-') FROM TALVO_FIN.HOMOLOGACAO_BOLETO "
                    "WHERE SEQUENCIAL_CONTA_CORRENTE = 1"),
              "--");
    EXPECT_EQ(Historicos(), 0);
  }
}

// A homologated account whose payment place changed: one divergence, and
// the report as the generation run previews it.
TEST_F(Homologacao, LocalAlteradoNoRelatorio) {
  // Adds the kind only when it is absent, so a row already loaded with the demo data does not
  // cause a duplicate.
  Exec("INSERT INTO TALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) "
       "SELECT 1, 'COBRANÇA SIMPLES', 'CO' FROM DUAL WHERE NOT EXISTS "
       "(SELECT 1 FROM TALVO_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = 1)");
  // The title has so far existed only in memory. The report works from the database, so it needs a
  // stored row.
  Exec("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, CODIGO_BANCO) "
       "VALUES (501, 1, 100, 1)");
  ChaveHomologada();
  {
    // Kept in a block of its own so that this driver is gone before the one for the preview is
    // created.
    TScriptedDriver s;
    Verifica({{"LOCAL_PAGAMENTO", Variant("SOMENTE NO BANCO DO BRASIL")}});
    EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  }
  ASSERT_TRUE(ExisteDivergenciaHomologacao());
  // The process id in the name keeps parallel runs from writing to the same file.
  const std::filesystem::path pdf =
      std::filesystem::temp_directory_path() / ("homologacao-" + std::to_string(::getpid()) + ".pdf");
  F_Rel_DivergenciaHomologacao = Create<TF_Rel_DivergenciaHomologacao>(nullptr);
  TScriptedDriver s;
  int linhas = 0;
  // Runs while the report call below is still showing its preview. The rows must be counted here
  // because the query is closed again when that call returns.
  s.On("F_Preview", [&](TCustomForm& f) {
    auto* r = F_Rel_DivergenciaHomologacao->ppR_DivergenciaHomologacao;
    linhas = F_Rel_DivergenciaHomologacao->Q_DivergenciaHomologacaoBoleto->RecordCount();
    r->DeviceType = "PDFFile";
    r->ShowPrintDialog = false;
    r->TextFileName = pdf.string();
    r->Print();
    // Back to the screen device before the preview is closed, since the file output was wanted for
    // this one print only.
    r->DeviceType = "Screen";
    // Closes the preview, which lets the report call return.
    UserClick(f, "B_Sair");
  });
  F_Rel_DivergenciaHomologacao->Pr_ImprimeDivergenciaHomologacao();
  EXPECT_TRUE(s.Done()) << s.Pending() << s.Error();
  EXPECT_FALSE(F_Rel_DivergenciaHomologacao->Q_DivergenciaHomologacaoBoleto->Active());
  F_Rel_DivergenciaHomologacao->Free();
  // The form is a global pointer, so it is cleared after Free and cannot be used by a later test.
  F_Rel_DivergenciaHomologacao = nullptr;
  EXPECT_EQ(linhas, 1);
  const std::string texto = platform::print::teste::PdfText(pdf);
  std::filesystem::remove(pdf);
  // Looks for fragments because the layout and the issue date are not fixed. Only the label of the
  // date is checked.
  for (const std::string& t : std::initializer_list<std::string>{"Divergências Homologação Boleto", "Empresa:", "(01)", "Banco:", "1 - ", "Agência:", "3064 - AGÊNCIA CENTRO",
        "Conta Corrente:", "45123-9 - BB COBRANÇA", "Espécie Cobrança:", "Campo Alterado", "Valor Antigo",
        "Valor Novo", "Local Pagamento", "PAGÁVEL EM QUALQUER BANCO", "SOMENTE NO BANCO DO BRASIL",
        "BRIVANTA Software", "Usuário:", std::string(suite::kDemoUser), "Emissão:"})
    EXPECT_NE(texto.find(t), std::string::npos) << t << "\n" << texto;
}

// Two sessions on one database file: each check keeps its own divergences.
TEST_F(Homologacao, CadaSessaoComSuasDivergencias) {
  const std::string arquivo =
      (std::filesystem::temp_directory_path() / ("homologacao_" + std::to_string(::getpid()) + ".db")).string();
  // Removes a file left by an earlier run that had the same process id.
  std::filesystem::remove(arquivo);
  {
    auto a = suite::CreateDatabase(arquivo);
    suite::LoadDemoData(*a);
    // Both sessions use the same user and number, so neither can be what keeps their divergences
    // apart.
    a->SetUser(suite::kDemoUser, 101);
    auto b = suite::CreateDatabase(arquivo);
    b->SetUser(suite::kDemoUser, 101);
    // The check works through the shared database object, so changing its handle decides which
    // session runs it.
    auto emA = [&] { database.SetHandle(a.get()); };
    auto emB = [&] { database.SetHandle(b.get()); };
    emA();
    platform::oracle::Binds nenhum;
    a->Execute("UPDATE TALVO_FIN.HOMOLOGACAO_BOLETO SET HOMOLOGADO = 1, CHAVE_BOLETO = NULL", nenhum);
    {
      TScriptedDriver s;
      s.Reply(mrOk, "Houve Alteração");
      Verifica();
      EXPECT_TRUE(ExisteDivergenciaHomologacao());
    }
    emB();
    {
      TScriptedDriver s;
      // Account 3 gives no divergence, but the check still empties the table first. That delete
      // must reach only the rows of session B.
      Verifica({{"SEQ_CONTA_CORRENTE_DEFAULT", Variant(3)}});
      EXPECT_FALSE(ExisteDivergenciaHomologacao());
    }
    emA();
    EXPECT_TRUE(ExisteDivergenciaHomologacao()) << "B's check leaves A's divergences alone";
    // Goes back to the fixture's session before the two local ones are destroyed, or the shared
    // object would keep a handle to a dead session.
    database.SetHandle(session.get());
  }
  std::filesystem::remove(arquivo);
}

}  // namespace
}  // namespace banking::teste
