// Pesquisa_test.cpp - the list's search bar: each field and operator as a
// table of cases on the demo invoices, the key that ignores dates and
// situations, hostile text, the refusals and the bar's events.
#include "entry_invoice/tests/NotaSuite.h"

#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {
namespace {

using namespace platform::vcl;
using platform::Variant;

class Pesquisa : public teste::NotaSuite {
 protected:
  void SetUp() override {
    NotaSuite::SetUp();
    lista = NovaLista();
    Screen_();
  }
  void TearDown() override {
    if (lista) lista->Free();
    NotaSuite::TearDown();
  }
  /// Shows the list modelessly, as the host's message loop would drive it.
  void Screen_() { lista->Show(); }

  /// One action of the person, its errors handled as the application's loop does.
  template <class F>
  void Acao(F&& f) {
    try {
      f();
    } catch (const platform::Exception&) {
      Application->HandleException(lista);
    }
  }
  /// Chooses field and operator (as a person closes the boxes), types the value, searches.
  std::string Busca(int campo, int operador, const std::string& texto) {
    UserSelect(*lista, "ComboCampo", campo);
    UserSelect(*lista, "ComboOperador", operador);
    UserType(*lista, "Word_Search", texto);
    Acao([&] { UserClick(*lista, "btnLocaliza"); });
    return Listadas(*lista->Q_Nota_Entrada);
  }
  TF_Nota_Entrada_Novo* lista = nullptr;
};

// Fields: 0 Documento, 1 Chave de Acesso, 2 Código Emitente, 3 CPF/CNPJ Emitente, 4 Nome Emitente.
// Operators: 0 Contendo, 1 Iniciado, 2 Finalizado, 3 =, 4 <, 5 <=, 6 >, 7 >=, 8 <>.
// The default boxes and the last 60 days of company 1 apply, but for a key.
TEST_F(Pesquisa, EachFieldAndOperator) {
  struct Caso {
    const char* nome;
    int campo, operador;
    const char* texto;
    const char* esperado;
  };
  const Caso casos[] = {
      {"empty text: company, period and boxes only", 0, 3, "", "1001;1002;1003;1004;1005;1009;1010"},
      // Documento: a number
      {"document equal", 0, 3, "1501", "1001"},
      {"document containing", 0, 0, "50", "1001;1002;1003"},
      {"document starting", 0, 1, "82", "1004;1005"},
      {"document ending", 0, 2, "2", "1002;1009"},
      {"document less", 0, 4, "821", "1004;1010"},
      {"document less or equal", 0, 5, "821", "1004;1005;1010"},
      {"document greater", 0, 6, "1503", "1009"},
      {"document greater or equal", 0, 7, "1503", "1003;1009"},
      {"document different", 0, 8, "77", "1001;1002;1003;1004;1005;1009"},
      {"document with a decimal comma binds as a number", 0, 3, "1501,0", "1001"},
      // Chave de Acesso: digits only, any date and situation
      {"key typed with dots and dashes", 1, 3, "35-2406-77.888.999/0001-05-55-001-000009901-112345675-3",
       "1006"},
      {"key containing", 1, 0, "000001502", "1002"},
      // Código Emitente: the customer's code where the supplier has no CNPJ
      {"issuer code", 2, 3, "11", "1004;1005"},
      {"customer as issuer", 2, 3, "20", "1010"},
      {"unknown issuer code", 2, 3, "99", ""},
      // CPF/CNPJ Emitente: digits only
      {"CNPJ starting, typed with punctuation", 3, 1, "44.555", "1004;1005"},
      {"customer's CPF", 3, 3, "123.456.789-09", "1010"},
      // Nome Emitente
      {"name containing a quote", 4, 0, "D'AVILA", "1004;1005"},
      {"name ending", 4, 2, "SILVA", "1010"},
      {"name equal", 4, 3, "AGROPECUARIA BOA VISTA LTDA", "1001;1002;1003;1009"},
      {"SQL text finds nothing", 4, 3, "X' OR '1'='1", ""},
      {"SQL text in LIKE finds nothing", 4, 0, "%' OR 1=1 --", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(Busca(c.campo, c.operador, c.texto), c.esperado);
  }
}

TEST_F(Pesquisa, NumberFieldsRefuseText) {
  for (int campo : {0, 2}) {
    SCOPED_TRACE(campo);
    ClearTranscript();
    TScriptedDriver script;
    script.Reply(mrOk, campo == 0 ? "Conteúdo digitado é inválido para pesquisar o campo \"Documento\"."
                                  : "Conteúdo digitado é inválido para pesquisar o campo \"Código Emitente\".");
    Busca(campo, 3, "12A");
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_FALSE(lista->Q_Nota_Entrada->Active()) << "closed and restored: empty until the next search";
    EXPECT_EQ(lista->ActiveControl(), lista->Word_Search);
    EXPECT_EQ(lista->Word_Search->Text(), "12A");
  }
  EXPECT_EQ(Busca(0, 3, "1501"), "1001");
}

// A value pasted with a control character, or longer than a text column
// holds, is refused before any condition is built, naming the field: the
// search box keeps the focus and the list stays closed, as after the number
// refusal, until a search it takes.
TEST_F(Pesquisa, ControlCharactersAndOverlongTextAreRefused) {
  const std::string controle =
      "\" contém um caractere de controle (NUL, tabulação, quebra de linha...) e não pode ser pesquisado.";
  const std::string longo = "\" tem mais de 4000 caracteres e não pode ser pesquisado.";
  struct Caso {
    const char* nome;
    int campo, operador;
    std::string texto;
    const std::string* motivo;  // nullptr: searched
  };
  const Caso casos[] = {
      // control characters, refused before the number check
      {"NUL after a name", 4, 0, std::string("BOA VISTA\0", 10), &controle},
      {"NUL inside a name", 4, 3, std::string("BOA\0VISTA", 9), &controle},
      {"tab", 4, 0, "BOA\tVISTA", &controle},
      {"line break", 4, 2, "VISTA\r\n", &controle},
      {"ESC", 4, 0, "\x1b[2J", &controle},
      {"DEL", 4, 0, "VISTA\x7f", &controle},
      {"C1 (U+0085)", 4, 0, "VISTA\xC2\x85", &controle},
      {"NUL after a document number", 0, 3, std::string("1501\0", 5), &controle},
      {"tab inside a key", 1, 3, "3524\t06", &controle},
      // lengths
      {"100 KB name", 4, 0, std::string(100 * 1024, 'A'), &longo},
      {"4001 characters", 4, 3, std::string(4001, 'A'), &longo},
      {"4000 characters", 4, 0, std::string(4000, 'A'), nullptr},
  };
  const char* const nomes[] = {"Documento", "Chave de Acesso", "Código Emitente", "CPF/CNPJ Emitente",
                               "Nome Emitente"};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    ClearTranscript();
    UserSelect(*lista, "ComboCampo", c.campo);
    UserSelect(*lista, "ComboOperador", c.operador);
    UserPaste(*lista, "Word_Search", c.texto);
    Acao([&] { UserClick(*lista, "btnLocaliza"); });
    const std::string t = TranscriptText();
    if (!c.motivo) {
      EXPECT_EQ(t.find("O valor digitado"), std::string::npos) << t;
      EXPECT_TRUE(lista->Q_Nota_Entrada->Active());
      EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "");
      continue;
    }
    EXPECT_NE(t.find("O valor digitado para o campo \"" + std::string(nomes[c.campo]) + *c.motivo),
              std::string::npos)
        << t;
    EXPECT_EQ(t.find("ORA-"), std::string::npos) << t;
    EXPECT_FALSE(lista->Q_Nota_Entrada->Active());
    EXPECT_EQ(lista->ActiveControl(), lista->Word_Search);
  }
  EXPECT_EQ(Busca(0, 3, "1501"), "1001");
}

