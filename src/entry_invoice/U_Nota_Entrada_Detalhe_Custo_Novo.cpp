// U_Nota_Entrada_Detalhe_Custo_Novo.cpp - the row editor of the financial
// distribution: its controls on the entry-invoice editor's datasets, the
// show, the exits and lookups of the commitment (or account), the cost
// object and the ledger account, and the statement pieces the editor's row
// checks share with it.
//
// The company is the header's; an account "of the company or branch" is
// one of that company or of a company it is a branch of (TALVO_FIS.FILIAL).
// Typed codes reach statements as bound parameters; the lookups' statements
// carry only numbers of the program's own rows.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Custo_Novo.h"

#include "core/RotinasBanco.h"
#include "core/RotinasTela.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

#include <cmath>
#include <cstdio>

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace dist = distribuicao;

namespace {

// Turns the codes typed or picked for one distribution row into a consistent commitment, cost
// object and ledger account, with their descriptions. Each code has an exit handler that queries
// the database, warns and aborts on a bad code, and otherwise fills in the description. The lookup
// buttons write their result to the row and then call the same exit handler, so picked and typed
// codes go through one check. Leaving the commitment or cost object can also set the account,
// which then runs the account's own exit. The unified-chart setting selects between two sets of
// rules throughout.
constexpr const char* kTag = "/*PRG# 7093*/";

TLabel* rotulo(TComponent* owner, TWinControl* parent, const char* nome, const char* texto, int x, int y) {
  auto* l = CriaControle<TLabel>(owner, parent, nome, x, y, 110, 16);
  l->SetCaption(texto);
  return l;
}

// Setting focus on a hidden or disabled control raises an exception in the VCL, and the account
// field is hidden with the unified chart, so a control that cannot take focus is passed over, as
// is a null one.
void foca(TWinControl* c) {
  if (c && c->CanFocus()) c->SetFocus();
}

// Abort raises the VCL's silent exception, so nothing after a call to this runs: callers rely on
// it to keep the description of a rejected code out of the row. Focus is set first because control
// does not come back here.
[[noreturn]] void adverte(const char* texto, TWinControl* c) {
  MessageDlg(texto, TMsgDlgType::mtWarning, mbOK);
  foca(c);
  platform::Abort();
}

// Looks at the text in the control, not at the field, and counts a text of spaces as empty.
bool vazio(const TDBEdit& e) { return platform::Trim(e.Text()).empty(); }

// The commitments a user may distribute to, with the unified chart (accounts) or without (commitments).
std::string sqlEmpenhos(bool unificado, const std::string& empresa, const std::string& nota, int referenciada) {
  // With the unified chart the commitment is matched to an account by number (CC.CONTA =
  // E.CODIGO_EMPENHO). POSSUI_FILHOS = 0 leaves out accounts that have others below them.
  // DBEdit2Exit repeats these conditions, so keep the two in step, or a code offered here would be
  // refused on exit.
  if (unificado)
    return std::string("SELECT ") + kTag + " DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Conta Contábil\"\n" +
           "  FROM TALVO_GER.EMPENHO E, TALVO_GER.GRUPO_EMPENHO G, TALVO_FIS.CONTA_CONTABIL CC\n" +
           " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n" +
           "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n" +
           "   AND CC.CONTA = E.CODIGO_EMPENHO AND " + dist::EmpresaOuFilial("CC", empresa) + "\n" +
           "   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0" +
           dist::CondicaoReferenciada(referenciada, nota, empresa);
  // A commitment is offered when at least one of its cost objects in this company is assigned to
  // the database user. The joins give one line per matching cost object, so a commitment with
  // three of them would be listed three times without DISTINCT.
  return std::string("SELECT ") + kTag + " DISTINCT E.DESCRICAO \"Descrição\", E.CODIGO_EMPENHO \"Código Empenho\"\n" +
         "  FROM TALVO_GER.EMPENHO E, TALVO_GER.GRUPO_EMPENHO G, TALVO_GER.EMPENHO_CONTA EC,\n" +
         "       TALVO_GER.OBJETO_CUSTO_FUNCIONARIO OFU, TALVO_RH.FUNCIONARIO F\n" +
         " WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n" +
         "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n" +
         "   AND EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = " + empresa + "\n" +
         "   AND OFU.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO\n" +
         "   AND F.CODIGO_FUNCIONARIO = OFU.CODIGO_FUNCIONARIO AND F.USERNAME = USER";
}

}  // namespace

// Owns the three queries; the public Q_ members are plain pointers into this object and are valid
// only as long as the form lives. v_ConsultaConta holds the text of Q_ConsultaConta as it stood at
// the last show.
struct TF_Nota_Entrada_Detalhe_Custo_Novo::Impl {
  TQuery contaContabil, consultaConta, consultaContaReferenciada;
  std::string v_ConsultaConta;
};

// ---- construction -----------------------------------------------------------------------------------

