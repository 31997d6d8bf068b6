// U_Nota_Entrada_Detalhe_Novo_Baixa.cpp - settling an entry invoice's
// divergences: by a justification, which closes it at once, or by a
// workflow request, which locks the editor until it is decided outside.
//
// The settlement's save reports the closing at commit; when it fails the
// invoice's remembered situation goes back on the row and is saved without
// a report. A workflow request commits with its justification or not at all.
// The newest request of an invoice decides the screen.
#include "core/RotinasBanco.h"
#include "core/forms/Montagem.h"
#include "core/forms/U_Login_Confirmacao.h"
#include "entry_invoice/U_Consulta_Divergencia_Baixar.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_Fechamento_p.h"
#include "integrations/rest/Webhooks_API_Conn.h"
#include "platform/SysUtils.h"
#include "platform/UndoGuard.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

/// FORMA_BAIXAR_DIVERGENCIA of the company: 0 by justification, anything else by workflow.
int formaBaixar(const Variant& empresa) {
  // NVL turns a null setting into 0, so a company that left it unset settles by justification.
  // Callers compare the result only with 0, so a 1 and a 2 both lead to the workflow.
  return InteiroNota(
      ValorNota("SELECT NVL(FORMA_BAIXAR_DIVERGENCIA, 0) FROM TALVO_MAT.NOTA_ENTRADA_PARAMETROS "
                "WHERE CODIGO_EMPRESA = :EMPRESA",
                {{"EMPRESA", empresa}}));
}

// Runs the database's own validation of the invoice. Callers run it before haDivergencia, so the
// divergence rows are read after the invoice has been checked again.
void validarNota(double chave) {
  const Variant n(chave);
  ExecutaNota("BEGIN\n  TALVO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA(:SEQUENCIAL_NOTA);\nEND;", {{"SEQUENCIAL_NOTA", n}});
}

// The query selects the constant 1, so a clear value can only mean that no row matched. The type
// codes passed here are "O" for mandatory divergences and "A" for those that need a justification.
bool haDivergencia(double chave, const char* tipo) {
  const Variant n(chave), t(tipo);
  return !ValorNota("SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA WHERE SEQUENCIAL_NOTA_ENTRADA = :N AND TIPO = :T",
                    {{"N", n}, {"T", t}})
              .IsClear();
}

/// The justification typed, or nothing when the dialog was cancelled.
std::optional<std::string> pedeJustificativa() {
  // The form lands in a global pointer; the local copy lets the guard free this very instance on
  // OK, cancel or an exception. The returned text is built before the guard runs, so reading the
  // memo at the return is sound. OK with an empty memo gives an empty string, not nullopt, and
  // callers take that as an answer.
  Application->CreateForm(F_Consulta_Divergencia_Baixar);
  TF_Consulta_Divergencia_Baixar* d = F_Consulta_Divergencia_Baixar;
  platform::UndoGuard libera([d] { d->Free(); });
  if (d->ShowModal() != mrOk) return std::nullopt;
  return d->Memo1->Text();
}

}  // namespace