// The condition reaches every marker (the multi-CT-e query has one per
// branch of its union) as text, and the value as one bound parameter.
TEST_F(Pesquisa, ConditionReachesEveryMarkerAndTheValueIsBound) {
  platform::db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT F.CODIGO_FORNECEDOR FROM TALVO_MAT.FORNECEDOR F, TALVO_FIN.CLIENTE C");
  q.SQL.Add(" WHERE C.CODIGO_CLIENTE(+) = F.CODIGO_FORNECEDOR /*FILTRO*/");
  q.SQL.Add("UNION ALL");
  q.SQL.Add("SELECT C.CODIGO_CLIENTE FROM TALVO_FIN.CLIENTE C, TALVO_MAT.FORNECEDOR F");
  q.SQL.Add(" WHERE F.CODIGO_FORNECEDOR(+) = C.CODIGO_CLIENTE /*FILTRO*/");
  UserSelect(*lista, "ComboCampo", 4);
  UserType(*lista, "Word_Search", "o'");
  std::string condicao;
  Variant valor;
  lista->CondicaoPesquisa(TF_Nota_Entrada_Novo::TAbaPesquisa::MultiCTe, condicao, valor);
  EXPECT_EQ(condicao, " AND DECODE(F.CGC, NULL, C.RAZAO_SOCIAL, F.RAZAO_SOCIAL)  LIKE :PESQUISA");
  EXPECT_EQ(valor.AsString(), "%O'%");
  TF_Nota_Entrada_Novo::AplicaCondicao(q, condicao, valor);
  EXPECT_EQ(q.SQL.Text().find("/*FILTRO*/"), std::string::npos);
  EXPECT_EQ(q.ParamCount(), 1);
  EXPECT_EQ(q.ParamByName("PESQUISA").AsString(), "%O'%");
  q.Open();
  EXPECT_TRUE(q.IsEmpty());
}