TF_Nota_Entrada_Detalhe_Custo_Novo::TF_Nota_Entrada_Detalhe_Custo_Novo(TF_Nota_Entrada_Detalhe_Novo& editor)
    : TF_DetailGrid2(nullptr), d(std::make_unique<Impl>()), m_editor(editor) {
  SetName("F_Nota_Entrada_Detalhe_Custo_Novo");
  SetCaption("Detalhes Distribuição Financeira");
  SetBounds(0, 0, 560, 250);
  platform::db::TDataSource* ds = editor.DS_DistribuicaoCusto;
  auto campo = [&](TWinControl* p, const char* nome, const char* field, int x, int y, int w = 80) {
    auto* e = CriaControle<TDBEdit>(this, p, nome, x, y, w, 21);
    e->SetDataSource(ds);
    e->SetDataField(field);
    return e;
  };
  auto texto = [&](TWinControl* p, const char* nome, platform::db::TDataSource* fonte, const char* field, int x,
                   int y) {
    auto* t = CriaControle<TDBText>(this, p, nome, x, y, 300, 16);
    t->SetDataSource(fonte);
    t->SetDataField(field);
    return t;
  };
  auto lupa = [&](TWinControl* p, const char* nome, int x, int y) {
    return CriaControle<TSpeedButton>(this, p, nome, x, y, 23, 22);
  };
  GroupBox1 = CriaControle<TGroupBox>(this, this, "GroupBox1", 4, 40, 550, 140);
  GroupBox1->SetCaption("Destino");
  Label2 = rotulo(this, GroupBox1, "Label2", "Empenho", 8, 16);
  DBEdit2 = campo(GroupBox1, "DBEdit2", "CODIGO_EMPENHO", 8, 32);
  b_empenho = lupa(GroupBox1, "b_empenho", 90, 31);
  DBText2 = texto(GroupBox1, "DBText2", ds, "DESCRICAO_EMPENHO", 118, 34);
  Label1 = rotulo(this, GroupBox1, "Label1", "Objeto Custo", 8, 56);
  DBEdit1 = campo(GroupBox1, "DBEdit1", "CODIGO_OBJETO_CUSTO", 8, 72);
  b_ObjetoCusto = lupa(GroupBox1, "b_ObjetoCusto", 90, 71);
  DBText1 = texto(GroupBox1, "DBText1", ds, "DESCRICAO_OBJETO_CUSTO", 118, 74);
  // The account controls sit on a panel of their own so that one SetVisible in FormShow hides the
  // caption, field, button and description together.
  Panel1 = CriaControle<TPanel>(this, GroupBox1, "Panel1", 2, 94, 546, 44);
  Label3 = rotulo(this, Panel1, "Label3", "Conta Contábil", 6, 2);
  DBEdit3 = campo(Panel1, "DBEdit3", "CONTA", 6, 18);
  b_ContaContabil = lupa(Panel1, "b_ContaContabil", 88, 17);
  DBText3 = texto(Panel1, "DBText3", ds, "DESCRICAO_CONTA_CONTABIL", 116, 20);
  Panel2 = CriaControle<TPanel>(this, this, "Panel2", 4, 182, 550, 60);
  Label4 = rotulo(this, Panel2, "Label4", "Valor", 8, 4);
  DBEdit4 = campo(Panel2, "DBEdit4", "VALOR", 8, 20, 100);
  Label5 = rotulo(this, Panel2, "Label5", "Distribuído R$ ", 200, 4);
  // The totals come from a separate data source, not from the row being edited.
  DBText5 = texto(Panel2, "DBText5", editor.DS_Total_Custo, "VALOR_DISTRIBUIDO", 200, 22);
  Label6 = rotulo(this, Panel2, "Label6", "A Distribuir R$ ", 380, 4);
  DBText4 = texto(Panel2, "DBText4", editor.DS_Total_Custo, "A_DISTRIBUIR", 380, 22);
  // The width of 300 given by texto would take the first total from 200 to 500, across the caption
  // at 380. With 170 it ends at 370, and with 160 the second ends at 540, inside the 550 of the
  // panel.
  DBText5->SetWidth(170);  // each total up to the next one's caption
  DBText4->SetWidth(160);

  Q_ContaContabil = &d->contaContabil;
  Q_ConsultaConta = &d->consultaConta;
  Q_ConsultaContaReferenciada = &d->consultaContaReferenciada;
  // The accounts of a commitment: its own, else the one the commitment and cost object give
  // for the company, united with the account whose number is the commitment.
  const std::string uniao =
      std::string("SELECT ") + kTag + " CC.CONTA, CC.CODIGO_CONTA_CONTABIL, CC.DESCRICAO\n" +
      "  FROM TALVO_GER.EMPENHO E, TALVO_FIS.CONTA_CONTABIL CC\n" +
      " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.CODIGO_CONTA_CONTABIL IS NOT NULL\n" +
      "   AND CC.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL\n" +
      "UNION\n" +
      "SELECT CC.CONTA, CC.CODIGO_CONTA_CONTABIL, CC.DESCRICAO\n" +
      "  FROM TALVO_GER.EMPENHO E, TALVO_GER.EMPENHO_CONTA EC, TALVO_FIS.CONTA_CONTABIL CC\n" +
      " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.CODIGO_CONTA_CONTABIL IS NULL\n" +
      "   AND EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA\n" +
      "   AND EC.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO\n" +
      "   AND CC.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL\n" +
      "UNION\n" +
      "SELECT CC.CONTA, CC.CODIGO_CONTA_CONTABIL, CC.DESCRICAO\n" +
      "  FROM TALVO_FIS.CONTA_CONTABIL CC\n" +
      " WHERE CC.CONTA = :CODIGO_EMPENHO AND " + dist::EmpresaOuFilial("CC", ":CODIGO_EMPRESA");
  // Wraps the union as R so that one filter applies to all three of its parts. When the package
  // function returns 1, an account stays only if a related invoice was distributed to it; when it
  // returns 2, only if it is the stock expense account for the family and group of a material on
  // this invoice. Any other result matches neither branch and gives no rows.
  const std::string referenciada =
      "SELECT R.CONTA, R.CODIGO_CONTA_CONTABIL, R.DESCRICAO FROM (\n" + uniao + "\n) R\n" +
      " WHERE (TALVO_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA(:SEQUENCIAL_NOTA_ENTRADA) = 1\n" +
      "        AND EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DOCUMENTOS DR, TALVO_MAT.NOTA_ENTRADA_CUSTO NR\n" +
      "                     WHERE DR.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n" +
      "                       AND NR.SEQUENCIAL_NOTA_ENTRADA = DR.NOTA_ENTRADA_RELACIONADA\n" +
      "                       AND NR.CODIGO_CONTA_CONTABIL = R.CODIGO_CONTA_CONTABIL))\n" +
      "    OR (TALVO_MAT.PKG_NOTA_ENTRADA.VERIFICANOTAREFERENCIADA(:SEQUENCIAL_NOTA_ENTRADA) = 2\n" +
      "        AND EXISTS (SELECT 1 FROM TALVO_MAT.ITEM_ENTRADA IR, TALVO_MAT.MATERIAL MR,\n" +
      "                           TALVO_MAT.GRUPO_CONTA_CONTABIL GR\n" +
      "                     WHERE IR.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n" +
      "                       AND MR.CODIGO_MATERIAL = IR.CODIGO_MATERIAL AND GR.CODIGO_EMPRESA = :CODIGO_EMPRESA\n" +
      "                       AND GR.CODIGO_FAMILIA = MR.CODIGO_FAMILIA AND GR.CODIGO_GRUPO = MR.CODIGO_GRUPO\n" +
      "                       AND GR.CONTA_DESPESA_ESTOQUE = R.CODIGO_CONTA_CONTABIL))";
  // Name and statement are paired per query, so a further query needs one line here, besides its
  // member in Impl and its pointer above.
  const std::pair<TQuery*, std::pair<const char*, std::string>> qs[] = {
      {Q_ContaContabil, {"Q_ContaContabil", dist::SqlContaContabil(kTag)}},
      {Q_ConsultaConta, {"Q_ConsultaConta", uniao}},
      {Q_ConsultaContaReferenciada, {"Q_ConsultaContaReferenciada", referenciada}},
  };
  for (const auto& [q, def] : qs) {
    q->Name = def.first;
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(def.second);
  }

  DBEdit2->OnEnter = [this](TObject* s) { DBEdit2Enter(s); };
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit3->OnExit = [this](TObject* s) { DBEdit3Exit(s); };
  b_empenho->OnClick = [this](TObject* s) { b_empenhoClick(s); };
  b_ObjetoCusto->OnClick = [this](TObject* s) { b_ObjetoCustoClick(s); };
  b_ContaContabil->OnClick = [this](TObject* s) { b_ContaContabilClick(s); };
  // Each code field is paired with its lookup button. The button is copied into the handler with b
  // = b because the loop variable is gone by the time a key is pressed, and C++17 does not allow a
  // structured binding to be captured by plain name.
  for (auto [e, b] : {std::pair{DBEdit2, b_empenho}, std::pair{DBEdit1, b_ObjetoCusto},
                      std::pair{DBEdit3, b_ContaContabil}})
    e->OnKeyDown = [b = b](TObject*, WORD& key, TShiftState) {
      // The Enabled test makes F3 follow the button: verifica_conta_contabil disables
      // b_ObjetoCusto when the account fixes the cost object, and the key must not get round that.
      if (key == VK_F3 && b->Enabled()) b->Click();
    };
}