// Binds the form's query pointers to the objects held in m_fechamento, gives them their SQL and
// builds the two panels. It must run before the click handlers and verificaWorkflow, which use
// those pointers, and after the list, the buttons and the divergence page exist, since it
// dereferences them.
void TF_Nota_Entrada_Detalhe_Novo::montaBaixa() {
  Fechamento& f = *m_fechamento;
  Q_Divergencias = &f.divergencias;
  qryWorkflow = &f.workflow;
  Q_PermissaoBaixarDivergencias = &f.permissao;
  const std::pair<TQuery*, std::pair<const char*, const char*>> qs[] = {
      {Q_Divergencias,
       {"Q_Divergencias",
        "SELECT /*PRG #1754*/ * FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA\n"
        " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA AND TIPO_DIVERGENCIA = 'RF'"}},
      // The newest request first: it is the one that decides.
      {qryWorkflow,
       {"qryWorkflow",
        "SELECT /*PRG #1754*/ DATA, USUARIO, JUSTIFICATIVA,\n"
        "       DECODE(SITUACAO, 'R', 'Reprovado', 'A', 'Aprovado', 'V', 'Vistado', 'Pendente') SITUACAO\n"
        "  FROM TALVO_MAT.APROVACAO_DIVERGENCIA_WORKFLOW\n"
        " WHERE SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
        " ORDER BY ID_APROVACAO_DIVERG_WORKFLOW DESC"}},
      {Q_PermissaoBaixarDivergencias,
       {"Q_PermissaoBaixarDivergencias",
        "SELECT /*PRG #1754*/ 1 FROM TALVO_MAT.PARAMETRO_MATERIAIS_USUARIO_CP\n"
        " WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND USUARIO = TRIM(UPPER(:USUARIO))"}},
  };
  // Only the name, database and SQL are set here; nothing is opened. Each query gets its
  // parameters when it is opened, through reabreComChave or by hand in b_baixarClick.
  for (const auto& [q, def] : qs) {
    q->Name = def.first;
    q->DatabaseName = "Data_Base";
    q->SQL.SetText(def.second);
  }
  b_baixar->SetCaption("&Baixar Divergências");
  b_reabrir->SetCaption("Rea&brir Divergências");
  b_baixar->OnClick = [this](TObject* s) { b_baixarClick(s); };
  b_reabrir->OnClick = [this](TObject* s) { b_reabrirClick(s); };
  // Menu items and buttons share their handlers, so verificaWorkflow has to enable or disable both
  // when an action is blocked.
  BaixarDivergncias1->OnClick = [this](TObject* s) { b_baixarClick(s); };
  ReabrirDivergncias1->OnClick = [this](TObject* s) { b_reabrirClick(s); };
  // The settlement's panels on the "Divergências Nota" page.
  platform::db::TDataSource* ds = m_lista->DS_Nota_Entrada;
  // The form owns the controls made here, so they appear in Components() and the loops of
  // verificaWorkflow reach those whose type they test.
  auto painel = [&](const char* nome, int y) {
    auto* p = new TPanel(this);
    p->SetName(nome);
    p->SetParent(tbsDivergenciaNota);
    p->SetBounds(600, y, 390, 90);
    return p;
  };
  auto texto = [&](TWinControl* p, const char* nome, platform::db::TDataSource* fonte, const char* campo, int y) {
    auto* t = new TDBText(this);
    t->SetName(nome);
    t->SetParent(p);
    t->SetBounds(4, y, 380, 17);
    t->SetDataSource(fonte);
    t->SetDataField(campo);
    return t;
  };
  auto memo = [&](TWinControl* p, const char* nome, platform::db::TDataSource* fonte, const char* campo) {
    auto* m = new TDBMemo(this);
    m->SetName(nome);
    m->SetParent(p);
    m->SetBounds(4, 40, 380, 46);
    m->SetDataSource(fonte);
    m->SetDataField(campo);
    // verificaWorkflow enables every memo on the form when it unlocks the screen, so it is this
    // flag, not the enabled state, that keeps the text from being typed over.
    m->SetReadOnly(true);
    return m;
  };
  Panel36 = painel("Panel36", 4);
  DBText8 = texto(Panel36, "DBText8", ds, "USUARIO_BAIXA_DIVERGENCIA", 4);
  DBText9 = texto(Panel36, "DBText9", ds, "DATA_BAIXA_DIVERGENCIA", 22);
  DBMemo2 = memo(Panel36, "DBMemo2", ds, "JUSTIFICATIVA_BAIXA_DIVERGEN");
  DBMemo2->SetDataCaption("Justificativa");
  pnlWorkflow = painel("pnlWorkflow", 4);
  // Both panels have the same bounds, so only one may show. This one stays hidden until
  // verificaWorkflow finds the company in workflow mode.
  pnlWorkflow->SetVisible(false);
  f.dsWorkflow.Name = "dsWorkflow";
  txtData = texto(pnlWorkflow, "txtData", &f.dsWorkflow, "DATA", 4);
  txtUsuario = texto(pnlWorkflow, "txtUsuario", &f.dsWorkflow, "USUARIO", 4);
  // The user shares the date's line at y = 4, so it is moved right.
  txtUsuario->SetLeft(140);
  txtSituacao = texto(pnlWorkflow, "txtSituacao", &f.dsWorkflow, "SITUACAO", 22);
  mmoJustificativa = memo(pnlWorkflow, "mmoJustificativa", &f.dsWorkflow, "JUSTIFICATIVA");
}

