// U_Titulo_Pagar_Detalhe_Custo.cpp - the row editor of a payable title's
// financial distribution: its controls on the payable editor's datasets, the
// show, the account of a commitment, the lookups and exits of the commitment
// (or account), the cost object and the accounting history, the save and the
// close.
//
// The company is the title's; the user is the connection's, matched against
// TALVO_RH.FUNCIONARIO. Typed codes reach statements as bound parameters; the
// lookups' statements carry only numbers of the program's own rows.
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/items/SqlDistribuicao.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_p.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace payables {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;
using namespace detalhe;

namespace dist = entry_invoice::distribuicao;

// Edits one cost row directly in the payable editor's dataset, so typed values land in the row's
// fields without being copied back at the save. A lookup button writes the chosen code into the
// row and then calls the field's exit handler, so picked and typed codes go through the same step.
// With the unified chart, verifica_conta_contabil loads the account into Q_ContaContabil first,
// and that result decides whether the cost object is filled in, left to the user or cleared.
// FormShow has to read plano_contas_unificado before these handlers run, since they branch on it.
// Closing the form reruns the editor's totals.
TF_Titulo_Pagar_Detalhe_Custo* F_Titulo_Pagar_Detalhe_Custo = nullptr;

namespace {

// Goes right after SELECT as an SQL comment, so it does not change the result. The uses wrap
// "SELECT " in a std::string because two character pointers cannot be joined with +.
constexpr const char* kTag = "/*PRG #4046*/";

// Leaves by exception after the warning, so callers can go on below the call as if their query had
// found a row. The focus is set before Abort because nothing after Abort runs.
[[noreturn]] void adverte(const char* texto, TWinControl* c) {
  MessageDlg(texto, TMsgDlgType::mtWarning, mbOK);
  foca(c);
  platform::Abort();
}

// Looks at the text in the control, not at the field; a text of blanks counts as empty.
bool vazio(const TDBEdit& e) { return platform::Trim(e.Text()).empty(); }

// Gives the code as a number, the form that verifica_conta_contabil and dist::Literal are called
// with.
double codigo(const TQuery& q, const char* campo) { return valorDe(q.FieldByName(campo).Value()); }

/// The commitments (unified chart: the accounts without children of the company or its head
/// office) the user may distribute to; `restricao` narrows them (" AND ...").
std::string sqlEmpenhos(bool unificado, const std::string& empresa, const std::string& restricao) {
  // With the unified chart a commitment's code is an account number, hence CC.CONTA =
  // P.CODIGO_EMPENHO. POSSUI_FILHOS = 0 keeps the accounts at the end of the tree, and DISTINCT
  // folds the repeats when both the company and its head office have the account. `empresa` is
  // pasted in as text: the lookup passes a literal, the exit passes the name of a bound parameter.
  if (unificado)
    return std::string("SELECT ") + kTag + " DISTINCT P.DESCRICAO \"Descrição\", P.CODIGO_EMPENHO \"Conta Contábil\"\n" +
           "  FROM TALVO_GER.EMPENHO P, TALVO_GER.GRUPO_EMPENHO G, TALVO_FIS.CONTA_CONTABIL CC\n" +
           " WHERE P.ATIVO = 1 AND P.TIPO_EMPENHO_FINANCEIRO = 1\n" +
           "   AND G.CODIGO_GRUPO_EMPENHO = P.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n" +
           "   AND CC.CONTA = P.CODIGO_EMPENHO AND " + dist::EmpresaOuFilial("CC", empresa) + "\n" +
           "   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0" + restricao;
  // Here the right comes through the cost objects: a commitment is listed when at least one of its
  // objects for the company is linked to the employee whose USERNAME is the database USER. A
  // commitment with three such objects would come out three times without DISTINCT.
  return std::string("SELECT ") + kTag + " DISTINCT P.DESCRICAO \"Descrição\", P.CODIGO_EMPENHO \"Código Empenho\"\n" +
         "  FROM TALVO_GER.EMPENHO P, TALVO_GER.GRUPO_EMPENHO G, TALVO_GER.EMPENHO_CONTA EC,\n" +
         "       TALVO_GER.OBJETO_CUSTO_FUNCIONARIO OFU, TALVO_RH.FUNCIONARIO F\n" +
         " WHERE P.ATIVO = 1 AND P.TIPO_EMPENHO_FINANCEIRO = 1\n" +
         "   AND G.CODIGO_GRUPO_EMPENHO = P.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n" +
         "   AND EC.CODIGO_EMPENHO = P.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = " + empresa + "\n" +
         "   AND OFU.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO\n" +
         "   AND F.CODIGO_FUNCIONARIO = OFU.CODIGO_FUNCIONARIO AND F.USERNAME = USER" + restricao;
}

/// The active cost objects of the user: with `conta` (unified chart, an account of several objects) only
/// those linked to it, with `empenho` (by commitments) only those the commitment has for the company.
std::string sqlObjetos(const std::string& conta, const std::string& empenho, const std::string& empresa,
                       const std::string& restricao) {
  // The description must stay the first column and the code the second: DBEdit2Exit takes the
  // description from Fields(0), and the lookup returns the code by its position.
  std::string s = std::string("SELECT ") + kTag + " O.DESCRICAO \"Descrição\", C.CODIGO_OBJETO_CUSTO \"Código\"\n" +
                  "  FROM TALVO_GER.OBJETO_CUSTO O, TALVO_GER.OBJETO_CUSTO_FUNCIONARIO C, TALVO_RH.FUNCIONARIO F\n" +
                  " WHERE O.CODIGO_OBJETO_CUSTO = C.CODIGO_OBJETO_CUSTO AND O.ATIVO = 1\n" +
                  "   AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO AND F.USERNAME = USER";
  // The account takes precedence over the commitment, and with neither given the list holds the
  // user's active objects without further narrowing. `empresa` enters the text just in the
  // commitment branch, so a caller that passes a parameter name there may bind it in that case
  // alone.
  if (!conta.empty())
    s += "\n   AND EXISTS (SELECT 1 FROM TALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO CO WHERE CO.CODIGO_OBJETO_CUSTO = "
         "O.CODIGO_OBJETO_CUSTO AND CO.CODIGO_CONTA_CONTABIL = " + conta + ")";
  else if (!empenho.empty())
    s += "\n   AND EXISTS (SELECT 1 FROM TALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"
         " AND EC.CODIGO_EMPENHO = " + empenho + " AND EC.CODIGO_EMPRESA = " + empresa + ")";
  return s + restricao;
}

}  // namespace

// Holds the query object itself, so the header gets by with a forward declaration of TQuery. The
// destructor is defined in this file because unique_ptr needs the complete type to delete it.
struct TF_Titulo_Pagar_Detalhe_Custo::Impl {
  TQuery contaContabil;
};

// ---- construction -----------------------------------------------------------------------------------

TF_Titulo_Pagar_Detalhe_Custo::TF_Titulo_Pagar_Detalhe_Custo(TF_Titulo_Pagar_Detalhe& editor)
    : TF_DetailGrid2(nullptr), d(std::make_unique<Impl>()), m_editor(editor) {
  SetName("F_Titulo_Pagar_Detalhe_Custo");
  SetCaption("Distribuição Financeira");
  SetBounds(0, 0, 560, 330);
  using core::CriaControle;
  // The row's controls share this one source, so a value written to the row by a handler appears
  // in them without further code.
  platform::db::TDataSource* ds = editor.DS_Custo_Titulo_Pagar;
  // Returns the label so that those whose caption changes later can be kept. The helper lambdas
  // capture by reference and are used only inside the constructor.
  auto rotulo = [&](TWinControl* p, const char* nome, const char* texto, int x, int y) {
    auto* l = CriaControle<TLabel>(this, p, nome, x, y, 120, 16);
    l->SetCaption(texto);
    return l;
  };
  auto campo = [&](TWinControl* p, const char* nome, const char* field, int x, int y, int w = 80) {
    auto* e = CriaControle<TDBEdit>(this, p, nome, x, y, w, 21);
    e->SetDataSource(ds);
    e->SetDataField(field);
    return e;
  };
  // Takes its source as an argument because the distributed sum comes from the totals query, while
  // the descriptions come from the row.
  auto texto = [&](TWinControl* p, const char* nome, platform::db::TDataSource* fonte, const char* field, int x,
                   int y, int w = 300) {
    auto* t = CriaControle<TDBText>(this, p, nome, x, y, w, 16);
    t->SetDataSource(fonte);
    t->SetDataField(field);
    return t;
  };
  auto lupa = [&](TWinControl* p, const char* nome, int x, int y) {
    return CriaControle<TSpeedButton>(this, p, nome, x, y, 23, 22);
  };
  rotulo(this, "Label5", "Distribuído", 200, 40);
  DBText5 = texto(this, "DBText5", editor.DS_Total_Custo, "VALOR_DISTRIBUIDO", 280, 40, 90);
  rotulo(this, "Label6", "A Distribuir", 380, 40);
  // A plain label, not bound to data: the totals query gives no row while the title has no stored
  // cost row, and the title's full value must show then. The editor's Q_Total_CustoAfterOpen sets
  // the caption.
  DBText6 = rotulo(this, "DBText6", "", 460, 40);
  // With the helper's width of 120 the label would end at 580, beyond the form's 560; with 90 it
  // ends at 550.
  DBText6->SetWidth(90);
  rotulo(this, "Label1", "Valor", 8, 40);
  DBEdit1 = campo(this, "DBEdit1", "VALOR", 8, 56, 100);
  GroupBox1 = CriaControle<TGroupBox>(this, this, "GroupBox1", 4, 82, 550, 110);
  GroupBox1->SetCaption("Destino");
  Label3 = rotulo(GroupBox1, "Label3", "Empenho", 8, 14);
  DBEdit3 = campo(GroupBox1, "DBEdit3", "CODIGO_EMPENHO", 8, 30);
  b_empenho = lupa(GroupBox1, "b_empenho", 90, 29);
  DBText2 = texto(GroupBox1, "DBText2", ds, "DESCRICAO_EMPENHO", 118, 32);
  L_Conta_Contabil = rotulo(GroupBox1, "L_Conta_Contabil", "", 8, 51);
  L_Conta_Contabil->SetWidth(530);
  rotulo(GroupBox1, "Label2", "Objeto Custo", 8, 68);
  DBEdit2 = campo(GroupBox1, "DBEdit2", "CODIGO_OBJETO_CUSTO", 8, 84);
  b_objeto = lupa(GroupBox1, "b_objeto", 90, 83);
  DBText1 = texto(GroupBox1, "DBText1", ds, "DESCRICAO_OBJETO_CUSTO", 118, 86);
  rotulo(this, "Label4", "Observaçâo", 8, 196);
  DBMemo1 = CriaControle<TDBMemo>(this, this, "DBMemo1", 8, 212, 544, 60);
  DBMemo1->SetDataSource(ds);
  DBMemo1->SetDataField("OBSERVACAO");
  Panelhistorico = CriaControle<TPanel>(this, this, "Panelhistorico", 4, 276, 550, 48);
  rotulo(Panelhistorico, "Label7", "Histórico Contábil", 4, 2);
  DBEdit4 = campo(Panelhistorico, "DBEdit4", "CODIGO_HISTORICO", 4, 18);
  btn_historico = lupa(Panelhistorico, "btn_historico", 86, 17);
  DBText4 = texto(Panelhistorico, "DBText4", ds, "DESCRICAO_HISTORICO", 114, 20);

  // Public pointer to the query inside Impl, valid as long as the form lives. The editor's
  // BeforePost reads the loaded account through it.
  Q_ContaContabil = &d->contaContabil;
  Q_ContaContabil->Name = "Q_ContaContabil";
  Q_ContaContabil->DatabaseName = "Data_Base";
  // The statement is set once here; verifica_conta_contabil just binds commitment and company and
  // reopens it.
  Q_ContaContabil->SQL.SetText(dist::SqlContaContabil(kTag));

  DBEdit3->OnExit = [this](TObject* s) { DBEdit3Exit(s); };
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  DBEdit4->OnExit = [this](TObject* s) { DBEdit4Exit(s); };
  b_empenho->OnClick = [this](TObject* s) { b_empenhoClick(s); };
  b_objeto->OnClick = [this](TObject* s) { b_objetoClick(s); };
  btn_historico->OnClick = [this](TObject* s) { btn_historicoClick(s); };
  // F3 in a field presses its search button. For the cost object and the history the button must
  // be enabled, so F3 does nothing while verifica_conta_contabil has the cost object locked; the
  // commitment's F3 does not test its button. The init captures copy the values, as the structured
  // bindings end with each pass of the loop.
  for (auto [e, b, sempre] : {std::tuple{DBEdit2, b_objeto, false}, std::tuple{DBEdit3, b_empenho, true},
                              std::tuple{DBEdit4, btn_historico, false}})
    e->OnKeyDown = [b = b, sempre = sempre](TObject*, WORD& key, TShiftState) {
      if (key == VK_F3 && (sempre || b->Enabled())) b->Click();
    };
}

TF_Titulo_Pagar_Detalhe_Custo::~TF_Titulo_Pagar_Detalhe_Custo() {
  // Clears the global pointer only when it points to this instance, so destroying another instance
  // leaves it alone.
  if (F_Titulo_Pagar_Detalhe_Custo == this) F_Titulo_Pagar_Detalhe_Custo = nullptr;
}

namespace {

// Read from the title at each call, so the handlers work with the company the title has at that
// moment.
double empresaDe(TF_Titulo_Pagar_Detalhe& e) { return codigo(*e.MainTable, "CODIGO_EMPRESA"); }

/// The text of the account the row posts to ("" when none): the account whose number
/// PROCURA_CONTA_EMPENHO gives for the commitment, the company and the cost object.
std::string contaDoLancamento(const Variant& empenho, double empresa, const Variant& objeto) {
  // Does not test whether the commitment is linked to the cost object; DBEdit2Exit, the caller,
  // has run its own query on the typed object before it gets here.
  const Variant v = busca("SELECT /*PRG #4046*/ CC.CONTA || ' - ' || CC.DESCRICAO CONTA_CONTABIL\n"
                          "  FROM TALVO_FIS.CONTA_CONTABIL CC\n"
                          " WHERE CC.CONTA = TALVO_FIN.PROCURA_CONTA_EMPENHO(:codigo_empenho, :codigo_empresa, "
                          ":objeto_custo)",
                          {{"codigo_empenho", empenho}, {"codigo_empresa", Variant(empresa)}, {"objeto_custo", objeto}});
  return v.IsClear() ? std::string() : v.AsString();
}

}  // namespace

// ---- show -----------------------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Custo::FormShow(TObject* Sender) {
  TQuery& linha = *MainTable;
  // 1
  FirstTabField = DBEdit1;
  // FirstTabField is assigned before this call so that the base's show already finds it.
  TF_DetailGrid2::FormShow(Sender);
  // 2
  B_Grava->SetEnabled(true);
  // The instance is kept from row to row, and step 9 disables B_Novo and B_Grava when the entry
  // invoice is closed. Enabling comes first so that an earlier show does not carry over to this
  // row.
  Grava1->Enabled = true;
  B_Novo->SetEnabled(true);
  // 3
  plano_contas_unificado = static_cast<int>(valorDe(core::BuscaConfiguracao("PLANO_CONTAS_UNIFICADO")));
  // Must be known before steps 5 to 7. The lookups, the exits and the editor's BeforePost also use
  // the stored mode, so it stays the same from this show until the next.
  const bool unificado = plano_contas_unificado == 1;
  // 4
  const bool livre = linha.FieldByName("ORIGEM").AsString() != "A";
  // A row of origin "A" keeps its commitment and cost object. verifica_conta_contabil tests the
  // same origin before it opens the cost object again, so it does not undo this.
  for (TControl* c : std::initializer_list<TControl*>{DBEdit3, b_empenho, DBEdit2, b_objeto}) c->SetEnabled(livre);
  // 5: a stored cost object that no longer passes is warned about; the form opens all the same
  if (linha.State() == TDataSetState::dsInsert) {
    // A new row has no commitment yet, and the label may still show the account of the row edited
    // before.
    L_Conta_Contabil->SetCaption("");
  } else {
    try {
      // For a row of origin "A" the field is disabled and the call just shows the account;
      // otherwise it also checks the stored code. adverte ends in an abort, which would break off
      // the show if it were not caught here. Other exceptions pass through.
      DBEdit2Exit(DBEdit2);
    } catch (const platform::EAbort&) {
    }
  }
  // 6
  if (linha.State() == TDataSetState::dsEdit && unificado) verifica_conta_contabil(codigo(linha, "CODIGO_EMPENHO"));
  // 7
  Label3->SetCaption(unificado ? "Conta Contábil" : "Empenho");
  // With the unified chart the code in DBEdit3 is already the account number, so a separate
  // account line would say the same thing twice.
  L_Conta_Contabil->SetVisible(!unificado);
  // 8
  Panelhistorico->SetVisible(
      valorDe(busca("SELECT /*PRG #6101*/ H.VALOR_N VISUALIZA FROM TALVO_FIS.PARAMETRO_CONTABIL H WHERE H.NOME = :nome",
                    {{"nome", Variant("p$_visualiza_historico_titulo_pagar")}})) == 1);
  // 9
  if (m_editor.v_nota_entrada_fechado) {
    // Has to be the last step: it overrides the enabling done in steps 2 and 4 and by
    // verifica_conta_contabil. The observation and the history are not touched here.
    core::HabilitaControles(*GroupBox1, false);
    DBEdit1->SetEnabled(false);
    B_Novo->SetEnabled(false);
    B_Grava->SetEnabled(false);
  }
}