// Defined here, where Impl is a complete type, because unique_ptr needs the full type to delete
// it.
TF_Nota_Entrada_Detalhe_Custo_Novo::~TF_Nota_Entrada_Detalhe_Custo_Novo() = default;

TCustomForm* CriaEditorCusto(TF_Nota_Entrada_Detalhe_Novo& editor) {
  return Create<TF_Nota_Entrada_Detalhe_Custo_Novo>(editor);
}

// ---- show -----------------------------------------------------------------------------------------------

namespace {

// Reads the invoice from the list form's query, so company, status and invoice number are those of
// the record that query stands on.
TQuery& cabecalho(TF_Nota_Entrada_Detalhe_Novo& e) { return *e.Lista().Q_Nota_Entrada; }

std::string situacaoNota(TF_Nota_Entrada_Detalhe_Novo& e) {
  return cabecalho(e).FieldByName("SITUACAO").AsString();
}

// Only the first letter counts, and an empty status is not blocked: "F" gives true, "" gives
// false. The emptiness test must come first, since it guards the access to sit[0].
bool bloqueada(const std::string& sit) {
  return !sit.empty() && (sit[0] == 'C' || sit[0] == 'F' || sit[0] == 'R');
}

// Null becomes 0 so that codes can be compared as plain numbers; an empty code and a code of 0
// therefore count as the same value.
double codigo(const TQuery& q, const char* campo) {
  const auto& f = q.FieldByName(campo);
  return f.IsNull() ? 0 : f.AsFloat();
}

/// The closed account query opened for the row's commitment and cost object: its
/// first account becomes the row's CONTA (true), or none is found (false).
bool contaDaLinha(TQuery& consulta, TQuery& linha, double empresa) {
  // The row's values are passed as variants so that a null stays null. With no cost object yet,
  // the part of the union that goes through EMPENHO_CONTA matches nothing, and only the
  // commitment's own account or the account of the same number can be found.
  consulta.ParamByName("CODIGO_EMPENHO").SetValue(linha.FieldByName("CODIGO_EMPENHO").Value());
  consulta.ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
  consulta.ParamByName("CODIGO_OBJETO_CUSTO").SetValue(linha.FieldByName("CODIGO_OBJETO_CUSTO").Value());
  consulta.Open();
  // The row's CONTA keeps its present value when no account is found; callers then skip the
  // account check as well.
  if (consulta.IsEmpty()) return false;
  linha.FieldByName("CONTA").SetValue(consulta.FieldByName("CONTA").Value());
  return true;
}

// Gives 0, meaning no reference restriction, while the editor's query is closed or has no row, so
// callers need not test its state.
int referenciadaDe(TF_Nota_Entrada_Detalhe_Novo& e) {
  TQuery& r = *e.Q_VerificaNotasReferenciadas;
  return r.Active() && !r.IsEmpty() ? r.FieldByName("REFERENCIADA").AsInteger() : 0;
}

}  // namespace