// ---- settling ---------------------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::b_baixarClick(TObject*) {
  // Runs its checks in order, each ending the click through Abort: physical reception, then the
  // confirmed user, then the mandatory divergences. Only after them does it write anything, either
  // a workflow request or the closing itself.
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const Variant empresa = nota.FieldByName("CODIGO_EMPRESA").Value();
  // 1, 2
  EnviaWebHooks = "N";
  reabreComChave(*Q_Divergencias);
  // Q_Divergencias holds only 'RF' rows, and the stock control setting is read only when there are
  // some. With version 2 such rows block the settlement; with other versions they do not.
  if (!Q_Divergencias->IsEmpty() && InteiroNota(core::BuscaConfiguracao("VERSAO_CONTROLE_ESTOQUE")) == 2) {
    Application->MessageBox("Não é possível baixar divergências do tipo Recepção Física.", kAdvertencia,
                            MB_OK | MB_ICONWARNING);
    platform::Abort();
  }
  // 3: the settling user confirmed and listed for the company
  if (InteiroNota(ValorNota("SELECT PERMITE_BAIXAR_DIVERGENCIA_NE FROM TALVO_MAT.PARAMETRO_MATERIAIS "
                            "WHERE CODIGO_EMPRESA = :EMPRESA",
                            {{"EMPRESA", empresa}})) == 1) {
    auto* login = Create<core::TF_Login_Confirmacao>(this);
    platform::UndoGuard libera([login] { login->Free(); });
    bool recusado = false;
    try {
      login->ShowModal();
      if (!login->conectou) platform::Abort();
      Q_PermissaoBaixarDivergencias->Close();
      Q_PermissaoBaixarDivergencias->ParamByName("CODIGO_EMPRESA").SetValue(empresa);
      // The SQL trims and uppercases this value, so "ana " matches a stored "ANA". The stored name
      // is compared as it is.
      Q_PermissaoBaixarDivergencias->ParamByName("USUARIO").SetAsString(login->Usuario->Text());
      Q_PermissaoBaixarDivergencias->Open();
      // The answer is carried out of the try block so that the refusal message is shown outside
      // the handler below.
      recusado = Q_PermissaoBaixarDivergencias->IsEmpty();
    } catch (const platform::Exception&) {
      // A platform exception during the login or the permission query ends the click, so a failed
      // check never counts as permission.
      platform::Abort();
    }
    if (recusado) {
      Application->MessageBox(
          "ATENÇÃO! Usuário sem permissão para Baixar Divergência!\n"
          "Verifique em Parâmetros de Materiais, aba Compras, sub-aba Usuários!",
          kAdvertencia, MB_OK | MB_ICONWARNING);
      platform::Abort();
    }
  }
  // 4, 5
  if (formaBaixar(empresa) != 0) {
    // This may insert a pending request. verificaWorkflow then rereads the newest one, so a
    // request just made locks the screen in the same click. Cancelling the justification still
    // reaches that refresh.
    verificaAdvertencia();
    verificaWorkflow();
    return;
  }
  // 6: by justification
  verificaAdvertenciaObrigatoria();
  const std::optional<std::string> justificativa = pedeJustificativa();
  if (justificativa) {
    const Variant usuario = ValorNota("SELECT /*PRG #1754*/ user,\n       sysdate\n  FROM DUAL", {});
    const Variant agora(Variant::FromDate(core::BuscaDataServidor()));
    EmEdicaoNota(nota);
    // The snapshot must be taken before the assignments below, because the handler writes it back
    // if the save fails.
    const TSituacaoNota antes = TSituacaoNota::De(nota);
    nota.FieldByName("USUARIO_BAIXA_DIVERGENCIA").SetValue(usuario);
    nota.FieldByName("DATA_BAIXA_DIVERGENCIA").SetValue(agora);
    nota.FieldByName("JUSTIFICATIVA_BAIXA_DIVERGEN").SetAsString(*justificativa);
    nota.FieldByName("DESCRICAO_SITUACAO").SetAsString("FECHADA");
    nota.FieldByName("SITUACAO").SetAsString("F");
    // Set only now, after every check and just before the save, because the handler began with
    // "N".
    EnviaWebHooks = "S";
    Tipo_Operacao = "I";
    try {
      Grava();
      nota.Edit();
    } catch (...) {
      // Not settled: the row as it was, saved without a report.
      EmEdicaoNota(nota);
      // The old values go back first and reporting is switched off before the second Grava, so the
      // restored row is not reported as a closing.
      antes.Em(nota);
      EnviaWebHooks = "N";
      try {
        Grava();
        nota.Edit();
      } catch (...) {
        // A failure of this second save is dropped: the row stays in edit with its earlier values,
        // and the throw below still passes on the first error, the one that explains why the
        // settlement failed.
        EmEdicaoNota(nota);
      }
      throw;
    }
  }
  // A settled invoice is closed: the screen follows at once.
  estadoTelaPorSituacao();
}

