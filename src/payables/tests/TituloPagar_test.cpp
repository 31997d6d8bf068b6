// The payable list form and record editor driven as a clerk drives them, on
// the demo database (src/suite/DemoTitulos.cpp): company 2's titles 501
// (invoice 2002, open), 502 (two payments, one reversed) and 503 (approved).
#include "entry_invoice/tests/NotaSuite.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/tests/NaNota.h"
#include "payables/tests/Titulos.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <set>

namespace payables {
namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using teste::kEditor;
using teste::Titulos;

// ---- the list query -------------------------------------------------------------------------------

TEST_F(Titulos, SecoesPorFlagsEChave) {
  // 504: settled yesterday; 505: open and due yesterday
  for (const char* sql :
       {"INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
        "CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, CODIGO_INDICE, DATA_EMISSAO, "
        "DATA_VENCIMENTO, DATA_BAIXA) VALUES (504, 1, 1, 10, 11, 'X1', 10, 'D', 1, TRUNC(SYSDATE) - 9, "
        "TRUNC(SYSDATE) - 1, TRUNC(SYSDATE) - 1)",
        "INSERT INTO TALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
        "CODIGO_FORNECEDOR, SEQUENCIAL_ESPECIE_TITULO, NUMERO_TITULO, VALOR, ORIGEM, CODIGO_INDICE, DATA_EMISSAO, "
        "DATA_VENCIMENTO) VALUES (505, 1, 1, 10, 11, 'X2', 10, 'D', 1, TRUNC(SYSDATE) - 9, TRUNC(SYSDATE) - 1)"})
    Exec(sql);
  // A chave of 0 asks for the list by its three flags ("S" on, "N" off), another value asks for
  // that one title. esperado holds the keys in ascending order joined by semicolons.
  struct Caso {
    double chave;
    const char *aberto, *liquidado, *vencido, *esperado;
  };
  // The expected keys follow from three groups: 501, 503, 591 and 592 are open and not yet due,
  // 502 and 505 are open and overdue, 504 is settled. A flag adds its group, so "N", "S", "S"
  // gives 502, 504 and 505. With the three flags off the list does not come back empty: it shows
  // the three groups together.
  const Caso casos[] = {
      // (591 and 592: the demo's open advances)
      {0, "S", "N", "N", "501;503;591;592"},         {0, "S", "S", "N", "501;503;504;591;592"},
      {0, "S", "N", "S", "501;502;503;505;591;592"}, {0, "N", "S", "N", "504"},
      {0, "N", "S", "S", "502;504;505"},             {0, "N", "N", "S", "502;505"},
      {0, "S", "S", "S", "501;502;503;504;505;591;592"}, {0, "N", "N", "N", "501;502;503;504;505;591;592"},
      // a key shows that title whatever the flags
      {502, "N", "S", "N", "502"},           {503, "N", "N", "S", "503"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.aberto) + c.liquidado + c.vencido + " " + std::to_string(c.chave));
    TF_Titulo_Pagar& l = Lista(c.chave, c.aberto, c.liquidado, c.vencido);
    // The set sorts the keys, so the comparison does not depend on the order in which the query
    // returns its rows.
    std::set<long long> chaves;
    for (int r = 1; r <= T().RecordCount(); ++r)
      chaves.insert(static_cast<long long>(T().RowValue(r, "SEQUENCIAL_TITULO_PAGAR").AsFloat()));
    std::string s;
    for (long long k : chaves) s += (s.empty() ? "" : ";") + std::to_string(k);
    EXPECT_EQ(s, c.esperado);
    // The form is freed before the next pass opens its own, and m_lista is cleared at once so that
    // nothing reaches the freed form through it. The reference l is dead from here on.
    l.Free();
    m_lista = nullptr;
  }
}

TEST_F(Titulos, ColunasDaLista) {
  // The text is made longer than the 255 characters the list is expected to hand back, so the cut
  // shows in the size checked below.
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET OBSERVACAO = RPAD('x', 300, 'x') WHERE SEQUENCIAL_TITULO_PAGAR = 502");
  Lista(502);
  ASSERT_EQ(T().RecordCount(), 1);
  EXPECT_EQ(T().FieldByName("OBSERVACAO").AsString().size(), 255u);
  EXPECT_EQ(T().FieldByName("CODIGO_ESPECIE").AsString(), "DUP");
  EXPECT_EQ(T().FieldByName("RAZAO_SOCIAL_FORNECEDOR").AsString(), "TRANSPORTES RAPIDO SUL LTDA");
  EXPECT_EQ(T().FieldByName("DESC_TIPO_DESCONTO").AsString(), "%");
  // 3000 and 1000 paid, the 1000 reversed
  EXPECT_DOUBLE_EQ(T().FieldByName("VALOR_LIQUIDO_DOLAR").AsFloat(), 3000);
  // The reversed 1000 must not lower the open value: 5100 is what remains once the 3000 alone
  // counts as paid.
  EXPECT_DOUBLE_EQ(T().FieldByName("VALOR_ABERTO").AsFloat(), 5100);
  EXPECT_EQ(T().FieldByName("CODIGO_BANCO_PAGAMENTO").AsString(), "1");
  EXPECT_EQ(T().FieldByName("DOCUMENTO_PAGAMENTO").AsString(), "DIVERSOS");
  EXPECT_EQ(T().FieldByName("EXISTE_APROVACAO").AsInteger(), 0);
}

// ---- defaults ---------------------------------------------------------------------------------------

TEST_F(Titulos, PadroesSemEditorDaNota) {
  // Key 1 belongs to none of the titles the first test lists, so the list opens without a row and
  // what the inserted record holds comes from the defaults.
  Lista(1);
  T().Insert();
  EXPECT_EQ(T().FieldByName("ORIGEM").AsString(), "D");
  EXPECT_EQ(T().FieldByName("CODIGO_ESPECIE").AsString(), "DUP");
  EXPECT_DOUBLE_EQ(T().FieldByName("VALOR").AsFloat(), 0);
  EXPECT_EQ(T().FieldByName("MODALIDADE_PAGAMENTO").AsString(), "00");
  EXPECT_EQ(T().FieldByName("CODIGO_EMPRESA").AsInteger(), 1);
  EXPECT_EQ(T().FieldByName("CODIGO_EMPRESA_LOCAL").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(T().FieldByName("DATA_EMISSAO").AsFloat(), platform::Date());
  // With no invoice editor open there is no invoice to take values from: the link stays null, the
  // origin is "D" and the value starts at 0.
  EXPECT_TRUE(T().FieldByName("SEQUENCIAL_NOTA_ENTRADA").IsNull());
  // without DUP the user's next species is TIT; without any, the key is 0
  T().Cancel();
  // The defaults are set when the insert starts. The pending record is therefore cancelled before
  // the grants change, and a new insert shows the effect. Removing species 11 takes DUP away and
  // leaves TIT as the next one granted.
  Exec("DELETE FROM TALVO_FIN.ESPECIE_TITULO_USUARIO WHERE ID_ESPECIE_TITULO = 11");
  T().Insert();
  EXPECT_EQ(T().FieldByName("CODIGO_ESPECIE").AsString(), "TIT");
  T().Cancel();
  Exec("DELETE FROM TALVO_FIN.ESPECIE_TITULO_USUARIO");
  T().Insert();
  // The key becomes 0 and not null when no species is granted, while the code looked up from it
  // stays null. Code that tests this default has to look at both.
  EXPECT_EQ(T().FieldByName("SEQUENCIAL_ESPECIE_TITULO").AsInteger(), 0);
  EXPECT_TRUE(T().FieldByName("CODIGO_ESPECIE").IsNull());
}

TEST_F(Titulos, PadroesComEditorDaNota) {
  entry_invoice::TF_Nota_Entrada_Novo* notas = nullptr;
  auto* editor = ListaComEditor(notas);
  ASSERT_NE(editor, nullptr);
  // The new title takes its values from the row on which the invoice list stands, so the list is
  // placed on invoice 1001 before the insert. The number 1501, the value 15230.40 and supplier 10
  // below come from that row.
  ASSERT_TRUE(notas->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1001)));
  // The species has several sources with an order of precedence. The parameter's default is
  // emptied here so that the invoice's own species, key 13, can come through.
  Exec("UPDATE TALVO_MAT.PARAMETRO_MATERIAIS SET SEQUENCIAL_ESPECIE_DEFAULT = NULL");
  Lista(1);
  T().Insert();
  EXPECT_EQ(T().FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsInteger(), 1001);
  EXPECT_EQ(T().FieldByName("ORIGEM").AsString(), "M");
  EXPECT_DOUBLE_EQ(T().FieldByName("VALOR").AsFloat(), 15230.40);
  EXPECT_EQ(T().FieldByName("NUMERO_TITULO").AsString(), "1501");
  EXPECT_EQ(T().FieldByName("NUMERO_TITULO_BANCO").AsString(), "1501");
  EXPECT_EQ(T().FieldByName("CODIGO_FORNECEDOR").AsInteger(), 10);
  EXPECT_EQ(T().FieldByName("RAZAO_SOCIAL_FORNECEDOR").AsString(), "AGROPECUARIA BOA VISTA LTDA");
  // no category or parameter species: the key of the invoice's ESPECIE
  EXPECT_EQ(T().FieldByName("SEQUENCIAL_ESPECIE_TITULO").AsInteger(), 13);
  T().Cancel();
  // the category's species wins
  Exec("UPDATE TALVO_MAT.CATEGORIA_NOTA_ENTRADA SET SEQUENCIAL_ESPECIE_TITULO = 12 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1");
  // A fresh insert is needed to see the category's species, because the defaults of a record
  // already inserted are not worked out again. The category's key 12 gives TIT and overrides the
  // 13 seen before.
  T().Insert();
  EXPECT_EQ(T().FieldByName("CODIGO_ESPECIE").AsString(), "TIT");
  T().Cancel();
  // a client's invoice: the title keeps the client, stored too
  ASSERT_TRUE(notas->Q_Nota_Entrada->Locate("SEQUENCIAL_NOTA_ENTRADA", Variant(1010)));
  T().Insert();
  EXPECT_TRUE(T().FieldByName("CODIGO_FORNECEDOR").IsNull());
  EXPECT_EQ(T().FieldByName("CODIGO_CLIENTE").AsInteger(), 20);
  // The key is assigned by the insert itself, before the post. It is read now so that the stored
  // row can be found once the updates are applied.
  const int chave = T().FieldByName("SEQUENCIAL_TITULO_PAGAR").AsInteger();
  // A title of a client has no supplier code, yet a post with an empty supplier name is refused,
  // as the case "sem fornecedor" in the next test shows. A name is filled in so that the post gets
  // through.
  T().FieldByName("RAZAO_SOCIAL_FORNECEDOR").SetAsString("CLIENTE");
  T().Post();
  // Post leaves the row in the dataset's cache, ApplyUpdates sends it to the database and
  // CommitUpdates clears the cached change. Guardado can find the row only after the second step.
  T().ApplyUpdates();
  T().CommitUpdates();
  EXPECT_EQ(Guardado("CODIGO_CLIENTE", chave), "20");
  EXPECT_EQ(Guardado("NUMERO_TITULO_BANCO", chave), "77");
}