TEST_F(Pesquisa, FieldBoxSetsTheOperatorAndTheIssuerName) {
  UserSelect(*lista, "ComboCampo", 4);
  EXPECT_EQ(lista->ComboOperador->ItemIndex(), 0) << "Contendo for a name";
  EXPECT_EQ(lista->Word_Search->Width(), 280);
  EXPECT_FALSE(lista->btnPesquisaEmitente->Visible());
  UserSelect(*lista, "ComboCampo", 2);
  EXPECT_EQ(lista->ComboOperador->ItemIndex(), 3) << "= for the others";
  EXPECT_EQ(lista->Word_Search->Width(), 50);
  EXPECT_TRUE(lista->btnPesquisaEmitente->Visible());
  EXPECT_TRUE(lista->lbEmitente->Visible());
  UserType(*lista, "Word_Search", "11");
  UserFocus(*lista, "ComboOperador");
  EXPECT_EQ(lista->lbEmitente->Caption(), "D'AVILA INSUMOS AGRICOLAS LTDA");
  UserType(*lista, "Word_Search", "99");
  UserFocus(*lista, "ComboOperador");
  EXPECT_EQ(lista->lbEmitente->Caption(), "") << "an unknown code shows no name";
  UserClick(*lista, "btnLocaliza");
  EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "") << "and still searches by that code";
}

TEST_F(Pesquisa, TypingAKeyDisablesPeriodsAndMostBoxes) {
  UserSelect(*lista, "ComboCampo", 1);
  UserType(*lista, "Word_Search", "3524");
  for (TControl* c : std::initializer_list<TControl*>{lista->CkbAbertas, lista->CkbFechadas, lista->DataInicialEd,
                                                      lista->cxDataFinalMultiCTE, lista->Label5, lista->Label6})
    EXPECT_FALSE(c->Enabled()) << c->Name();
  EXPECT_TRUE(lista->ChkAgAnalise->Enabled());
  EXPECT_TRUE(lista->ChkAnalisado->Enabled());
  lista->Word_Search->SetText("");
  EXPECT_TRUE(lista->DataInicialEd->Enabled());
  EXPECT_TRUE(lista->CkbAbertas->Enabled());
}

TEST_F(Pesquisa, EnterSearchesAndAWrongDateMeansToday) {
  UserType(*lista, "DataInicialEd", "31/02/2024");
  UserType(*lista, "Word_Search", "1501");
  UserKey(*lista, "Enter");
  EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "") << "from today: 1501 entered two days ago";
  UserType(*lista, "DataInicialEd", platform::DateToStr(platform::Date() - 10));
  UserType(*lista, "Word_Search", "1501");
  UserKey(*lista, "Enter");
  EXPECT_EQ(Listadas(*lista->Q_Nota_Entrada), "1001");
}

TEST_F(Pesquisa, ImportTabsRefuseAllCompanies) {
  lista->tsMultiCTe->SetTabVisible(true);
  for (const char* aba : {"tsImportacaoXML", "tsMultiCTe"}) {
    SCOPED_TRACE(aba);
    Acao([&] { UserSelectTab(*lista, aba); });
    TScriptedDriver script;
    script.Reply(mrOk, "Empresa não foi selecionada.");
    Acao([&] { UserSelect(*lista, "Combo_Empresa", 2); });  // the close-up searches
    EXPECT_TRUE(script.Done()) << script.Pending();
    EXPECT_EQ(lista->EmpresaSelecionada(), 1) << "back to the session company";
  }
  EXPECT_EQ(lista->redtResultado->Lines().Count(), 0u) << "the manifests' tab searches";
}

}  // namespace
}  // namespace entry_invoice