// Gate for settling by justification: one remaining "O" divergence aborts the click before the
// dialog opens. The workflow path has its own gate in verificaAdvertencia.
void TF_Nota_Entrada_Detalhe_Novo::verificaAdvertenciaObrigatoria() {
  validarNota(chaveNota());
  if (haDivergencia(chaveNota(), "O")) {
    MessageDlg("É necessário resolver todas as divergências do tipo \"Obrigatório!\"", TMsgDlgType::mtInformation,
               mbOK);
    platform::Abort();
  }
}

// Workflow counterpart of the settlement: it checks for "O" divergences, asks for a justification
// if there are "A" ones, and stores it as a new request. The invoice's situation is not set here.
void TF_Nota_Entrada_Detalhe_Novo::verificaAdvertencia() {
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  const double chave = chaveNota();
  validarNota(chave);
  if (haDivergencia(chave, "O")) {
    MessageDlg(
        "Para baixar divergências pelo workflow é necessário resolver todas as divergências do tipo "
        "\"Obrigatório!\"",
        TMsgDlgType::mtInformation, mbOK);
    platform::Abort();
  }
  // Without an "A" divergence no request is inserted, and the caller goes on to show the state of
  // the newest existing one.
  if (!haDivergencia(chave, "A")) return;
  const std::optional<std::string> justificativa = pedeJustificativa();
  if (!justificativa) return;
  EmEdicaoNota(nota);
  const Variant antes = nota.FieldByName("JUSTIFICATIVA_BAIXA_DIVERGEN").Value();
  nota.FieldByName("JUSTIFICATIVA_BAIXA_DIVERGEN").SetAsString(*justificativa);
  // The request and the justification commit together.
  try {
    // Declared before the transaction guard, so it is destroyed after it. Swapping the two would
    // end it while the transaction is still open.
    integrations::LogAposTransacao log;
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    // qryWorkflow sorts by this id in descending order, so "newest" depends on the sequence
    // rising. With 41 rejected and 42 pending, 42 comes first and the screen locks.
    const Variant id(core::BuscaSequencia("talvo_mat.sq_aprovacao_diverg_workflow"));
    const Variant data = Variant::FromDate(core::BuscaDataServidor());
    const Variant usuario(core::BuscaUsuarioBanco()), texto(*justificativa), vChave(chave);
    // 'P' has no branch of its own in qryWorkflow's DECODE; it falls to the default and reads back
    // as "Pendente", which verificaWorkflow treats as locked.
    ExecutaNota(
        "INSERT INTO TALVO_MAT.APROVACAO_DIVERGENCIA_WORKFLOW (ID_APROVACAO_DIVERG_WORKFLOW, "
        "SEQUENCIAL_NOTA_ENTRADA, DATA, USUARIO, SITUACAO, JUSTIFICATIVA) VALUES (:ID, :NOTA, :DATA, "
        ":USUARIO, 'P', :JUSTIFICATIVA)",
        {{"ID", id}, {"NOTA", vChave}, {"DATA", data}, {"USUARIO", usuario}, {"JUSTIFICATIVA", texto}});
    // Saves the invoice inside the same transaction. If it throws, Commit is not reached and the
    // inserted request does not stay without its justification.
    Grava();
    tx.Commit();
    nota.Edit();
  } catch (...) {
    EmEdicaoNota(nota);
    // Undoing the transaction does not touch the field in memory, so the old justification is put
    // back by hand.
    nota.FieldByName("JUSTIFICATIVA_BAIXA_DIVERGEN").SetValue(antes);
    throw;
  }
}