// ---- the checks before a post -----------------------------------------------------------------------

TEST_F(Titulos, RecusasDoPost) {
  // prepara runs when title 501 is already in edit, so it can change fields of the open record as
  // well as rows of the database. A case with a message expects the post to abort, and the message
  // is searched for as a part of what was shown.
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    const char* mensagem;  // "" passes
  };
  // The order matters for the last case alone: it is the one that passes, and its post is not
  // rolled back, so a case placed after it would start from changed data.
  const std::vector<Caso> casos = {
      {"sem fornecedor", [this] { T().FieldByName("RAZAO_SOCIAL_FORNECEDOR").Clear(); },
       "Fornecedor inexistente ou inativo!"},
      {"fornecedor inativo", [this] { Exec("UPDATE TALVO_MAT.FORNECEDOR SET SITUACAO = 'I' WHERE CODIGO_FORNECEDOR = 10"); },
       "ATENÇÃO: Este fornecedor está inativo !"},
      {"contrato ausente", [this] { T().FieldByName("ORIGEM").SetAsString("T"); },
       "É necessário informar o contrato !"},
      {"contrato de outro fornecedor", [this] {
         // Contract 7 belongs to supplier 11 while title 501 belongs to supplier 10. Its kind "FO"
         // is a payable one, which leaves the supplier as the ground for refusal.
         Exec("INSERT INTO TALVO_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, TIPO) VALUES (1, 'FO')");
         Exec("INSERT INTO TALVO_FIN.CONTRATO (ID_CONTRATO, ID_TIPO_CONTRATO, CODIGO_FORNECEDOR) VALUES (7, 1, 11)");
         T().FieldByName("ORIGEM").SetAsString("T");
         T().FieldByName("ID_CONTRATO").SetAsInteger(7); },
       "Este contrato não pertence a este fornecedor !"},
      {"empresa não permitida", [this] { T().FieldByName("CODIGO_EMPRESA").SetAsInteger(99); },
       "Empresa não permitida para este usuário! "},
      {"local não permitido", [this] { T().FieldByName("CODIGO_EMPRESA_LOCAL").SetAsInteger(99); },
       "Local de Cobrança não permitido para este usuário! "},
      {"desconto sem data", [this] { T().FieldByName("DESCONTO").SetAsFloat(5); },
       "Foi informado Desconto para este Título mas não foi informado a Data Limite do Desconto."},
      {"espécie não concedida", [this] { Exec("DELETE FROM TALVO_FIN.ESPECIE_TITULO_USUARIO WHERE ID_ESPECIE_TITULO = 11"); },
       "Espécie de título não permitida para o usuário!"},
      {"favorecido de um título aprovado", [this] {
         // The approval is written to the table after the title was read and put in edit. The
         // refusal therefore has to come from the stored state, not from the row as it was when
         // opened.
         Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'A' WHERE SEQUENCIAL_TITULO_PAGAR = 501");
         T().FieldByName("CODIGO_FAVORECIDO").SetAsInteger(11); },
       "Atenção! O Favorecido não pode ser alterado com o Título Aprovado"},
      {"matrícula de outra empresa", [this] {
         // The company of an enrolment is reached through its grade and course: 44 leads to grade
         // 1, then course 1, then company 1. Title 501 is of company 2, so the two differ. The
         // enrolment number travels in DOCUMENTO as text.
         Exec("INSERT INTO TALVO_ACAD.CURSO (ID_CURSO, CODIGO_EMPRESA) VALUES (1, 1)");
         Exec("INSERT INTO TALVO_ACAD.SERIE (ID_SERIE, ID_CURSO) VALUES (1, 1)");
         Exec("INSERT INTO TALVO_ACAD.MATRICULA (ID_MATRICULA, ID_SERIE) VALUES (44, 1)");
         T().FieldByName("ORIGEM").SetAsString("C");
         T().FieldByName("DOCUMENTO").SetAsString("44"); },
       "A matrícula informada não pertence a mesma empresa do título!"},
      {"vencimento além do prazo com distribuição", [this] {
         // Title 501 is due in 10 days, so a limit of 5 days puts it out of range. The case adds a
         // cost row as well, since the refusal is tested for a title that has a distribution.
         Exec("UPDATE TALVO_FIN.PARAMETROS SET DIAS_VENCIMENTO_FUTURO_PAGAR = 5 WHERE CODIGO_EMPRESA = 2");
         Exec("INSERT INTO TALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, VALOR) "
              "VALUES (1, 501, 10)");
         auto& custo = *F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar;
         // The cost query is closed, given the title's key and opened again, because a result
         // fetched earlier would not contain the row just inserted.
         custo.Close();
         custo.ParamByName("sequencial").SetAsInteger(501);
         custo.Open(); },
       "Data vencimento maior que 5 dias!"},
      {"desconto zero sem data", [this] { T().FieldByName("DESCONTO").SetAsFloat(0); }, ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // The snapshot is taken before the savepoint and the preparation, so it also shows that the
    // refused post left the compared part of the data alone.
    const std::string antes = Foto();
    // each refusal's preparation is undone; the passing case (last) regenerates in a unit of its own
    if (*c.mensagem) Exec("SAVEPOINT caso");
    Lista(501);
    T().Edit();
    c.prepara();
    ClearTranscript();
    // Erro turns the outcome into text: "<abort>" for a silent abort, whose message was already
    // shown to the user, and an empty string when nothing was thrown.
    const std::string erro = Erro([&] { T().Post(); });
    if (*c.mensagem) {
      EXPECT_EQ(erro, "<abort>");
      EXPECT_NE(Mensagens().find(c.mensagem), std::string::npos) << Mensagens();
      // A refused post keeps the record in edit, so the user can correct the field and try again
      // without typing the rest once more.
      EXPECT_EQ(T().State(), TDataSetState::dsEdit);
    } else {
      EXPECT_EQ(erro, "");
    }
    // Both snapshots are cut at the position of the last '|' in the earlier one, so what follows
    // it takes no part in the comparison. The text before it must match character for character.
    if (*c.mensagem) { EXPECT_EQ(Foto().substr(0, antes.rfind('|')), antes.substr(0, antes.rfind('|'))); }
    m_lista->Free();
    m_lista = nullptr;
    if (*c.mensagem) {
      // Rolling back to a savepoint undoes the work but leaves the savepoint standing. It is
      // released as well, so that the next case can set one of the same name at the same level.
      Exec("ROLLBACK TO SAVEPOINT caso");
      Exec("RELEASE SAVEPOINT caso");
    }
  }
}

TEST_F(Titulos, AbatimentoEhASomaDasOcorrencias) {
  Lista(501);
  T().Edit();
  // The 99 stands for a value typed by hand. The post replaces it by the sum of the title's
  // abatement occurrences, which is 0 as long as there are none.
  T().FieldByName("ABATIMENTO").SetAsFloat(99);
  T().Post();
  EXPECT_DOUBLE_EQ(T().FieldByName("ABATIMENTO").AsFloat(), 0);
  // the demo's abatement occurrence (type 2)
  Exec("INSERT INTO TALVO_FIN.HISTORICO_OCORRENCIA (ID_HISTORICO_OCORRENCIA, SEQUENCIAL_TITULO_PAGAR, "
       "ID_OCORRENCIA_PAGAR, COMPLEMENTO) VALUES (901, 501, 2, '30')");
  // No field is touched between Edit and Post: the sum is worked out by the post itself. The
  // amount comes from the occurrence's COMPLEMENTO, a text, so '30' becomes 30.
  T().Edit();
  T().Post();
  EXPECT_DOUBLE_EQ(T().FieldByName("ABATIMENTO").AsFloat(), 30);
}

TEST_F(Titulos, JanelaDeEmissaoDosAvulsos) {
  // the demo window is 5 days
  for (auto [dias, passa] : {std::pair{5, true}, std::pair{6, false}, std::pair{0, true}, std::pair{-1, false}}) {
    SCOPED_TRACE(dias);
    Lista(1);
    // The supplier and the number are filled in below so that the emission date is the one thing
    // left that can refuse the post.
    T().Insert();
    T().FieldByName("CODIGO_FORNECEDOR").SetAsInteger(10);
    T().FieldByName("RAZAO_SOCIAL_FORNECEDOR").SetAsString("AGROPECUARIA BOA VISTA LTDA");
    T().FieldByName("NUMERO_TITULO").SetAsString("A1");
    // dias counts back from today. 5 is the last day accepted and 6 the first one refused, 0 is
    // today, and -1 gives tomorrow, which is refused because a title cannot be emitted in the
    // future.
    T().FieldByName("DATA_EMISSAO").SetAsDateTime(platform::Date() - dias);
    ClearTranscript();
    const std::string erro = Erro([&] { T().Post(); });
    EXPECT_EQ(erro, passa ? "" : "<abort>");
    EXPECT_EQ(Vezes("Data de Emissão não permitida!"), passa ? 0 : 1);
    m_lista->Free();
    m_lista = nullptr;
  }
}