// The order matters: the code baseline is taken before anything can compare against it, the first
// focus is set while the exits are still held back, and the setting is read before the captions
// and the account check that depend on it. The lock for status F comes last, so that nothing after
// it enables the controls again.
void TF_Nota_Entrada_Detalhe_Custo_Novo::FormShow(TObject* Sender) {
  TQuery& linha = *MainTable;
  const std::string sit = situacaoNota(m_editor);
  // 1
  FirstTabField = DBEdit4;
  // Both start equal, so merely opening an existing row never counts as a change of code. For a
  // row with commitment 1200 both are 1200, and the verifica_conta_contabil call below adjusts the
  // cost object's lock without rewriting the row.
  new_conta = old_conta = codigo(linha, "CODIGO_EMPENHO");
  d->v_ConsultaConta = Q_ConsultaConta->SQL.Text();
  // 2
  if (!bloqueada(sit)) {
    // The same form instance is shown again for other rows and invoices, so controls disabled by
    // an earlier show for status F have to be enabled here.
    core::HabilitaControles(*Panel2, true);
    core::HabilitaControles(*GroupBox1, true);
  }
  // 3
  if (!vchecaFormShow) {
    // Moving the focus may fire the exit of another field, which returns at once because
    // vchecaFormShow is still false; set the flag only after this.
    foca(DBEdit4);
    vchecaFormShow = true;
  }
  // 4
  TF_DetailGrid2::FormShow(Sender);
  // 5
  const Variant plano = core::BuscaConfiguracao("PLANO_CONTAS_UNIFICADO");
  // A missing setting counts as 0, that is, separate commitments and accounts.
  plano_contas_unificado = plano.IsClear() ? 0 : static_cast<int>(plano.AsFloat());
  // Only for a row in dsEdit: in dsInsert verifica_conta_contabil takes the row as changed and
  // would write its still empty code and cost object at once.
  if (linha.State() == TDataSetState::dsEdit && plano_contas_unificado == 1)
    verifica_conta_contabil(codigo(linha, "CODIGO_EMPENHO"));
  // 6
  Label2->SetCaption(plano_contas_unificado == 1 ? "Conta Contábil" : "Empenho");
  Panel1->SetVisible(plano_contas_unificado != 1);
  // 7
  if (sit != "F") {
    B_Novo->SetEnabled(true);
    B_Grava->SetEnabled(true);
  } else {
    // Disables both containers as well as the new and save buttons, so a row of an invoice with
    // status F can only be looked at.
    core::HabilitaControles(*Panel2, false);
    core::HabilitaControles(*GroupBox1, false);
    B_Novo->SetEnabled(false);
    B_Grava->SetEnabled(false);
  }
}