// Writes no situation itself: it validates the invoice again and applies the newest decision, so
// the screen unlocks only once the request reads as rejected.
void TF_Nota_Entrada_Detalhe_Novo::b_reabrirClick(TObject*) {
  validarNota(chaveNota());
  verificaWorkflow();
}

// ---- the screen by workflow ----------------------------------------------------------------------

void TF_Nota_Entrada_Detalhe_Novo::verificaWorkflow() {
  // Sets the screen from the company's settlement mode, then the conference button's caption, then
  // the newest request. The first two can return early, leaving the editing controls as they were.
  TQuery& nota = *m_lista->Q_Nota_Entrada;
  // 1, 2
  if (formaBaixar(nota.FieldByName("CODIGO_EMPRESA").Value()) == 0) {
    b_reabrir->SetEnabled(false);
    b_reabrir->SetVisible(false);
    // With b_reabrir hidden, the protocol button moves 136 to the left, from 646 to 510, to take
    // up its place.
    btnProtocolo->SetLeft(510);
    core::forms::CabeNaBarra(*ToolBar1, *btnProtocolo);
    ReabrirDivergncias1->Enabled = false;
    Panel36->SetVisible(true);
    pnlWorkflow->SetVisible(false);
    return;
  }
  // 3
  btnProtocolo->SetLeft(646);
  core::forms::CabeNaBarra(*ToolBar1, *btnProtocolo);
  b_reabrir->SetVisible(true);
  Panel36->SetVisible(false);
  pnlWorkflow->SetVisible(true);
  reabreComChave(*qryWorkflow);
  // 4
  if (b_conferir_nota->Caption() != "&Fechar Nota") {
    // The caption serves as the state here: unless the button currently offers to close the
    // invoice, reopening is off and the request's situation is not looked at.
    b_reabrir->SetEnabled(false);
    return;
  }
  // No request at all gives an empty string, which is handled like "Reprovado": the editor is
  // unlocked.
  const std::string estado =
      qryWorkflow->IsEmpty() ? std::string() : platform::Trim(qryWorkflow->FieldByName("SITUACAO").AsString());
  // The conference page's buttons play the part of the form's command buttons.
  const std::initializer_list<TSpeedButton*> comandos = {b_baixar, b_reabrir, b_EnviarAnalise};
  // Any TcxButton counts as a command, but speed buttons only when listed above. A new speed
  // button that should follow these rules must be added to that list.
  auto comando = [&](TComponent* c) {
    for (TSpeedButton* b : comandos)
      if (c == b) return true;
    return dynamic_cast<TcxButton*>(c) != nullptr;
  };
  const bool inserindo = nota.State() == TDataSetState::dsInsert;
  if (estado.empty() || estado == "Reprovado") {
    // 5: unlocked
    FecharNota1->Enabled = true;
    BaixarDivergncias1->Enabled = true;
    ReabrirDivergncias1->Enabled = false;
    // Freight (DBEdit6) and ICMS substitution (DBEdit26) are left as they are too, where the form has them.
    const std::initializer_list<TComponent*> intocados = {DBEdit5,         DBEdit28, FindComponent("DBEdit6"), DBEdit31,
                                                          DBEdtCNPJPessoa, DBEdit1,  FindComponent("DBEdit26")};
    const std::initializer_list<TComponent*> travados = {DBEdit4, DBEdit25, DBEdit30, DBEdit32, DBEdit2, DBEdit3};
    // FindComponent may have returned null for a field the form lacks; such entries are skipped.
    auto em = [](TComponent* c, std::initializer_list<TComponent*> l) {
      for (TComponent* x : l)
        if (x && x == c) return true;
      return false;
    };
    const std::string sit = situacao();
    for (int i = 0; i < ComponentCount(); ++i) {
      TComponent* c = Components(i);
      if (auto* e = dynamic_cast<TDBEdit*>(c)) {
        // Must be tested before the lists: both fields are also in intocados, which would leave
        // them alone. They open only for a new invoice.
        if (inserindo && (e == DBEdtCNPJPessoa || e == DBEdit1)) {
          e->SetEnabled(true);
          e->SetColor(clWindow);
        } else if (em(c, travados)) {
          // Disabled but kept in the window colour, unlike the grey used when the whole screen is
          // locked.
          e->SetEnabled(false);
          e->SetColor(clWindow);
        } else if (!em(c, intocados)) {
          e->SetEnabled(true);
          e->SetColor(clWindow);
        }
      } else if (auto* d = dynamic_cast<TDBDateEdit*>(c)) {
        d->SetEnabled(inserindo);
        d->SetColor(inserindo ? clWindow : clMenu);
      } else if (dynamic_cast<TDBLookupComboBox*>(c) || dynamic_cast<TCustomMemo*>(c) ||
                 dynamic_cast<TCustomRadioGroup*>(c) || dynamic_cast<TcxRadioGroup*>(c) ||
                 dynamic_cast<TCustomComboBox*>(c) || dynamic_cast<TEdit*>(c)) {
        // The step through TControl is valid only because every type tested above is a windowed
        // control. Keep that true when adding one.
        auto* w = static_cast<TWinControl*>(dynamic_cast<TControl*>(c));
        w->SetEnabled(true);
        w->SetColor(clWindow);
      } else if (comando(c)) {
        auto* b = dynamic_cast<TControl*>(c);
        // Settling is offered for situation "D" in any state, and for "V" only once the invoice is
        // no longer being inserted: "V" while editing enables it, "V" on a new row does not.
        if (c == b_reabrir)
          b->SetEnabled(false);
        else if (c == b_baixar)
          b->SetEnabled(sit == "D" || (sit == "V" && !inserindo));
        else
          b->SetEnabled(true);
      }
    }
    // Runs after the loop, so the loop cannot overwrite what it sets.
    ExibeChaveAcesso();
    return;
  }
  if (estado == "Pendente" || estado == "Vistado") {
    // 6: locked while the approval is pending
    FecharNota1->Enabled = false;
    BaixarDivergncias1->Enabled = false;
    ReabrirDivergncias1->Enabled = true;
    for (int i = 0; i < ComponentCount(); ++i) {
      TComponent* c = Components(i);
      // Commands are tested before the general speed button case, because b_reabrir is a speed
      // button too and would otherwise be disabled with the rest.
      if (comando(c)) {
        dynamic_cast<TControl*>(c)->SetEnabled(c == b_reabrir);
      } else if (auto* b = dynamic_cast<TSpeedButton*>(c)) {
        // New, save and exit stay usable, so the user can leave a locked invoice.
        b->SetEnabled(b == B_Novo || b == B_Grava || b == B_Sair);
      } else if (dynamic_cast<TDBEdit*>(c) || dynamic_cast<TDBLookupComboBox*>(c) || dynamic_cast<TCustomMemo*>(c) ||
                 dynamic_cast<TCustomRadioGroup*>(c) || dynamic_cast<TcxRadioGroup*>(c) ||
                 dynamic_cast<TCustomComboBox*>(c) || dynamic_cast<TDBDateEdit*>(c) || dynamic_cast<TEdit*>(c)) {
        auto* w = static_cast<TWinControl*>(dynamic_cast<TControl*>(c));
        w->SetEnabled(false);
        w->SetColor(clMenu);
      }
    }
  }
  // 7: "Aprovado" changes nothing
}

}  // namespace entry_invoice