void TF_Titulo_Pagar_Detalhe_Custo::FormClose(TObject* Sender, TCloseAction& Action) {
  TF_DetailGrid2::FormClose(Sender, Action);
  // The sums are read from the stored rows, so they are fetched again after the base's close.
  // Reopening fires the editor's Q_Total_CustoAfterOpen, which rewrites the "A Distribuir" labels
  // of both forms.
  TQuery& total = *m_editor.Q_Total_Custo;
  total.Close();
  total.ParamByName("sequencial").SetValue(m_editor.MainTable->FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
  total.Open();
}

void TF_Titulo_Pagar_Detalhe_Custo::B_GravaClick(TObject* Sender) {
  // Tests just that something was typed. Whether the code is allowed is decided in DBEdit3Exit and
  // in the editor's BeforePost.
  if (vazio(*DBEdit3)) {
    MessageDlg("Cadastre um empenho válido!", TMsgDlgType::mtInformation, mbOK);
    foca(DBEdit3);
    // Keeps the base's save from running.
    platform::Abort();
  }
  TF_DetailGrid2::B_GravaClick(Sender);
}

// ---- the account of a commitment --------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Custo::verifica_conta_contabil(double codigo_empenho) {
  // Three outcomes. Cost centre 1 with exactly one object: the object is filled in and locked. Any
  // other nonzero cost centre: the choice stays with the user, so 1 with three objects leaves the
  // row's object as it is. Cost centre 0 or no account: the object is cleared and locked. The row
  // is put into edit state first because its fields may be written.
  TQuery& linha = *MainTable;
  // 1
  Q_ContaContabil->Close();
  Q_ContaContabil->ParamByName("CODIGO_EMPENHO").SetAsFloat(codigo_empenho);
  Q_ContaContabil->ParamByName("CODIGO_EMPRESA").SetAsFloat(empresaDe(m_editor));
  Q_ContaContabil->Open();
  // 2
  if (!editando(linha)) linha.Edit();
  // An account that was not found counts as 0 and 0, so it ends in step 5 like an account without
  // a cost centre.
  const int centro = Q_ContaContabil->IsEmpty() ? 0 : Q_ContaContabil->FieldByName("POSSUI_CENTRO_CUSTO").AsInteger();
  const int objetos = Q_ContaContabil->IsEmpty() ? 0 : Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger();
  // 3
  if (centro == 1 && objetos == 1) {
    linha.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(Q_ContaContabil->FieldByName("CODIGO_OBJETO_CUSTO").Value());
    linha.FieldByName("DESCRICAO_OBJETO_CUSTO").SetValue(Q_ContaContabil->FieldByName("DESCRICAO").Value());
    b_objeto->SetEnabled(false);
    // Locked by ReadOnly and not by Enabled: DBEdit2Exit takes a disabled field as a row of origin
    // "A" and would skip its check of the object filled in here.
    DBEdit2->SetReadOnly(true);
    return;
  }
  // 4
  if (centro != 0) {
    // FormShow has disabled these controls for origin "A"; without this test the button would come
    // back to life for such a row.
    if (linha.FieldByName("ORIGEM").AsString() != "A") {
      b_objeto->SetEnabled(true);
      DBEdit2->SetReadOnly(false);
    }
    return;
  }
  // 5
  linha.FieldByName("CODIGO_OBJETO_CUSTO").Clear();
  // Code and description are cleared together, or the form would go on showing the name of an
  // object the row no longer has.
  linha.FieldByName("DESCRICAO_OBJETO_CUSTO").Clear();
  b_objeto->SetEnabled(false);
  DBEdit2->SetReadOnly(true);
}