// ---- the account of a commitment --------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Custo_Novo::verifica_conta_contabil(double codigo_empenho) {
  TQuery& linha = *MainTable;
  // Closed first so that Open runs again with the new parameters instead of keeping the rows of
  // the previous code.
  Q_ContaContabil->Close();
  Q_ContaContabil->ParamByName("CODIGO_EMPENHO").SetAsFloat(codigo_empenho);
  Q_ContaContabil->ParamByName("CODIGO_EMPRESA").SetAsFloat(cabecalho(m_editor).FieldByName("CODIGO_EMPRESA").AsFloat());
  Q_ContaContabil->Open();
  // The query is left open on the account even for a blocked invoice, but neither the row nor the
  // state of the cost object controls is touched.
  if (bloqueada(situacaoNota(m_editor))) return;
  // Entering the field with 1200 and leaving it with 1300 gives old_conta 1200 and new_conta 1300,
  // so an edited row is rewritten; leaving it with 1200 still there changes nothing. An inserted
  // row has no earlier values to keep and is always rewritten.
  const bool mudou = linha.State() == TDataSetState::dsInsert ||
                     (linha.State() == TDataSetState::dsEdit && new_conta != old_conta);
  if (mudou) linha.FieldByName("CONTA").SetValue(linha.FieldByName("CODIGO_EMPENHO").Value());
  const int centro = Q_ContaContabil->FieldByName("POSSUI_CENTRO_CUSTO").AsInteger();
  // With a cost centre and exactly one cost object there is nothing to choose: the object is
  // filled in and locked. The lock applies even when the code did not change, so an existing row
  // opens with the right controls.
  if (centro == 1 && Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() == 1) {
    if (mudou) {
      linha.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(Q_ContaContabil->FieldByName("CODIGO_OBJETO_CUSTO").Value());
      linha.FieldByName("DESCRICAO_OBJETO_CUSTO").SetValue(Q_ContaContabil->FieldByName("DESCRICAO").Value());
    }
    b_ObjetoCusto->SetEnabled(false);
    // Read only rather than disabled, on purpose for the exits: DBEdit2Exit and DBEdit1Exit return
    // early when DBEdit1 is not enabled, so disabling it here would switch off their checks.
    DBEdit1->SetReadOnly(true);
    return;
  }
  // There is a cost centre but not exactly one object, so the user chooses. The row's present cost
  // object is left alone, which lets DBEdit1Exit call this method without losing the code just
  // typed.
  if (centro != 0) {
    b_ObjetoCusto->SetEnabled(true);
    DBEdit1->SetReadOnly(false);
    return;
  }
  // Without a cost centre the account takes no cost object, so one left over from the previous
  // code is removed, but only when the code changed.
  if (mudou) {
    linha.FieldByName("CODIGO_OBJETO_CUSTO").Clear();
    linha.FieldByName("DESCRICAO_OBJETO_CUSTO").Clear();
  }
  b_ObjetoCusto->SetEnabled(false);
  DBEdit1->SetReadOnly(true);
}

// ---- the commitment (or account) code ------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Custo_Novo::DBEdit2Enter(TObject*) { old_conta = codigo(*MainTable, "CODIGO_EMPENHO"); }