TEST_F(Titulos, ValoresDeUmTituloNovoNaCotacaoDoDia) {
  // The rate is dated yesterday, yet the title created today is converted with it: the day's own
  // quotation need not exist for a rate to be found.
  Exec("INSERT INTO TALVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA_COTACAO, VALOR) VALUES (2, TRUNC(SYSDATE) - 1, 5)");
  struct Caso {
    int indice;
    double total, titulo, atualizado, cambio;
  };
  // 1 (the real) has no quotation: the rate is 1; the dollar's is 5
  for (const Caso& c : {Caso{1, 100, 100, 100, 0}, Caso{2, 100, 500, 500, 5}}) {
    SCOPED_TRACE(c.indice);
    Lista(1);
    T().Insert();
    T().FieldByName("CODIGO_INDICE").SetAsInteger(c.indice);
    T().FieldByName("VALOR").SetAsFloat(100);
    // The conversion hangs on leaving the value's edit. Setting the field from code moves no
    // focus, so the exit handler is called by hand.
    F_Titulo_Pagar_Detalhe->DBEdit7Exit(nullptr);
    // The total and the open value stay in the title's own currency, while VALOR_TITULO and
    // VALOR_ATUALIZADO are in reais. In dollars that gives 100 for the first two and 100 x 5 = 500
    // for the others. For the real the factor used is 1, but VALOR_CAMBIO is left at 0.
    EXPECT_DOUBLE_EQ(T().FieldByName("VALOR_TOTAL").AsFloat(), c.total);
    EXPECT_DOUBLE_EQ(T().FieldByName("VALOR_TITULO").AsFloat(), c.titulo);
    EXPECT_DOUBLE_EQ(T().FieldByName("VALOR_ATUALIZADO").AsFloat(), c.atualizado);
    EXPECT_DOUBLE_EQ(T().FieldByName("VALOR_ABERTO").AsFloat(), 100);
    EXPECT_DOUBLE_EQ(T().FieldByName("VALOR_CAMBIO").AsFloat(), c.cambio);
    m_lista->Free();
    m_lista = nullptr;
  }
}

// ---- the editor ---------------------------------------------------------------------------------------

TEST_F(Titulos, AlteraEGravaPeloEditor) {
  Lista(501);
  TScriptedDriver script;
  // The steps are registered before the click on B_Altera, because the editor runs inside that
  // click and the click returns once the editor is closed. What the steps run into is collected
  // and read afterwards through Error and Pending.
  script.On(kEditor, [](TCustomForm& f) {
    UserType(f, "edmObservacao", "Pago em duas vezes");
    UserClick(f, "B_Grava");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script.Error(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Guardado("OBSERVACAO", 501), "Pago em duas vezes");
  EXPECT_EQ(Guardado("NUMERO_TITULO_BANCO", 501), "3102");
  // rfind with start 0 can match at the beginning alone, so a result of 0 means that the log text
  // starts with these words. The rest of it is left open.
  EXPECT_EQ(m_lista->Log_Talvo.rfind("Chave: 501; Emissao: ", 0), 0u) << m_lista->Log_Talvo;
}

TEST_F(Titulos, GravacaoTudoOuNada) {
  // The save writes the title and regenerates its cost rows from the invoice (cost system on).
  Exec("UPDATE TALVO.CONFIG_TALVO SET DATA_SISTEMA_CUSTO_NE = TRUNC(SYSDATE) - 400");
  // The invoice's own cost rows are removed first, so that the two inserted below, 100 and 200,
  // are the whole basis for the split checked at the end.
  Exec("DELETE FROM TALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 2002");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, VALOR) "
       "VALUES (900001, 2002, 100)");
  Exec("INSERT INTO TALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, VALOR) "
       "VALUES (900002, 2002, 200)");
  const std::string antes = Foto();
  int escritas = 0;
  // Pass n lets the n-th database write of the save fail. The loop has no bound of its own: it
  // ends at the first pass in which no write fails, and by then a failure at each earlier write
  // has been tried. If the save makes two writes, passes 1 and 2 fail and pass 3 goes through.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    // The list is opened anew in each pass, so neither cached changes nor the edit state of a
    // failed save reach the next one.
    Lista(501);
    bool falhou = false;
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      UserType(f, "edmObservacao", "nova");
      UserType(f, "DBEdit7", "1000");
      // The failure is armed after the typing and just before the save, so the count begins with
      // the save's first write. It is disarmed right after the click, before the checks and the
      // closing can write or read.
      platform::db::FailNthWrite(n);
      // The exception is caught inside the step, because the editor is still open and the step has
      // to go on: it checks the record and then leaves the form.
      try {
        UserClick(f, "B_Grava");
      } catch (const platform::Exception&) {
        falhou = true;
      }
      platform::db::FailNthWrite(0);
      if (falhou) {
        // the title stays in edit with what the user typed
        EXPECT_EQ(T().State(), TDataSetState::dsEdit);
        EXPECT_EQ(T().FieldByName("OBSERVACAO").AsString(), "nova");
        EXPECT_DOUBLE_EQ(T().FieldByName("VALOR").AsFloat(), 1000);
        // After a failed save the typed values are still pending, so leaving the editor asks
        // whether to save them. No is the answer that keeps the database as it was.
        script.Reply(mrNo, "Dados alterados");
        UserClick(f, "B_Sair");
      }
    });
    // An empty handler takes the errors that reach the application during the click, since a
    // failed write is expected here. It is removed after the click so that a later error is not
    // swallowed.
    Application->OnException = [](TObject*, const std::exception&) {};
    m_lista->B_Altera->Click();
    Application->OnException = nullptr;
    m_lista->Free();
    m_lista = nullptr;
    if (!falhou) {
      // The pass that went through had no n-th write to fail, so the save made n - 1 of them.
      escritas = n - 1;
      break;
    }
    // Wherever the failure struck, the whole snapshot must equal the one taken before the first
    // pass. This is also what lets the next pass start from the same data.
    EXPECT_EQ(Foto(), antes);
  }
  EXPECT_GE(escritas, 2);  // the title, then the block of its cost rows
  EXPECT_EQ(Guardado("VALOR", 501), "1000");
  // The value 1000 is spread in the proportion 100 to 200: 1000 x 100 / 300 = 333.33 and 1000 x
  // 200 / 300 = 666.67. The two rounded parts add up to 1000 again, with no cent left over.
  EXPECT_EQ(Coluna("SELECT VALOR FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501 ORDER BY 1"),
            "333,33;666,67");
}

TEST_F(Titulos, TabelaDeRateioTudoOuNada) {
  // The number of rows in the table is read from the demo data and not written into the test. It
  // has to be above zero, otherwise the final count would pass with nothing generated.
  const int itens = Valor("SELECT COUNT(*) FROM TALVO_GER.TABELA_RATEIO_ITEM WHERE ID_TABELA_RATEIO = 1").AsInteger();
  ASSERT_GT(itens, 0);
  Exec("UPDATE TALVO.CONFIG_TALVO SET PLANO_CONTAS_UNIFICADO = 1");  // the table's panel shows
  const std::string antes = Foto();
  // The button does its work in two units, first the title and then the block of cost rows, and
  // the failing write moves through both. The loop ends with the pass in which no write fails.
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    Lista(501);
    bool falhou = false;
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      // The observation gives the title a change to save and serves as the mark that tells, after
      // a failure, whether the title's own save had gone through.
      UserType(f, "edmObservacao", "rateada");
      UserSelectTab(f, "TabSheet2");
      UserType(f, "Edit2", "1");
      // Leaving Edit2 is what looks the table up: its name appears in Label44 and is used again in
      // the question below.
      UserFocus(f, "DBEdit13");
      EXPECT_EQ(dynamic_cast<TLabel&>(FindOn(f, "Label44")).Caption(), "ABATE E DESOSSA");
      {
        // The question gets a driver of its own, and its Done is not checked: when the title's
        // save fails, the question is not reached and the reply stays unused.
        TScriptedDriver pergunta;  // asked only once the title is saved
        pergunta.Reply(mrYes, "Deseja incluir a Distribuição Financeira com base na Tabela ABATE E DESOSSA?");
        platform::db::FailNthWrite(n);
        try {
          UserClick(f, "SpeedButton5");
        } catch (const platform::Exception&) {
          falhou = true;
        }
        platform::db::FailNthWrite(0);
      }
      // The title is in edit after the button whether or not a write failed, and what was typed is
      // still there. After a success the editor is therefore ready for more changes.
      EXPECT_EQ(T().State(), TDataSetState::dsEdit);
      EXPECT_EQ(T().FieldByName("OBSERVACAO").AsString(), "rateada");
      if (falhou) {
        // no row of the table without the others
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501")
                      .AsInteger(), 0);
      }
      // Whether the editor asks on leaving depends on where the failure struck. The reply is
      // queued under the conditions that mean unsaved changes, because one left unused would make
      // Done false at the end.
      if (T().UpdatesPending() || core::RegistroAlterado(&T())) script.Reply(mrNo, "Dados alterados");
      UserClick(f, "B_Sair");
    });
    Application->OnException = [](TObject*, const std::exception&) {};
    m_lista->B_Altera->Click();
    Application->OnException = nullptr;
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    m_lista->Free();
    m_lista = nullptr;
    if (!falhou) break;
    // the save failed: the title as before; the table's block failed: the title saved, no cost rows
    if (Guardado("OBSERVACAO", 501) != "rateada") { EXPECT_EQ(Foto(), antes); }
    // A pass that failed in the cost rows has already stored the observation. It is cleared so
    // that the next pass starts from the same title and the mark can again tell the two kinds of
    // failure apart.
    Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET OBSERVACAO = NULL WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501").AsInteger(),
            itens);
  EXPECT_EQ(Guardado("OBSERVACAO", 501), "rateada");
}