// ---- the commitment (or account) ------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Custo::b_empenhoClick(TObject*) {
  foca(DBEdit3);
  // The next statement dereferences the pointer, so Indisponivel has to leave by exception.
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de empenhos");
  // Open gets finished text and no parameters, so the company goes in as a literal. The first
  // number is the position of the code column, 2 in this statement; the history lookup selects its
  // code first and passes 1.
  const Variant v = core::F_PesquisaGlobal2->Open(
      sqlEmpenhos(plano_contas_unificado == 1, dist::Literal(empresaDe(m_editor)), ""), 2, 1, 1,
      core::pgStyle::pgWordSearch);
  // No choice made: the row stays as it was.
  if (v.IsClear()) return;
  // Writing the field does not fire the exit, so it is called by hand to check the code and fetch
  // the description.
  MainTable->FieldByName("CODIGO_EMPENHO").SetValue(v);
  DBEdit3Exit(DBEdit3);
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit3Exit(TObject*) {
  // A blank code passes here, so the user can move on through the form; B_GravaClick stops it at
  // the save.
  if (!DBEdit3->Enabled() || vazio(*DBEdit3)) return;
  TQuery& linha = *MainTable;
  // With the unified chart the account is loaded before the code is checked, so the row's cost
  // object may already have been filled or cleared when the code is then refused.
  const bool unificado = plano_contas_unificado == 1;
  // 1
  if (unificado) verifica_conta_contabil(codigo(linha, "CODIGO_EMPENHO"));
  // 2
  auto q = core::NovaQuery();
  // The same statement as the lookup's, narrowed to one code, so a typed code passes when the
  // lookup would list it. Changing the rule in sqlEmpenhos changes both.
  q->SQL.SetText(sqlEmpenhos(unificado, ":codigo_empresa", "\n   AND P.CODIGO_EMPENHO = :codigo_empenho"));
  q->ParamByName("codigo_empresa").SetAsFloat(empresaDe(m_editor));
  q->ParamByName("codigo_empenho").SetValue(linha.FieldByName("CODIGO_EMPENHO").Value());
  q->Open();
  // 3
  if (q->IsEmpty())
    adverte(unificado ? "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar marcada "
                        "como visível para o módulo financeiro! Verifique o cadastro de Conta Contábil!"
                      : "Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não "
                        "estar ativo ou não ser um empenho financeiro! Verifique no cadastro de empenho!",
            DBEdit3);
  // 4
  linha.FieldByName("DESCRICAO_EMPENHO").SetValue(core::BuscaValorCampo(
      "TALVO_GER.Empenho", "  '('||trim(Codigo_Empenho)||') '||trim(Descricao) ", "Codigo_Empenho", "",
      linha.FieldByName("CODIGO_EMPENHO").Value()));
}