// Runs when the field is left and is also called directly by b_empenhoClick. It sets the account
// first and then checks the commitment itself; a failure in either part aborts the rest.
void TF_Nota_Entrada_Detalhe_Custo_Novo::DBEdit2Exit(TObject*) {
  if (!vchecaFormShow) return;
  TQuery& linha = *MainTable;
  const bool unificado = plano_contas_unificado == 1;
  const double empresa = cabecalho(m_editor).FieldByName("CODIGO_EMPRESA").AsFloat();
  // 1, 2
  new_conta = codigo(linha, "CODIGO_EMPENHO");
  // new_conta is recorded before this return, so clearing the field also counts as a change. A
  // disabled DBEdit1 means the whole group is locked, and then the row must not be written to.
  if (vazio(*DBEdit2) || !DBEdit1->Enabled()) return;
  // 3: the account follows the commitment
  if (unificado) {
    verifica_conta_contabil(codigo(linha, "CODIGO_EMPENHO"));
  } else {
    Q_ConsultaConta->Close();
    // Puts back the text saved at the show, so the lookup does not depend on what the query's SQL
    // was set to in between.
    Q_ConsultaConta->SQL.SetText(d->v_ConsultaConta);
    // contaDaLinha fills only the account number; the direct call to DBEdit3Exit adds the internal
    // code and description and rejects an account that is inactive or has others below it.
    if (contaDaLinha(*Q_ConsultaConta, linha, empresa)) DBEdit3Exit(DBEdit3);
  }
  // 4, 5: the commitment itself
  auto q = core::NovaQuery();
  const std::string emp = dist::Literal(empresa);
  std::string sql;
  if (unificado) {
    // The same conditions as the unified list in sqlEmpenhos, narrowed to one code and with bound
    // parameters in place of literals.
    sql = std::string("SELECT ") + kTag + " E.DESCRICAO, E.CODIGO_EMPENHO\n" +
          "  FROM TALVO_GER.EMPENHO E, TALVO_GER.GRUPO_EMPENHO G, TALVO_FIS.CONTA_CONTABIL CC\n" +
          " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n" +
          "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n" +
          "   AND CC.CONTA = E.CODIGO_EMPENHO AND " + dist::EmpresaOuFilial("CC", ":CODIGO_EMPRESA") + "\n" +
          "   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0" +
          dist::CondicaoReferenciada(referenciadaDe(m_editor), ":NOTA", ":CODIGO_EMPRESA");
  } else {
    // The user's permission is tested with EXISTS instead of joins, so a commitment reached
    // through several cost objects still gives one row and no DISTINCT is needed.
    sql = std::string("SELECT ") + kTag + " E.DESCRICAO, E.CODIGO_EMPENHO\n" +
          "  FROM TALVO_GER.EMPENHO E, TALVO_GER.GRUPO_EMPENHO G\n" +
          " WHERE E.CODIGO_EMPENHO = :CODIGO_EMPENHO AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1\n" +
          "   AND G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO AND G.TIPO IN ('D', 'I')\n" +
          "   AND EXISTS (SELECT 1 FROM TALVO_GER.EMPENHO_CONTA EC, TALVO_GER.OBJETO_CUSTO_FUNCIONARIO OFU,\n" +
          "                      TALVO_RH.FUNCIONARIO F\n" +
          "                WHERE EC.CODIGO_EMPENHO = E.CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA\n" +
          "                  AND OFU.CODIGO_OBJETO_CUSTO = EC.CODIGO_OBJETO_CUSTO\n" +
          "                  AND F.CODIGO_FUNCIONARIO = OFU.CODIGO_FUNCIONARIO AND F.USERNAME = USER)";
  }
  q->SQL.SetText(sql);
  q->ParamByName("CODIGO_EMPENHO").SetValue(linha.FieldByName("CODIGO_EMPENHO").Value());
  q->ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
  // Bound only for 1 and 2, the values for which the reference condition is expected to bring
  // :NOTA into the statement. A further value has to be handled both here and in that condition.
  if (unificado && (referenciadaDe(m_editor) == 1 || referenciadaDe(m_editor) == 2))
    q->ParamByName("NOTA").SetAsFloat(cabecalho(m_editor).FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat());
  q->Open();
  if (q->IsEmpty())
    adverte(unificado ? "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar marcada "
                        "como visível para o módulo financeiro! Verifique o cadastro de Conta Contábil!"
                      : "Este empenho pode não estar cadastrado ou então não permitido para o usuário, pode não "
                        "estar ativo ou não ser um empenho financeiro! Verifique no cadastro de empenho!",
            DBEdit2);
  // Written only after the check has passed, so a rejected code does not get a new description.
  linha.FieldByName("DESCRICAO_EMPENHO").SetValue(q->FieldByName("DESCRICAO").Value());
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::b_empenhoClick(TObject*) {
  // Focus comes before the search because entering the field runs DBEdit2Enter, which records the
  // old code. Picking 1300 over 1200 is then seen as a change by the exit called below.
  foca(DBEdit2);
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de empenhos");
  TQuery& nota = cabecalho(m_editor);
  const Variant v = core::F_PesquisaGlobal2->Open(
      sqlEmpenhos(plano_contas_unificado == 1, dist::Literal(nota.FieldByName("CODIGO_EMPRESA").AsFloat()),
                  dist::Literal(nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat()), referenciadaDe(m_editor)),
      2, 1, 1, core::pgStyle::pgWordSearch);
  // A clear result means nothing was picked, and the row stays as it was.
  if (v.IsClear()) return;
  MainTable->FieldByName("CODIGO_EMPENHO").SetValue(v);
  // Assigning the field does not fire the control's exit event, so the check is called by hand.
  DBEdit2Exit(DBEdit2);
}

// ---- the cost object ---------------------------------------------------------------------------------------------

namespace {

/// The account of Q_ContaContabil has more than one cost object (and the chart is unified).
bool variosObjetos(const TF_Nota_Entrada_Detalhe_Custo_Novo& e) {
  // The state tests come first because the field can be read only from an open query with a row.
  // The count must exceed 1, since exactly one object is already filled in and locked by
  // verifica_conta_contabil.
  return e.plano_contas_unificado == 1 && e.Q_ContaContabil->Active() && !e.Q_ContaContabil->IsEmpty() &&
         e.Q_ContaContabil->FieldByName("POSSUI_OBJETO_CUSTO").AsInteger() > 1;
}

}  // namespace

void TF_Nota_Entrada_Detalhe_Custo_Novo::DBEdit1Exit(TObject*) {
  // An empty cost object is accepted here without a message; only a code that is present gets
  // checked.
  if (!vchecaFormShow || vazio(*DBEdit1) || !DBEdit1->Enabled()) return;
  TQuery& linha = *MainTable;
  const bool unificado = plano_contas_unificado == 1;
  const double empresa = cabecalho(m_editor).FieldByName("CODIGO_EMPRESA").AsFloat();
  // 1
  if (unificado) verifica_conta_contabil(codigo(linha, "CODIGO_EMPENHO"));
  // 2
  std::string sql = std::string("SELECT ") + kTag + " O.DESCRICAO, O.CODIGO_OBJETO_CUSTO, O.ATIVO\n" +
                    "  FROM TALVO_GER.OBJETO_CUSTO O, TALVO_GER.OBJETO_CUSTO_FUNCIONARIO C, TALVO_RH.FUNCIONARIO F\n" +
                    " WHERE O.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO AND C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n" +
                    "   AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO AND F.USERNAME = USER";
  // Decides both which condition is added to the statement and which parameters are bound below;
  // the two if chains must keep the same cases, or a parameter would be missing from the statement
  // or left without a value.
  const bool porConta = unificado && variosObjetos(*this);
  if (porConta)
    sql += "\n   AND EXISTS (SELECT 1 FROM talvo_fis.conta_contabil_objeto_custo CO, talvo_ger.empenho EM\n"
           "                WHERE CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
           "                  AND CO.CODIGO_CONTA_CONTABIL = :CODIGO_CONTA_CONTABIL\n"
           "                  AND EM.CODIGO_EMPENHO = :CODIGO_EMPENHO)";
  else if (!unificado)
    sql += "\n   AND EXISTS (SELECT 1 FROM TALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n"
           "                  AND EC.CODIGO_EMPENHO = :CODIGO_EMPENHO AND EC.CODIGO_EMPRESA = :CODIGO_EMPRESA)";
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  q->ParamByName("CODIGO_OBJETO_CUSTO").SetValue(linha.FieldByName("CODIGO_OBJETO_CUSTO").Value());
  if (porConta) {
    q->ParamByName("CODIGO_CONTA_CONTABIL").SetValue(Q_ContaContabil->FieldByName("CODIGO_CONTA_CONTABIL").Value());
    q->ParamByName("CODIGO_EMPENHO").SetValue(linha.FieldByName("CODIGO_EMPENHO").Value());
  } else if (!unificado) {
    q->ParamByName("CODIGO_EMPENHO").SetValue(linha.FieldByName("CODIGO_EMPENHO").Value());
    q->ParamByName("CODIGO_EMPRESA").SetAsFloat(empresa);
  }
  q->Open();
  // 3, 4
  if (q->IsEmpty()) adverte("Objeto Custo não cadastrado ou não permitido para o usuário!", DBEdit1);
  // ATIVO is selected rather than filtered on, so that an inactive object gets its own message
  // instead of being reported as not registered. The search in b_ObjetoCustoClick does filter on
  // it and offers active objects only.
  if (q->FieldByName("ATIVO").AsInteger() == 0) adverte("Objeto de Custo não esta Ativo!!", DBEdit1);
  linha.FieldByName("DESCRICAO_OBJETO_CUSTO").SetValue(q->FieldByName("DESCRICAO").Value());
  // 5: without the unified chart the account follows the commitment and the cost object
  if (!unificado) {
    Q_ConsultaConta->Close();
    // The cost object is part of the key to the account, so the lookup made on leaving the
    // commitment may have found nothing and is repeated now. With commitment 1200 and no object
    // the EMPENHO_CONTA part gives no row; once object 15 is entered it can return the account set
    // for 1200 and 15 in this company.
    if (contaDaLinha(*Q_ConsultaConta, linha, empresa)) DBEdit3Exit(DBEdit3);
  }
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::b_ObjetoCustoClick(TObject*) {
  foca(DBEdit1);
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de objetos de custo");
  TQuery& linha = *MainTable;
  const bool unificado = plano_contas_unificado == 1;
  // Refreshes Q_ContaContabil, from which the filter below takes the account, in case the
  // commitment changed since it was last opened.
  if (unificado) verifica_conta_contabil(codigo(linha, "CODIGO_EMPENHO"));
  // A commitment not yet entered becomes 0 here, which keeps the statement well formed.
  const std::string empenho = dist::Literal(codigo(linha, "CODIGO_EMPENHO"));
  std::string sql = std::string("SELECT ") + kTag + " O.DESCRICAO \"Descrição\", O.CODIGO_OBJETO_CUSTO \"Código\"\n" +
                    "  FROM TALVO_GER.OBJETO_CUSTO O\n" +
                    " WHERE O.ATIVO = 1\n" +
                    "   AND EXISTS (SELECT 1 FROM TALVO_GER.OBJETO_CUSTO_FUNCIONARIO C, TALVO_RH.FUNCIONARIO F\n" +
                    "                WHERE C.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO\n" +
                    "                  AND F.CODIGO_FUNCIONARIO = C.CODIGO_FUNCIONARIO AND F.USERNAME = USER)";
  if (unificado) {
    // The list is narrowed to the account's own objects only when it has more than one; otherwise
    // the user's permitted, active objects are offered without a filter by account.
    if (variosObjetos(*this))
      sql += "\n   AND EXISTS (SELECT 1 FROM talvo_fis.conta_contabil_objeto_custo CO"
             " WHERE CO.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO AND CO.CODIGO_CONTA_CONTABIL = " +
             dist::Literal(Q_ContaContabil->FieldByName("CODIGO_CONTA_CONTABIL").AsFloat()) + ")";
  } else {
    sql += "\n   AND EXISTS (SELECT 1 FROM TALVO_GER.EMPENHO_CONTA EC WHERE EC.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"
           " AND EC.CODIGO_EMPENHO = " + empenho + " AND EC.CODIGO_EMPRESA = " +
           dist::Literal(cabecalho(m_editor).FieldByName("CODIGO_EMPRESA").AsFloat()) + ")";
  }
  const Variant v = core::F_PesquisaGlobal2->Open(sql, 2, 1, 1, core::pgStyle::pgWordSearch);
  if (v.IsClear()) return;
  linha.FieldByName("CODIGO_OBJETO_CUSTO").SetValue(v);
  // Called by hand as in the commitment lookup; it fills in the description and, without the
  // unified chart, looks up the account again.
  DBEdit1Exit(DBEdit1);
}

// ---- the ledger account ----------------------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Custo_Novo::DBEdit3Exit(TObject*) {
  // Also reached from the commitment and cost object exits after they have put a number in CONTA.
  // The field sits on the panel hidden with the unified chart, so there the user cannot leave it.
  if (!vchecaFormShow || vazio(*DBEdit3)) return;
  TQuery& linha = *MainTable;
  auto q = core::NovaQuery();
  // The same number may exist both in the company and in the one it is a branch of, and only the
  // first row is used. DECODE sorts the company's own account ahead: for company 12, a branch of
  // 3, account 4100 of company 12 sorts as 0 and that of company 3 as 1. The internal code settles
  // ties.
  q->SQL.SetText(std::string("SELECT ") + kTag + " CC.CODIGO_CONTA_CONTABIL, CC.DESCRICAO\n" +
                 "  FROM TALVO_FIS.conta_contabil CC\n" +
                 " WHERE CC.CONTA = :CONTA AND CC.ATIVA = 1 AND " + dist::EmpresaOuFilial("CC", ":CODIGO_EMPRESA") +
                 "\n   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0\n" +
                 " ORDER BY DECODE(CC.CODIGO_EMPRESA, :CODIGO_EMPRESA, 0, 1), CC.CODIGO_CONTA_CONTABIL");
  q->ParamByName("CONTA").SetValue(linha.FieldByName("CONTA").Value());
  q->ParamByName("CODIGO_EMPRESA").SetAsFloat(cabecalho(m_editor).FieldByName("CODIGO_EMPRESA").AsFloat());
  q->Open();
  if (q->IsEmpty()) adverte("Conta contábil não cadastrada ou inativa!", DBEdit3);
  // CONTA is the number the user sees and types; CODIGO_CONTA_CONTABIL is the key that other
  // tables join on, so both have to change together.
  linha.FieldByName("CODIGO_CONTA_CONTABIL").SetValue(q->FieldByName("CODIGO_CONTA_CONTABIL").Value());
  linha.FieldByName("DESCRICAO_CONTA_CONTABIL").SetValue(q->FieldByName("DESCRICAO").Value());
}

void TF_Nota_Entrada_Detalhe_Custo_Novo::b_ContaContabilClick(TObject*) {
  foca(DBEdit3);
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de contas contábeis");
  TQuery& nota = cabecalho(m_editor);
  const std::string empresa = dist::Literal(nota.FieldByName("CODIGO_EMPRESA").AsFloat());
  // Offers active accounts with none below them, from the company or the one it is a branch of,
  // with the reference condition for this invoice added. They are listed by classification, so
  // related accounts stand together.
  const std::string sql =
      std::string("SELECT ") + kTag + " CC.CONTA \"Conta\", CC.CLASSIFICACAO \"Classificação\", CC.DESCRICAO \"Descrição\"\n" +
      "  FROM TALVO_FIS.CONTA_CONTABIL CC\n" +
      " WHERE CC.ATIVA = 1 AND " + dist::EmpresaOuFilial("CC", empresa) +
      "\n   AND TALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(CC.CODIGO_CONTA_CONTABIL) = 0" +
      dist::CondicaoReferenciada(referenciadaDe(m_editor), dist::Literal(nota.FieldByName("SEQUENCIAL_NOTA_ENTRADA").AsFloat()),
                                 empresa) +
      "\n ORDER BY CC.CLASSIFICACAO";
  const Variant v = core::F_PesquisaGlobal2->Open(sql, 1, 3, 1, core::pgStyle::pgWordSearch);
  if (v.IsClear()) return;
  // The result has to be the account number, not the internal code, because DBEdit3Exit searches
  // by CONTA and derives the internal code from it.
  MainTable->FieldByName("CONTA").SetValue(v);
  DBEdit3Exit(DBEdit3);
}

}  // namespace entry_invoice