TEST_F(Titulos, TabelaDeRateioQueNaoENumeroInteiro) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET PLANO_CONTAS_UNIFICADO = 1");
  // "1a" begins with a valid number and "1.5" is a number but not a whole one, so both would slip
  // through a check that is satisfied with the leading digits.
  for (const char* tabela : {"1a", "1.5"}) {
    SCOPED_TRACE(tabela);
    Lista(501);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      UserSelectTab(f, "TabSheet2");
      UserType(f, "Edit2", tabela);
      ClearTranscript();
      // The refusal shows its message first and then aborts, and the abort comes out of the click
      // itself. The transcript was emptied just before, so the message found belongs to this
      // click.
      EXPECT_THROW(UserClick(f, "SpeedButton5"), platform::EAbort);
      EXPECT_NE(TranscriptText().find("A tabela informada (" + std::string(tabela) + ") não é um número válido!"),
                std::string::npos)
          << TranscriptText();
      // The focus is put back on the table's edit, where the user has to correct the number.
      EXPECT_EQ(f.ActiveControl()->Name(), "Edit2");
      if (T().UpdatesPending() || core::RegistroAlterado(&T())) script.Reply(mrNo, "Dados alterados");
      UserClick(f, "B_Sair");
    });
    m_lista->B_Altera->Click();
    EXPECT_TRUE(script.Done()) << script.Pending() << script.Error();
    m_lista->Free();
    m_lista = nullptr;
  }
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 501").AsInteger(), 0);
}

TEST_F(Titulos, OutrasDespesasDesvinculaNaGravacao) {
  // The pass without saving comes first because it leaves the title and its link as they were.
  // After the saving pass there would be no invoice link left to test.
  for (bool grava : {false, true}) {
    SCOPED_TRACE(grava);
    Lista(501);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      UserFocus(f, "RG_Origem");
      // The question comes up during the selection itself, so its answer has to be waiting before
      // the option is chosen. Index 3 of the group is origin "D".
      script.Reply(mrYes, "As notas relacionadas ao título serão excluidas!");
      UserSelect(f, "RG_Origem", 3);
      // nothing is unlinked before the save
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 501").AsInteger(), 1);
      if (grava) {
        UserClick(f, "B_Grava");
      } else {
        script.Reply(mrNo, "Dados alterados");
        UserClick(f, "B_Sair");
      }
    });
    m_lista->B_Altera->Click();
    EXPECT_EQ(script.Error(), "");
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 501").AsInteger(),
              grava ? 0 : 1);
    // The save undoes the link on both sides: the due-date row of the invoice no longer points to
    // the title, and the title loses its invoice key and takes origin "D". Leaving with No keeps
    // both sides and origin "M".
    EXPECT_EQ(Guardado("SEQUENCIAL_NOTA_ENTRADA", 501), grava ? "<null>" : "2002");
    EXPECT_EQ(Guardado("ORIGEM", 501), grava ? "D" : "M");
    m_lista->Free();
    m_lista = nullptr;
  }
}

TEST_F(Titulos, OutrasDespesasRecusadaVolta) {
  Lista(501);
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    UserFocus(f, "RG_Origem");
    script.Reply(mrNo, "Confirma a exclusão?");
    UserSelect(f, "RG_Origem", 3);
    // A refused change puts the group back on index 0, the invoice origin. No reply is queued for
    // leaving, so the editor must also regard the record as unchanged, or the close would stop at
    // a question nobody answers.
    EXPECT_EQ(dynamic_cast<TDBRadioGroup&>(FindOn(f, "RG_Origem")).ItemIndex(), 0);
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script.Error(), "");
  EXPECT_EQ(Guardado("ORIGEM", 501), "M");
}

TEST_F(Titulos, TituloAprovadoSomenteLeitura) {
  Lista(503);
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    auto& editor = dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f);
    // An approved title opens without entering edit, so besides the disabled controls the dataset
    // itself is in browse and would not take a change.
    EXPECT_FALSE(editor.AtivaOuDesativa);
    EXPECT_EQ(T().State(), TDataSetState::dsBrowse);
    for (TControl* c : {static_cast<TControl*>(editor.DBEdit7), static_cast<TControl*>(editor.DBEdit15),
                        static_cast<TControl*>(editor.DBEdit4), static_cast<TControl*>(editor.DBEdit2)})
      EXPECT_FALSE(c->Enabled()) << c->Name();
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script.Error(), "");
  // with changes allowed for the company it opens in edit
  Exec("UPDATE TALVO_FIN.PARAMETROS SET ALTERA_TITULO_PAGAR = 1 WHERE CODIGO_EMPRESA = 2");
  TScriptedDriver script2;
  // The same list form is used again after the parameter was changed, so the permission has to be
  // read at each opening of the editor and not just once with the list.
  script2.On(kEditor, [&](TCustomForm& f) {
    EXPECT_TRUE(dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f).AtivaOuDesativa);
    EXPECT_EQ(T().State(), TDataSetState::dsEdit);
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script2.Error(), "");
}

TEST_F(Titulos, AprovadoComAprovacaoDePagamento) {
  // changes allowed for the company, approval of payments on: a Previsões title keeps its values open
  Exec("UPDATE TALVO.CONFIG_TALVO SET APROVACAO_PAGAMENTO = 1");
  Exec("UPDATE TALVO_FIN.PARAMETROS SET ALTERA_TITULO_PAGAR = 1 WHERE CODIGO_EMPRESA = 2");
  // The same approved title is opened with two origins. "P" leaves the values and the due date
  // open, "D" locks them, and DBEdit1 stays open for both, so the lock is on single controls and
  // not on the whole form.
  for (auto [origem, aberto] : {std::pair{"P", true}, std::pair{"D", false}}) {
    SCOPED_TRACE(origem);
    Exec(std::string("UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = '") + origem + "' WHERE SEQUENCIAL_TITULO_PAGAR = 503");
    Lista(503);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      auto& e = dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f);
      for (TControl* c : {static_cast<TControl*>(e.DBEdit7), static_cast<TControl*>(e.DBEdit15),
                          static_cast<TControl*>(e.DBDateEdit3)})
        EXPECT_EQ(c->Enabled(), aberto) << c->Name();
      EXPECT_TRUE(e.DBEdit1->Enabled());
      UserClick(f, "B_Sair");
    });
    m_lista->B_Altera->Click();
    EXPECT_EQ(script.Error(), "");
    m_lista->Free();
    m_lista = nullptr;
  }
}

TEST_F(Titulos, OrigensNoEditor) {
  // grupo tells whether the origin can be changed, empresa whether the company's edit is open, and
  // notaVisivel whether the tab of the linked document shows.
  struct Caso {
    const char* origem;
    bool grupo, empresa, notaVisivel;
  };
  // The three locks do not move together. "M" fixes the company but lets the origin change, "A"
  // does the reverse, and "L" closes both and the value too. A new origin needs a row of its own
  // here, since it cannot be derived from the others.
  const Caso casos[] = {{"M", true, false, true},  {"T", true, true, true}, {"A", false, true, true},
                        {"D", true, true, false},  {"P", true, true, false}, {"O", false, true, false},
                        {"L", false, false, false}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.origem);
    Exec(std::string("UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = '") + c.origem + "' WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    Lista(501);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      auto& e = dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f);
      EXPECT_EQ(e.RG_Origem->Enabled(), c.grupo);
      EXPECT_EQ(e.DBEdit20->Enabled(), c.empresa);
      EXPECT_EQ(e.TabSheet6->TabVisible(), c.notaVisivel);
      // One tab serves two origins: for "A" it carries another caption. The caption is checked
      // even where the tab is hidden, so it has to be set back when the next title is not of
      // origin "A".
      EXPECT_EQ(e.TabSheet6->Caption(), std::string(c.origem) == "A" ? "Compensação" : "Nota Entrada");
      EXPECT_EQ(e.DBEdit7->Enabled(), std::string(c.origem) != "L");
      EXPECT_TRUE(e.edmObservacaoPagEletronico->Enabled());
      EXPECT_EQ(e.B_Novo->Visible(), std::string(c.origem) != "T");
      UserClick(f, "B_Sair");
    });
    m_lista->B_Altera->Click();
    EXPECT_EQ(script.Error(), "");
    // after the close every lock of origin L is lifted, the emission date excepted
    EXPECT_TRUE(F_Titulo_Pagar_Detalhe->DBEdit7->Enabled());
    m_lista->Free();
    m_lista = nullptr;
  }
}

TEST_F(Titulos, LocalDeCobrancaNoMetodoC) {
  Exec("UPDATE TALVO.CONFIG_TALVO SET CALCULO_FATURAMENTO = 'METODO_C'");
  struct Caso {
    const char* prepara;
    bool local;
  };
  const Caso casos[] = {
      // (origin D: an invoice title's collection place follows the user's parameters afterwards)
      // due in 10 days, pending approval: open
      {"UPDATE TALVO_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'N', ORIGEM = 'D' WHERE SEQUENCIAL_TITULO_PAGAR = 501",
       true},
      // due tomorrow and vistado: locked
      {"UPDATE TALVO_FIN.TITULO_PAGAR SET SITUACAO_APROVACAO = 'V', DATA_VENCIMENTO_ORIGINAL = TRUNC(SYSDATE) + 1 "
       "WHERE SEQUENCIAL_TITULO_PAGAR = 501", false},
      // the same title integrated from the legacy system: open
      {"UPDATE TALVO_FIN.TITULO_PAGAR SET NUMERO_RECNO_DATAFLEX = 7 WHERE SEQUENCIAL_TITULO_PAGAR = 501", true},
  };
  // The updates add up, since nothing is undone between the passes. The third case sets just the
  // legacy number and relies on the second for the near due date and the approval state, so the
  // order of the cases must be kept.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.prepara);
    Exec(c.prepara);
    Lista(501);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      auto& e = dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f);
      EXPECT_EQ(e.DBEdit13->Enabled(), c.local);
      EXPECT_EQ(e.Label6->Caption(), "Movimento");
      UserClick(f, "B_Sair");
    });
    m_lista->B_Altera->Click();
    EXPECT_EQ(script.Error(), "");
    m_lista->Free();
    m_lista = nullptr;
  }
}