// ---- the cost object ----------------------------------------------------------------------------------------------

namespace {

/// The account of Q_ContaContabil has more than one cost object.
bool variosObjetos(const TF_Titulo_Pagar_Detalhe_Custo& f) {
  // The order of the tests matters: the field is read only from an open query with a row. False
  // also covers a query not opened yet, and an account with a single object, which
  // verifica_conta_contabil fills in by itself.
  return f.Q_ContaContabil->Active() && !f.Q_ContaContabil->IsEmpty() &&
         f.Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() > 1;
}

}  // namespace

void TF_Titulo_Pagar_Detalhe_Custo::b_objetoClick(TObject*) {
  foca(DBEdit2);
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de objetos de custo");
  TQuery& linha = *MainTable;
  const bool unificado = plano_contas_unificado == 1;
  // variosObjetos and the account key below read whatever Q_ContaContabil holds, so it is loaded
  // for this row's commitment first; otherwise the list could be narrowed by the account of
  // another row.
  if (unificado) verifica_conta_contabil(codigo(linha, "CODIGO_EMPENHO"));
  // The links between account and cost object are kept by the key CODIGO_CONTA_CONTABIL, not by
  // the account number the user types.
  const std::string conta =
      unificado && variosObjetos(*this) ? dist::Literal(codigo(*Q_ContaContabil, "CODIGO_CONTA_CONTABIL")) : "";
  const std::string empenho = unificado ? "" : dist::Literal(codigo(linha, "CODIGO_EMPENHO"));
  const Variant v = core::F_PesquisaGlobal2->Open(
      sqlObjetos(conta, empenho, dist::Literal(empresaDe(m_editor)), ""), 2, 1, 1, core::pgStyle::pgWordSearch);
  if (v.IsClear()) return;
  linha.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(v);
  DBEdit2Exit(DBEdit2);
}

// A disabled field just refreshes the account label, a blank one does nothing, and a typed code is
// checked against the lookup's statement before its description and account are shown.
void TF_Titulo_Pagar_Detalhe_Custo::DBEdit2Exit(TObject*) {
  TQuery& linha = *MainTable;
  const double empresa = empresaDe(m_editor);
  const Variant empenho = linha.FieldByName("CODIGO_EMPENHO").Value();
  const Variant objeto = linha.FieldByName("CODIGO_OBJETO_CUSTO").Value();
  // The field is disabled for rows of origin "A", whose object cannot be changed, so no warning is
  // given: without a link for the company the label simply stays blank.
  if (!DBEdit2->Enabled()) {
    // the account through the commitment's cost-object links of the company
    const Variant v = busca(
        "SELECT /*PRG #4046*/ CC.CONTA || ' - ' || CC.DESCRICAO CONTA_CONTABIL\n"
        "  FROM TALVO_GER.EMPENHO_CONTA E, TALVO_GER.OBJETO_CUSTO O, TALVO_FIS.CONTA_CONTABIL CC\n"
        " WHERE E.CODIGO_EMPENHO = :codigo_empenho AND E.CODIGO_EMPRESA = :codigo_empresa\n"
        "   AND O.CODIGO_OBJETO_CUSTO = E.CODIGO_OBJETO_CUSTO AND O.CODIGO_OBJETO_CUSTO = :objeto_custo\n"
        "   AND CC.CONTA = TALVO_FIN.PROCURA_CONTA_EMPENHO(E.CODIGO_EMPENHO, :codigo_empresa, :objeto_custo)",
        {{"codigo_empenho", empenho}, {"codigo_empresa", Variant(empresa)}, {"objeto_custo", objeto}});
    L_Conta_Contabil->SetCaption(v.IsClear() ? std::string() : v.AsString());
    return;
  }
  if (vazio(*DBEdit2)) return;
  const bool unificado = plano_contas_unificado == 1;
  // 1
  if (unificado) verifica_conta_contabil(codigo(linha, "CODIGO_EMPENHO"));
  // 2
  const bool porConta = unificado && variosObjetos(*this);
  auto q = core::NovaQuery();
  q->SQL.SetText(sqlObjetos(porConta ? ":codigo_conta" : "", unificado ? "" : ":codigo_empenho", ":Codigo_empresa",
                            "\n   AND O.CODIGO_OBJETO_CUSTO = :objeto_custo"));
  // Read from the row again instead of using `objeto`, because verifica_conta_contabil may have
  // replaced the row's object after that copy was taken.
  q->ParamByName("objeto_custo").SetValue(linha.FieldByName("CODIGO_OBJETO_CUSTO").Value());
  if (porConta) q->ParamByName("codigo_conta").SetValue(Q_ContaContabil->FieldByName("CODIGO_CONTA_CONTABIL").Value());
  // sqlObjetos puts these two names into the text only when working by commitments, so they are
  // bound only then.
  if (!unificado) {
    q->ParamByName("codigo_empenho").SetValue(empenho);
    q->ParamByName("Codigo_empresa").SetAsFloat(empresa);
  }
  q->Open();
  // 3
  if (q->IsEmpty())
    adverte(unificado ? "Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, pode não "
                        "estar ativo ou não pertencer a esta conta contábil! Verifique no cadastro de Conta Contábil!"
                      : "Este objeto de custo pode não estar cadastrado ou então não permitido para o usuário, pode não "
                        "estar ativo ou não pertencer a este empenho! Verifique no cadastro de empenho!",
            DBEdit2);
  // 4, 5
  linha.FieldByName("DESCRICAO_OBJETO_CUSTO").SetValue(q->Fields(0).Value());
  // The account function also takes the cost object, so the account can be settled only after the
  // object has been accepted.
  L_Conta_Contabil->SetCaption(contaDoLancamento(empenho, empresa, linha.FieldByName("CODIGO_OBJETO_CUSTO").Value()));
}