TEST_F(Titulos, FavorecidoEContrato) {
  // supplier 10 (entity 110) pays supplier 11 (entity 111) into a person's account
  Exec("INSERT INTO TALVO_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, ID_ENTIDADE_FAVORECIDO, "
       "CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, TIPO_PESSOA_FAVORECIDO) "
       "VALUES (1, 110, 111, 1, '1234', '5', '777', '9', 'F')");
  Exec("UPDATE TALVO.CONFIG_TALVO SET MASCARA_CPF = '000.000.000-00;0;_'");
  Exec("INSERT INTO TALVO_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, TIPO) VALUES (1, 'FO')");
  Exec("INSERT INTO TALVO_FIN.CONTRATO (ID_CONTRATO, ID_TIPO_CONTRATO, CODIGO_FORNECEDOR) VALUES (7, 1, 11)");
  // Contract 8 names no supplier, so its column is null. That is the case accepted below for a
  // title of supplier 10.
  Exec("INSERT INTO TALVO_FIN.CONTRATO (ID_CONTRATO, ID_TIPO_CONTRATO) VALUES (8, 1)");
  Lista(501);
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    auto& e = dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f);
    UserSelectTab(f, "tbFavorecido");
    // supplier 12 is favoured by no account of supplier 10
    UserType(f, "edtFavorecido", "12");
    ClearTranscript();
    // Moving the focus off the edit is what runs the lookup, and a refusal aborts the move. The
    // transcript is emptied before it, so that exactly one message can be counted.
    EXPECT_EQ(Erro([&] { UserFocus(f, "DBEdit1"); }), "<abort>");
    EXPECT_EQ(Vezes("Favorecido inválido, ou não ativo no Sistema!"), 1);
    EXPECT_TRUE(T().FieldByName("RAZAO_FAVORECIDO").IsNull());
    UserType(f, "edtFavorecido", "11");
    UserFocus(f, "DBEdit1");
    EXPECT_EQ(T().FieldByName("RAZAO_FAVORECIDO").AsString(), "D'AVILA INSUMOS AGRICOLAS LTDA");
    // These fields are put together from several columns: bank code and name, account and digit.
    // Account '777' with digit '9' becomes "777-9".
    EXPECT_EQ(T().FieldByName("BANCO_FAV").AsString(), "1-Banco do Brasil SA");
    EXPECT_EQ(T().FieldByName("CONTA_CORRENTE_FAV").AsString(), "777-9");
    // The label and the mask follow the kind of person on the account, here 'F', and not the
    // payee's own registration. The mask is taken from the configuration set above.
    EXPECT_EQ(e.lblCNPJ->Caption(), "CPF");
    EXPECT_EQ(T().FieldByName("CGC_FAVORECIDO").EditMask, "000.000.000-00;0;_");
    // a contract: another supplier's is refused, one without a supplier is accepted
    UserFocus(f, "RG_Origem");
    UserSelect(f, "RG_Origem", 1);  // "Contratos" shows the contract's controls
    UserType(f, "DBEdit18", "7");
    ClearTranscript();
    EXPECT_EQ(Erro([&] { UserFocus(f, "DBEdit1"); }), "<abort>");
    EXPECT_EQ(Vezes("Este contrato não pertence a este fornecedor !"), 1);
    UserType(f, "DBEdit18", "8");
    EXPECT_EQ(Erro([&] { UserFocus(f, "DBEdit1"); }), "");
    script.Reply(mrNo, "Dados alterados");
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script.Error(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(Titulos, PainelDeFechamentoDeCambio) {
  // in dollars the panel shows; back in reais it hides and its values are cleared
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET CODIGO_INDICE = 2, DATA_FECHAMENTO_CAMBIO = TRUNC(SYSDATE), "
       "VALOR_FECHAMENTO_CAMBIO = 5.1 WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  Lista(501);
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    auto& e = dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f);
    EXPECT_TRUE(e.pnlFechamentoCambio->Visible());
    EXPECT_TRUE(e.Label45->Visible());  // the day's quotation of a third currency
    UserType(f, "DBEdit4", "1");
    // The new currency takes effect when the focus leaves its edit. That step fills the
    // description, hides the panel and clears the closing date and value, so that no exchange data
    // stays behind on a title in reais.
    UserFocus(f, "DBEdit7");
    EXPECT_FALSE(e.pnlFechamentoCambio->Visible());
    EXPECT_TRUE(T().FieldByName("DATA_FECHAMENTO_CAMBIO").IsNull());
    EXPECT_DOUBLE_EQ(T().FieldByName("VALOR_FECHAMENTO_CAMBIO").AsFloat(), 0);
    EXPECT_EQ(T().FieldByName("DESCRICAO_INDICE").AsString(), "REAL");
    script.Reply(mrNo, "Dados alterados");
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script.Error(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(Titulos, CodigoNaoNumericoRecusado) {
  Lista(501);
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    UserType(f, "DBEdit13", "ABC");
    ClearTranscript();
    // The text is checked as the focus leaves, before it becomes the field's value. The abort
    // stops the move, so the focus is still on the edit afterwards.
    EXPECT_EQ(Erro([&] { UserFocus(f, "DBEdit1"); }), "<abort>");
    EXPECT_NE(Mensagens().find("O código informado (ABC) não é um número válido!"), std::string::npos) << Mensagens();
    EXPECT_EQ(f.ActiveControl(), &FindOn(f, "DBEdit13"));
    script.Reply(mrNo, "Dados alterados");
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  // The code stored for the title is still 2: neither the refused text nor the way out with No has
  // reached the database.
  EXPECT_EQ(Guardado("CODIGO_EMPRESA_LOCAL", 501), "2");
}

TEST_F(Titulos, BancoEEmpresaPermitida) {
  Lista(501);
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    UserType(f, "DBEdit10", "1");
    UserFocus(f, "DBEdit1");
    EXPECT_EQ(T().FieldByName("NOME_BANCO").AsString(), "Banco do Brasil SA");
    // a company the user may not use is refused with the focus on its edit
    UserType(f, "DBEdit13", "99");
    ClearTranscript();
    EXPECT_EQ(Erro([&] { UserFocus(f, "DBEdit1"); }), "<abort>");
    EXPECT_EQ(Vezes("Empresa não permitida!"), 1) << Mensagens();
    EXPECT_EQ(f.ActiveControl(), &FindOn(f, "DBEdit13"));
    // An allowed company has to be typed before going on, because the edit does not let go of the
    // focus while its code is refused, and the close would stop there too.
    UserType(f, "DBEdit13", "2");
    UserFocus(f, "DBEdit1");
    script.Reply(mrNo, "Dados alterados");
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script.Error(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(Titulos, PesquisaDaLista) {
  // title 503 of the supplier with a quote in its name, settled today
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET CODIGO_FORNECEDOR = 11, DATA_BAIXA = TRUNC(SYSDATE) "
       "WHERE SEQUENCIAL_TITULO_PAGAR = 503");
  // The form is created and shown step by step here, because this test is about the filter with
  // which the list opens for the user and not about a list opened for given flags.
  Application->CreateForm(m_lista);
  TF_Titulo_Pagar& l = *m_lista;
  l.FormShow(nullptr);
  // The keys are collected by walking the dataset, which leaves it at its end. Whatever needs a
  // current row afterwards has to locate it again, as cor does.
  auto chaves = [&] {
    std::set<int> c;
    for (T().First(); !T().Eof(); T().Next()) c.insert(T().FieldByName("SEQUENCIAL_TITULO_PAGAR").AsInteger());
    return c;
  };
  // shown: all companies, open titles not yet due
  EXPECT_EQ(l.Combo_Empresa->Text(), "<Todas>");
  std::set<int> c = chaves();
  EXPECT_TRUE(c.count(501) && !c.count(502) && !c.count(503));
  // company 2, every state, the value above 1000
  for (std::size_t i = 0; i < l.Combo_Empresa->Items().Count(); ++i)
    if (l.Combo_Empresa->Items()[i].find("02)") != std::string::npos) l.Combo_Empresa->UserSelect(static_cast<int>(i));
  // The company was found in the combo by the "02)" in its text, and the form gives it back as the
  // number 2, so the position in the combo does not matter.
  EXPECT_EQ(l.EmpresaSelecionada(), 2);
  l.CheckBox2->SetChecked(true);
  l.CheckBox3->SetChecked(true);
  // The field is chosen before the comparison, since the choice of the field decides which
  // comparisons are offered: six for the value, nine for the name below.
  l.ComboBox1->UserSelect(9);
  ASSERT_EQ(l.ComboBox2->Items().Count(), 6u) << "the value takes the comparisons only";
  l.ComboBox2->UserSelect(3);  // ">"
  l.Word_Search->SetText("1000");
  l.B_PesquisaClick(nullptr);
  EXPECT_EQ(chaves(), (std::set<int>{501, 502}));
  // The colour belongs to a grid row, so the title is located first and its record number picks
  // the row.
  auto cor = [&](int chave) {
    EXPECT_TRUE(T().Locate("SEQUENCIAL_TITULO_PAGAR", Variant(chave)));
    return l.DBGrid1->RowStyle(T().RecNo()).TextColor;
  };
  EXPECT_EQ(cor(501), clBlue) << "open, due in 10 days";
  EXPECT_EQ(cor(502), clRed) << "open, due 3 days ago";
  // a value the field cannot take: the message, the list as it was
  {
    // The message is answered with OK and the search then aborts. It has to stop before the query
    // is touched, because the keys checked after it must still be those of the last good search.
    TScriptedDriver s;
    s.Reply(mrOk, "O valor informado (abc) não serve ao campo Valor!");
    l.Word_Search->SetText("abc");
    EXPECT_THROW(l.B_PesquisaClick(nullptr), platform::EAbort);
    EXPECT_TRUE(s.Done()) << s.Pending();
  }
  EXPECT_EQ(chaves(), (std::set<int>{501, 502}));
  // the payee's name containing a quote, typed in lower case
  l.ComboBox1->UserSelect(4);
  ASSERT_EQ(l.ComboBox2->Items().Count(), 9u);
  EXPECT_EQ(l.ComboBox2->Text(), "Contendo");
  // The quote has to reach the query as part of the text and not as the end of a literal. The name
  // is stored in capitals, so a match also shows that this search ignores case.
  l.Word_Search->SetText("d'avila");
  l.B_PesquisaClick(nullptr);
  EXPECT_EQ(chaves(), (std::set<int>{503}));
  EXPECT_EQ(cor(503), clWindowText) << "settled";
  l.RadioIdentico->SetChecked(true);
  l.B_PesquisaClick(nullptr);
  EXPECT_TRUE(chaves().empty()) << "as typed, lower case finds nothing";
  // "PagFor" ticks the open and due boxes and clears the settled one; "Liquidados" clears it again
  l.CheckBox1->SetChecked(false);
  l.CheckBox3->SetChecked(false);
  // The settled box was ticked earlier in this test, so its clearing is seen here together with
  // the ticking of the other two. The boxes change one another in their handlers, and a change to
  // one has to keep these pairs consistent.
  l.CheckBox4->SetChecked(true);
  EXPECT_TRUE(l.CheckBox1->Checked() && l.CheckBox3->Checked() && !l.CheckBox2->Checked());
  l.CheckBox2->SetChecked(true);
  EXPECT_FALSE(l.CheckBox4->Checked());
}

TEST_F(Titulos, RespostasAoFechar) {
  struct Caso {
    int resposta;
    const char* guardado;  // the stored observation afterwards
    bool naoGravou;
  };
  for (const Caso& c : {Caso{mrYes, "sim", false}, Caso{mrNo, "<null>", true}, Caso{mrCancel, "<null>", false}}) {
    SCOPED_TRACE(c.resposta);
    Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET OBSERVACAO = NULL WHERE SEQUENCIAL_TITULO_PAGAR = 501");
    Lista(501);
    TScriptedDriver script;
    script.On(kEditor, [&](TCustomForm& f) {
      UserType(f, "edmObservacao", "sim");
      // The focus leaves the memo before the form is closed, so that the typed text has been
      // handed to the record when the editor looks for changes.
      UserFocus(f, "DBEdit1");
      script.Reply(c.resposta, "Dados alterados. Deseja gravar o registro?");
      // Cancel keeps the editor open: it is left with No
      if (c.resposta == mrCancel)
        script.On(kEditor, [&](TCustomForm& g) {
          EXPECT_TRUE(g.Visible());
          script.Reply(mrNo, "Dados alterados");
          UserClick(g, "B_Sair");
        });
      // The answer decides what this click does. Yes stores "sim" and closes, No drops the text
      // and closes, Cancel stops the close. For Cancel a second step was registered beforehand,
      // since the form goes on running and has to be left in another way.
      UserClick(f, "B_Sair");
    });
    m_lista->B_Altera->Click();
    EXPECT_EQ(script.Error(), "");
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(Guardado("OBSERVACAO", 501), c.guardado);
    // nao_gravou is also expected after Cancel, because that pass ends with a No in its second
    // step. It is false just for the answer that stored the title.
    EXPECT_EQ(F_Titulo_Pagar_Detalhe->nao_gravou, c.naoGravou || c.resposta == mrCancel);
    m_lista->Free();
    m_lista = nullptr;
  }
}

TEST_F(Titulos, PrazoMinimoAoFechar) {
  Exec("UPDATE TALVO_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 400 WHERE CODIGO_EMPRESA = 2");
  Lista(501);
  TScriptedDriver script;
  // Two steps are registered for the same editor. The first click on B_Sair is refused, so the
  // form stays open and the second step takes over.
  script.On(kEditor, [&](TCustomForm& f) {
    ClearTranscript();
    UserClick(f, "B_Sair");
  });
  script.On(kEditor, [&](TCustomForm& f) {
    // the close was refused: the form stays, on the Document tab
    EXPECT_EQ(Vezes("O prazo de vencimento deve ser maior que 400 dias!"), 1);
    EXPECT_TRUE(f.Visible());
    // The limit is lowered while the editor is open, and the next close accepts it, so the
    // parameter is read at the time of closing. The title is due in 10 days: too soon for 400,
    // enough for 5.
    Exec("UPDATE TALVO_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 5 WHERE CODIGO_EMPRESA = 2");
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script.Error(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
}

TEST_F(Titulos, HistoricoComEstorno) {
  Lista(502);
  T().Edit();
  auto& e = *F_Titulo_Pagar_Detalhe;
  // The history is loaded by a call of its own and has to be loaded again after rows are inserted,
  // as further down.
  e.AbreBaixas();
  std::string linhas;
  for (e.Q_Baixa->First(); !e.Q_Baixa->Eof(); e.Q_Baixa->Next())
    linhas += e.Q_Baixa->FieldByName("ESTORNO").AsString() + ":" + e.Q_Baixa->FieldByName("VALOR_BRUTO").AsString() +
              ":" + e.Q_Baixa->FieldByName("DOCUMENTO").AsString() + ";";
  // The reversed payment 2002 takes three lines: two with flag 0 and one with flag 1, whose
  // document carries "(EST)" in place of "(TED)". The amount of the reversal is shown as a
  // positive number, so the flag is what tells it apart. The text also fixes the order of the
  // lines.
  EXPECT_EQ(linhas, "0:3000:(CHQ) 1001;0:1000:(TED) 2002;0:1000:(TED) 2002;1:1000:(EST) 2002;");
  // an invoice payment and one awaiting approval (a settled one of the workflow is not listed)
  Exec("INSERT INTO TALVO_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, DATA, DATA_CRIACAO, "
       "VALOR_LIQUIDO, VALOR_BRUTO) VALUES (1, 502, TRUNC(SYSDATE), SYSDATE, 50, 50)");
  // The closing bracket of each literal is cut off and the date added behind it: "(1, 502, 'P',
  // 60)" becomes "(1, 502, 'P', 60, TRUNC(SYSDATE) + 1)". The date is tomorrow's.
  for (const char* w : {"(1, 502, 'P', 60)", "(2, 502, 'A', 70)"})
    Exec(std::string("INSERT INTO TALVO_GER.PAGAMENTO_FATURA_WF (ID_PAGAMENTO_FATURA_WF, SEQUENCIAL_TITULO_PAGAR, "
                     "SITUACAO, VALOR_BRUTO, DATA) VALUES ") + std::string(w).substr(0, std::string(w).size() - 1) +
         ", TRUNC(SYSDATE) + 1)");
  e.AbreBaixas();
  std::string situacoes;
  for (e.Q_Baixa->First(); !e.Q_Baixa->Eof(); e.Q_Baixa->Next())
    situacoes += e.Q_Baixa->FieldByName("SITUACAO").AsString() + ":" + e.Q_Baixa->FieldByName("VALOR_BRUTO").AsString() +
                 ":" + e.Q_Baixa->FieldByName("DOCUMENTO").AsString() + ";";
  EXPECT_EQ(situacoes, "Aprovado:3000:(CHQ) 1001;Aprovado:1000:(TED) 2002;Aprovado:1000:(TED) 2002;"
                       "Aprovado:1000:(EST) 2002;Aprovado:50:(DUP) 3101;Aguardando Aprovação:60:(DUP) 3101;");
  // The loop has run to the end, so the query still stands on its last row, the payment awaiting
  // approval. Such a row has no reconciliation mark.
  EXPECT_EQ(e.Q_Baixa->FieldByName("CONCILIADO").AsString(), "");
  // The reversed 1000 counts once although its document fills three lines, so the payments give
  // 3000 + 1000 = 4000. With the invoice payment of 50 and the awaiting one of 60 the sum is 4110.
  EXPECT_DOUBLE_EQ(e.TotalBaixasSemModalidade(), 4000 + 50 + 60);
  // a payment tied to a modality leaves the sum
  Exec("UPDATE TALVO_FIN.PAGAMENTO_TITULO SET ID_TITULO_PAGAR_MODALIDADE = 1 WHERE ID_PAGAMENTO_TITULO = 1");
  // The sum falls by the 3000 of payment 1, from 4110 to 1110. The history is not loaded again in
  // between, so the total does not depend on the lines fetched earlier.
  EXPECT_DOUBLE_EQ(e.TotalBaixasSemModalidade(), 1000 + 50 + 60);
  T().Cancel();
}

TEST_F(Titulos, RodapeComMoedasEstrangeiras) {
  Exec("INSERT INTO TALVO_FIN.INDICE (CODIGO_INDICE, DESCRICAO, CIFRA) VALUES (3, 'EURO', '€')");
  struct Caso {
    const char* prepara;
    const char* estrangeira1;  // "" hidden
    const char* estrangeira2;
    int aberto;  // the line of the open value, the lines above it shown
  };
  // The changes stay in force from case to case. The third pays in the currency already shown on
  // the first foreign line and adds nothing; the fourth brings in currency 3 for the second
  // payment, and this one needs the second line.
  const Caso casos[] = {
      {"UPDATE TALVO.CONFIG_TALVO SET MOEDA_ESTRANGEIRA1 = NULL", "", "", 3},
      {"UPDATE TALVO.CONFIG_TALVO SET MOEDA_ESTRANGEIRA1 = 2", "Liquidado (US$) ", "", 4},
      {"UPDATE TALVO_FIN.PAGAMENTO_TITULO SET MOEDA_PAGAMENTO = 2 WHERE ID_PAGAMENTO_TITULO = 1", "Liquidado (US$) ", "",
       4},
      {"UPDATE TALVO_FIN.PAGAMENTO_TITULO SET MOEDA_PAGAMENTO = 3 WHERE ID_PAGAMENTO_TITULO = 2", "Liquidado (US$) ",
       "Liquidado (€) ", 5},
  };
  Lista(502);
  auto& e = *F_Titulo_Pagar_Detalhe;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.prepara);
    Exec(c.prepara);
    e.CompoeRodape();
    EXPECT_EQ(e.lbMoedaNacional->Caption(), "Moeda Nacional (R$) ");
    EXPECT_EQ(e.LbEstrangeira1->Visible(), *c.estrangeira1 != 0);
    if (*c.estrangeira1) { EXPECT_EQ(e.LbEstrangeira1->Caption(), c.estrangeira1); }
    EXPECT_EQ(e.LbEstrangeira2->Visible(), *c.estrangeira2 != 0);
    if (*c.estrangeira2) { EXPECT_EQ(e.LbEstrangeira2->Caption(), c.estrangeira2); }
    // the open value closes up under the last line shown and the footer ends below it
    EXPECT_EQ(e.DBText11->Top(), 20 + c.aberto * 17);
    EXPECT_EQ(e.DBText11->Top(), dynamic_cast<TControl&>(FindOn(e, "lbEmAberto")).Top());
    EXPECT_EQ(e.pMoedaNacional->Height(), 20 + (c.aberto + 1) * 17 + 4);
    EXPECT_EQ(e.pLegenda->Height(), e.pMoedaNacional->Height());
  }
}

TEST_F(Titulos, PesquisasDoCabecalhoEDoDocumento) {
  // 501 as another expense, of no invoice, with the academic origin in use
  Exec("UPDATE TALVO_FIN.TITULO_PAGAR SET ORIGEM = 'D', SEQUENCIAL_NOTA_ENTRADA = NULL WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  Exec("DELETE FROM TALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 501");
  Exec("UPDATE TALVO.CONFIG_TALVO SET UTILIZA_ACADEMICO = 1");
  // supplier 10's account favouring supplier 11
  Exec("INSERT INTO TALVO_FIN.CONTA_CORRENTE_ENTIDADE (ID_CONTA_CORRENTE_ENTIDADE, ID_ENTIDADE, ID_ENTIDADE_FAVORECIDO, "
       "CODIGO_BANCO, AGENCIA, DIGITO_AGENCIA, CONTA, DIGITO_CONTA, TIPO_PESSOA_FAVORECIDO) "
       "VALUES (1, 110, 111, 1, '1234', '5', '777', '9', 'J')");
  // contracts: 7 of supplier 11, 8 of none (its kind names supplier 12), 9 of supplier 10, 10 of a receivable kind
  Exec("INSERT INTO TALVO_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, TIPO, CODIGO_FORNECEDOR_TIT) VALUES (1, 'FO', 12)");
  Exec("INSERT INTO TALVO_FIN.TIPO_CONTRATO (ID_TIPO_CONTRATO, TIPO) VALUES (2, 'CL')");
  for (const char* c : {"7, 1, 11", "8, 1, NULL", "9, 1, 10", "10, 2, 10"})
    Exec(std::string("INSERT INTO TALVO_FIN.CONTRATO (ID_CONTRATO, ID_TIPO_CONTRATO, CODIGO_FORNECEDOR) VALUES (") + c +
         ")");
  // enrolments: 44 in a course of company 2, 45 of company 1
  Exec("INSERT INTO TALVO_ACAD.CURSO (ID_CURSO, CODIGO_EMPRESA) VALUES (1, 2)");
  Exec("INSERT INTO TALVO_ACAD.CURSO (ID_CURSO, CODIGO_EMPRESA) VALUES (2, 1)");
  Exec("INSERT INTO TALVO_ACAD.SERIE (ID_SERIE, ID_CURSO) VALUES (1, 1)");
  Exec("INSERT INTO TALVO_ACAD.SERIE (ID_SERIE, ID_CURSO) VALUES (2, 2)");
  Exec("INSERT INTO TALVO_ACAD.PESSOA (ID_PESSOA, NOME) VALUES (5, 'MARIA')");
  Exec("INSERT INTO TALVO_ACAD.MATRICULA (ID_MATRICULA, ID_SERIE, ANO, ID_PESSOA_MATRICULADA, SITUACAO) "
       "VALUES (44, 1, 2026, 5, 'ATIVA')");
  Exec("INSERT INTO TALVO_ACAD.MATRICULA (ID_MATRICULA, ID_SERIE, ANO, ID_PESSOA_MATRICULADA, SITUACAO) "
       "VALUES (45, 2, 2026, 5, 'ATIVA')");
  Lista(501);
  /// The dialog's listed values of `coluna` (and of `outra`), then the row of `valor` chosen (or the dialog
  /// cancelled).
  auto escolhe = [](TScriptedDriver& s, const char* dialogo, const char* coluna, const Variant& valor,
                    std::string& listados, const char* outra = nullptr, std::string* outros = nullptr) {
    // The step keeps a reference to listados and the pointer outros, so both strings have to live
    // until the dialog has run. The other arguments are copied.
    s.On(dialogo, [=, &listados](TCustomForm& p) {
      TQuery& q = std::string(dialogo) == "F_PesquisaGlobal" ? *core::F_PesquisaGlobal->Query
                                                               : *core::F_PesquisaGlobal5->Query;
      // The whole list is read before a row is chosen, so the test can check what the dialog
      // offered and not just what came back from it.
      for (q.First(); !q.Eof(); q.Next()) {
        listados += (listados.empty() ? "" : ";") + q.FieldByName(coluna).AsString();
        if (outra) *outros += q.FieldByName(outra).AsString() + ";";
      }
      if (valor.IsNull()) {
        UserClick(p, "B_Cancela");
        return;
      }
      // The dialog returns the row on which its query stands, so the row is located first and
      // confirmed afterwards.
      ASSERT_TRUE(q.Locate(coluna, valor)) << coluna << " " << listados;
      UserClick(p, "B_OK");
    });
  };
  // nome is a field that the choice has to fill along with the code. A null nomeEsperado asks just
  // that it is not empty.
  struct Caso {
    const char *botao, *dialogo, *coluna;
    Variant valor;
    const char *campo, *esperado, *nome, *nomeEsperado;
  };
  const Caso casos[] = {
      {"B_Local", "F_PesquisaGlobal5", "Código Empresa", Variant(1), "CODIGO_EMPRESA_LOCAL", "1", "RAZAO_SOCIAL_LOCAL",
       nullptr},
      {"b_Empresa", "F_PesquisaGlobal5", "Código Empresa", Variant(2), "CODIGO_EMPRESA", "2", "RAZAO_SOCIAL_EMPRESA",
       "Frigorífico Modelo S/A"},
      {"B_Especie", "F_PesquisaGlobal", "Código", Variant("TIT"), "CODIGO_ESPECIE", "TIT", "DESCRICAO_ESPECIE_TITULO",
       "TITULO"},
      {"b_Banco", "F_PesquisaGlobal", "Código", Variant(1), "CODIGO_BANCO", "1", "NOME_BANCO", "Banco do Brasil SA"},
      {"b_indice", "F_PesquisaGlobal", "Código", Variant(2), "CODIGO_INDICE", "2", "DESCRICAO_INDICE", "DOLAR"},
      // cancelled: nothing changes
      {"b_indice", "F_PesquisaGlobal", "Código", Variant::Null(), "CODIGO_INDICE", "2", "DESCRICAO_INDICE", "DOLAR"},
  };
  TScriptedDriver script;
  script.On(kEditor, [&](TCustomForm& f) {
    // The cases run on one record and build on each other: the cancelled search expects the
    // currency 2 chosen just before it, and the enrolments further down depend on company 2 set
    // here.
    for (const Caso& c : casos) {
      SCOPED_TRACE(c.botao);
      std::string listados;
      // The dialog opens inside the click on its button, so a driver for it is set up for each
      // button and has to be done when the click returns.
      TScriptedDriver s;
      escolhe(s, c.dialogo, c.coluna, c.valor, listados);
      UserClick(f, c.botao);
      EXPECT_TRUE(s.Done()) << s.Pending();
      EXPECT_NE(listados, "");
      EXPECT_EQ(T().FieldByName(c.campo).AsString(), c.esperado);
      if (c.nomeEsperado) EXPECT_EQ(T().FieldByName(c.nome).AsString(), c.nomeEsperado);
      else EXPECT_FALSE(T().FieldByName(c.nome).IsNull());
    }
    {
      // the supplier among the active ones
      std::string listados;
      TScriptedDriver s;
      escolhe(s, "F_PesquisaGlobal5", "Código", Variant(10), listados);
      UserClick(f, "b_Fornecedor");
      EXPECT_TRUE(s.Done()) << s.Pending();
      EXPECT_NE(listados.find("10"), std::string::npos);
      EXPECT_EQ(T().FieldByName("RAZAO_SOCIAL_FORNECEDOR").AsString(), "AGROPECUARIA BOA VISTA LTDA");
    }
    {
      // the payee among the accounts of the title's supplier
      UserSelectTab(f, "tbFavorecido");
      std::string listados;
      TScriptedDriver s;
      escolhe(s, "F_PesquisaGlobal5", "Código", Variant(11), listados);
      UserClick(f, "btnFavorecido");
      EXPECT_TRUE(s.Done()) << s.Pending();
      // Just the payee of the account inserted above is offered. Supplier 12 exists too, but no
      // account of supplier 10 names it.
      EXPECT_EQ(listados, "11");
      EXPECT_EQ(T().FieldByName("CODIGO_FAVORECIDO").AsInteger(), 11);
      EXPECT_EQ(T().FieldByName("RAZAO_FAVORECIDO").AsString(), "D'AVILA INSUMOS AGRICOLAS LTDA");
      EXPECT_EQ(T().FieldByName("CODIGO_AGENCIA_FAV").AsString(), "1234-5");
    }
    {
      // the contracts of the title's supplier or of none, of the payable kinds
      UserSelectTab(f, "TabSheet1");
      UserFocus(f, "RG_Origem");
      UserSelect(f, "RG_Origem", 1);
      UserFocus(f, "DBEdit1");
      EXPECT_EQ(f.ActiveControl(), &FindOn(f, "DBEdit18")) << "leaving \"Contratos\" goes on to the contract";
      std::string listados, fornecedores;
      TScriptedDriver s;
      escolhe(s, "F_PesquisaGlobal5", "Contrato", Variant(9), listados, "Fornecedor", &fornecedores);
      UserClick(f, "B_Contrato");
      EXPECT_TRUE(s.Done()) << s.Pending();
      // Contract 7 is missing because it belongs to supplier 11, and 10 because its kind 'CL' is
      // not a payable one, although its supplier would fit.
      EXPECT_EQ(listados, "8;9");
      // Contract 8 has no supplier of its own, so the name shown for it is that of supplier 12,
      // taken from the contract's kind.
      EXPECT_EQ(fornecedores, "TRANSPORTES RAPIDO SUL LTDA;AGROPECUARIA BOA VISTA LTDA;");
      EXPECT_EQ(T().FieldByName("ID_CONTRATO").AsInteger(), 9);
    }
    {
      // the enrolments in courses of the title's company, stored as text
      UserFocus(f, "RG_Origem");
      UserSelect(f, "RG_Origem", 5);
      ASSERT_EQ(T().FieldByName("ORIGEM").AsString(), "C");
      std::string listados;
      TScriptedDriver s;
      escolhe(s, "F_PesquisaGlobal5", "Matricula", Variant(44), listados);
      UserClick(f, "b_Matricula");
      EXPECT_TRUE(s.Done()) << s.Pending();
      // Enrolment 45 leads to a course of company 1 and is left out, since the title was given
      // company 2 by the search above.
      EXPECT_EQ(listados, "44");
      EXPECT_EQ(T().FieldByName("DOCUMENTO").AsString(), "44");
    }
    // without a supplier no payee is looked up
    T().FieldByName("CODIGO_FORNECEDOR").Clear();
    // The supplier was cleared in the record directly. The payees are searched through the
    // supplier's accounts, so without one the button stops with a message before a dialog opens.
    UserSelectTab(f, "tbFavorecido");
    ClearTranscript();
    EXPECT_EQ(Erro([&] { UserClick(f, "btnFavorecido"); }), "<abort>");
    EXPECT_EQ(Vezes("Informe o Fornecedor!"), 1);
    script.Reply(mrNo, "Dados alterados");
    UserClick(f, "B_Sair");
  });
  m_lista->B_Altera->Click();
  EXPECT_EQ(script.Error(), "");
  EXPECT_TRUE(script.Done()) << script.Pending();
  EXPECT_EQ(Guardado("CODIGO_INDICE", 501), "1") << "nothing stored without the save";
}

// ---- from the entry-invoice list, as the clerk reaches the titles ---------------------------------------

TEST_F(Titulos, ModificaVencimentoDaNota) {
  NaNota(2001, [&](TCustomForm& nota) {
    // The title's editor opens inside the click on the invoice's button. Its driver is therefore
    // set up within the step of the invoice form and has to be done before that step ends.
    TScriptedDriver titulo;
    titulo.On(kEditor, [&](TCustomForm& f) {
      // On this path the list is made by the invoice's action and is reached through
      // F_Titulo_Pagar, not through m_lista. The title must be the one of the invoice's due date
      // and already in edit when the editor shows.
      EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->FieldByName("SEQUENCIAL_TITULO_PAGAR").AsInteger(), 502);
      EXPECT_EQ(F_Titulo_Pagar->Q_TituloPagar->State(), TDataSetState::dsEdit);
      UserType(f, "edmObservacao", "pela nota");
      UserClick(f, "B_Grava");
    });
    UserClick(nota, "b_modifica_vencimento");
    EXPECT_TRUE(titulo.Done()) << titulo.Pending() << titulo.Error() << TranscriptText();
  });
  EXPECT_EQ(Guardado("OBSERVACAO", 502), "pela nota");
  EXPECT_EQ(F_Titulo_Pagar, nullptr);  // the list lives for one action
}

TEST_F(Titulos, AdicionaVencimentoDaNota) {
  for (bool grava : {true, false}) {
    SCOPED_TRACE(grava);
    // The count is taken again at the start of each pass, because the first one saves and leaves a
    // title more.
    const auto antes = Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 2001").AsInteger();
    NaNota(2001, [&](TCustomForm& nota) {
      TScriptedDriver titulo;
      titulo.On(kEditor, [&](TCustomForm& f) {
        TQuery& t = *F_Titulo_Pagar->Q_TituloPagar;
        auto& e = dynamic_cast<TF_Titulo_Pagar_Detalhe&>(f);
        EXPECT_EQ(t.State(), TDataSetState::dsInsert);
        EXPECT_EQ(t.FieldByName("ORIGEM").AsString(), "M");
        EXPECT_EQ(t.FieldByName("NUMERO_TITULO").AsString(), "3101");
        // no proposed due date: both cleared, the focus on the original one
        EXPECT_TRUE(t.FieldByName("DATA_VENCIMENTO").IsNull());
        EXPECT_EQ(f.ActiveControl(), e.DBDateEdit2);
        // A title added from an invoice is bound to it: the origin cannot be changed, and the
        // editor does not offer to start another title.
        EXPECT_FALSE(e.RG_Origem->Enabled());
        EXPECT_FALSE(e.B_Novo->Visible());
        // Both dates are typed, the one with the focus first, since none was proposed. They are
        // written with DateToStr, so the text follows the date format the edits expect.
        UserType(f, "DBDateEdit2", platform::DateToStr(platform::Date() + 30));
        UserType(f, "DBDateEdit3", platform::DateToStr(platform::Date() + 30));
        if (grava) {
          UserClick(f, "B_Grava");
        } else {
          titulo.Reply(mrNo, "Dados alterados");
          UserClick(f, "B_Sair");
        }
      });
      UserClick(nota, "b_add_vencimento");
      EXPECT_TRUE(titulo.Done()) << titulo.Pending() << titulo.Error() << TranscriptText();
    });
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_NOTA_ENTRADA = 2001").AsInteger(),
              antes + (grava ? 1 : 0));
  }
  // The check runs after both passes, so it covers the title that was saved and the one given up.
  EXPECT_EQ(Orfaos(), "");
}

// ---- the audit log and the dialect ----------------------------------------------------------------------

TEST_F(Titulos, LogComAspasGravadoComoDigitado) {
  Lista(501);
  std::string log = "Número: O'Brien; Valor: 1,00";
  // The text is passed by reference and emptied once it is written, so the caller can start
  // collecting the next entry. The quote has to arrive in the table exactly as typed, neither
  // doubled nor cutting the text short.
  m_lista->Registra_Log_Talvo(log, "update", "TF_Titulo_Pagar");
  EXPECT_EQ(log, "");
  EXPECT_EQ(Coluna("SELECT OBSERVACAO FROM TALVO.LOG_TALVO WHERE FORM = 'TF_Titulo_Pagar'"),
            "Número: O'Brien; Valor: 1,00");
  // switched off (1): nothing is written and the text stays
  Exec("UPDATE TALVO.CONFIG_TALVO SET ATIVA_LOG_AUDITORIA = 1");
  log = "outro";
  m_lista->Registra_Log_Talvo(log, "update", "TF_Titulo_Pagar");
  EXPECT_EQ(log, "outro");
  // The one row is the one from the first call. With the log switched off the second call adds
  // none.
  EXPECT_EQ(Valor("SELECT COUNT(*) FROM TALVO.LOG_TALVO WHERE FORM = 'TF_Titulo_Pagar'").AsInteger(), 1);
}

TEST_F(Titulos, DialetoDasConsultas) {
  struct Caso {
    const char* sql;
    const char* esperado;
  };
  // These statements use forms that the queries rely on. The format's D gives a decimal comma and
  // its zeros force three places, so 5.25 becomes "5,250". Without FM a blank is kept for the
  // sign, hence "( 01)". The outer join keeps titles without a bank, so its count covers 501, 502,
  // 503, 591 and 592.
  const Caso casos[] = {
      {"SELECT TO_CHAR(5.25, 'FM9990D000') FROM DUAL", "5,250"},
      {"SELECT TO_CHAR(1234.5, 'FM9990D000') FROM DUAL", "1234,500"},
      {"SELECT COUNT(*) FROM TALVO_FIN.TITULO_PAGAR T, TALVO_FIN.BANCO B WHERE B.CODIGO_BANCO(+) = T.CODIGO_BANCO", "5"},
      {"SELECT SEQUENCIAL_TITULO_PAGAR FROM TALVO_FIN.TITULO_PAGAR WHERE ROWNUM = 1 ORDER BY 1", "501"},
      {"SELECT '(' || TO_CHAR(1, '09') || ')' FROM DUAL", "( 01)"},
      {"SELECT DECODE('V', 'P', '%', 'V', '$') FROM DUAL", "$"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Valor(c.sql).AsString(), c.esperado);
  }
}

}  // namespace
}  // namespace payables