// ---- the accounting history -----------------------------------------------------------------------------------------

void TF_Titulo_Pagar_Detalhe_Custo::btn_historicoClick(TObject*) {
  foca(DBEdit4);
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de históricos");
  const Variant v = core::F_PesquisaGlobal2->Open(
      "SELECT /*PRG #6101*/ CODIGO_HISTORICO \"Código\", DESCRICAO \"Descrição\" FROM TALVO_FIS.HISTORICO "
      "ORDER BY DESCRICAO",
      1, 2, 3, core::pgStyle::pgWordSearch);
  if (v.IsClear()) return;
  TQuery& linha = *MainTable;
  linha.FieldByName("CODIGO_HISTORICO").SetValue(v);
  // The table stores ID_HISTORICO, while the user sees CODIGO_HISTORICO. The editor's BeforePost
  // derives the id from the code again, which covers typed codes as well.
  linha.FieldByName("ID_HISTORICO")
      .SetValue(core::BuscaValorCampo("TALVO_FIS.HISTORICO", "ID_HISTORICO", "CODIGO_HISTORICO", "", v));
  DBEdit4Exit(DBEdit4);
}

void TF_Titulo_Pagar_Detalhe_Custo::DBEdit4Exit(TObject*) {
  TQuery& linha = *MainTable;
  // Refuses nothing; the exit just fetches the description that belongs to the code.
  linha.FieldByName("DESCRICAO_HISTORICO")
      .SetValue(core::BuscaValorCampo("TALVO_FIS.HISTORICO", "DESCRICAO", "CODIGO_HISTORICO", "",
                                      linha.FieldByName("CODIGO_HISTORICO").Value()));
}

}  // namespace payables
