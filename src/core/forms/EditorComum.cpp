// EditorComum.cpp - read-only recording, the pending exit and the closing
// question of the record editors.
#include "core/forms/EditorComum.h"

#include "core/RotinasBanco.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Translation.h"

#include <cstring>

namespace core::forms {

using namespace platform::vcl;

// Builds the parts both record editors carry and runs their shared steps: freezing controls for a
// read-only opening, showing the form modally, flushing the edit being typed and asking about
// changes at close. The recorded states live in TSavedObjects, where entry 0 holds the form's
// OnShow and later entries hold controls. SavedObjectsCount includes entry 0, so zero means that
// Restaura and TrocaGravado find nothing to do until Grava has run.
TComponentesEditor MontaEditor(TCustomForm& form, const char* const (&dicas)[3],
                               const char* atalhoModifica, const char* nomeSiLang) {
  form.KeyPreview = true;
  TComponentesEditor c{};
  c.Barra = MontaBarra(form, 37);
  c.B_Novo = NovoBotao(form, *c.Barra.ToolBar1, "B_Novo", "&Novo", dicas[0]);
  c.B_Grava = NovoBotao(form, *c.Barra.ToolBar1, "B_Grava", "&Grava", dicas[1]);
  c.B_Sair = NovoBotao(form, *c.Barra.ToolBar1, "B_Sair", "&Sair", dicas[2]);
  c.PopupMenu1 = NovoMenu(form, "PopupMenu1");
  c.Novo1 = NovoItem(form, *c.PopupMenu1, "Novo1", "&Novo", "Ins");
  c.Grava1 = NovoItem(form, *c.PopupMenu1, "Grava1", "&Grava", "Ctrl+S");
  c.N1 = NovoItem(form, *c.PopupMenu1, "N1", "-", "");
  c.Sair1 = NovoItem(form, *c.PopupMenu1, "Sair1", "&Sair", "Esc");
  form.SetPopupMenu(c.PopupMenu1);
  c.PopupMenu2 = NovoMenu(form, "PopupMenu2");
  c.Adiciona1 = NovoItem(form, *c.PopupMenu2, "Adiciona1", "&Adiciona", "Ins");
  c.Modifica1 = NovoItem(form, *c.PopupMenu2, "Modifica1", "&Modifica", atalhoModifica);
  c.Exclui1 = NovoItem(form, *c.PopupMenu2, "Exclui1", "&Exclui", "Ctrl+Del");
  c.siLang = new TsiLang(&form);
  c.siLang->SetName(nomeSiLang);
  return c;
}

void TSavedObjects::Grava(TCustomForm& form, const TComponent* B_Sair, const TComponent* Sair1) {
  form.Show();  // already visible: brought forward, no OnShow
  Entradas.resize(1);
  Entradas[0] = TSavedObject{};
  Entradas[0].OnShow = std::move(form.OnShow);
  // A moved-from handler may still test as set, and RecolocaOnShow decides by testing it, so it is
  // emptied explicitly.
  form.OnShow = nullptr;
  SavedObjectsCount = 1;
  for (int i = 0; i < form.ComponentCount(); ++i) {
    TComponent* c = form.Components(i);
    const char* cls = c->ClassName();
    TSavedObject e;
    e.SavedObject = c;
    e.Vivo = c->AliveToken();
    e.SavedClass = cls;
    // B_Sair fails this test, matches no other branch and reaches the continue, so it is neither
    // recorded nor disabled and the user can still leave. Sair1 gets the same treatment below.
    if (std::strcmp(cls, "TSpeedButton") == 0 && c != B_Sair) {
      auto* b = static_cast<TSpeedButton*>(c);
      e.Enabled = b->Enabled();
      b->SetEnabled(false);
    } else if (std::strcmp(cls, "TMenuItem") == 0 && c != Sair1) {
      auto* m = static_cast<TMenuItem*>(c);
      e.Enabled = m->Enabled;
      m->Enabled = false;
    } else if (std::strcmp(cls, "TDBGrid") == 0) {
      auto* g = static_cast<TDBGrid*>(c);
      e.ReadOnly = g->ReadOnly;
      g->ReadOnly = true;
    } else {
      continue;
    }
    Entradas.push_back(std::move(e));
    // Count and vector size grow together: two buttons and one grid give 4, and Restaura then
    // walks entries 1 to 3.
    ++SavedObjectsCount;
  }
  SaveObjectsNow = false;
}

void TSavedObjects::Restaura(TCustomForm& form) {
  if (SavedObjectsCount <= 0) return;
  form.OnShow = Entradas[0].OnShow;
  for (int i = 1; i < SavedObjectsCount; ++i) {
    const TSavedObject& e = Entradas[static_cast<std::size_t>(i)];
    // SavedObject is a raw pointer and may dangle by now, so the token is tested before any cast
    // or access.
    if (e.Vivo.expired()) continue;
    if (e.SavedClass == "TSpeedButton") static_cast<TSpeedButton*>(e.SavedObject)->SetEnabled(e.Enabled);
    else if (e.SavedClass == "TMenuItem") static_cast<TMenuItem*>(e.SavedObject)->Enabled = e.Enabled;
    else if (e.SavedClass == "TDBGrid") static_cast<TDBGrid*>(e.SavedObject)->ReadOnly = e.ReadOnly;
  }
  // Entry 0 survives with its handler, which was copied and not moved above, so a later
  // RecolocaOnShow can still use it.
  Entradas.resize(1);
  SavedObjectsCount = 0;
}

void TSavedObjects::RecolocaOnShow(TCustomForm& form) {
  // Entry 0 can be read without a size test because the vector starts with one element and both
  // Grava and Restaura leave at least that one.
  if (!form.OnShow && Entradas[0].OnShow) form.OnShow = Entradas[0].OnShow;
}

bool TSavedObjects::TrocaGravado(const TComponent* c, bool enabled) {
  for (int i = 1; i < SavedObjectsCount; ++i) {
    TSavedObject& e = Entradas[static_cast<std::size_t>(i)];
    // Compares addresses without following them, so an entry whose component was freed does no
    // harm here.
    if (e.SavedObject != c) continue;
    e.Enabled = enabled;
    return true;
  }
  return false;
}

void MostraAlteracao(TCustomForm& form, TSavedObjects& salvos, bool semNovo, TSpeedButton& B_Novo,
                     TMenuItem& Novo1) {
  if (!semNovo) {
    form.ShowModal();
    return;
  }
  const bool novoAntes = B_Novo.Enabled();
  const bool novo1Antes = Novo1.Enabled;
  B_Novo.SetEnabled(false);
  Novo1.Enabled = false;
  // While the form is open, Grava may record B_Novo as disabled just because it was disabled here.
  // A button enabled before would then come back from Restaura disabled, so the earlier state goes
  // into the record, and straight to the control only when there is no record.
  const auto devolve = [&] {
    if (!salvos.TrocaGravado(&B_Novo, novoAntes)) B_Novo.SetEnabled(novoAntes);
    if (!salvos.TrocaGravado(&Novo1, novo1Antes)) Novo1.Enabled = novo1Antes;
  };
  try {
    form.ShowModal();
  } catch (...) {
    devolve();
    throw;
  }
  devolve();
}

void CancelaPendente(platform::db::TQuery& tabela) {
  const platform::db::TDataSetState s = tabela.State();
  if (s == platform::db::TDataSetState::dsInsert || s == platform::db::TDataSetState::dsEdit)
    tabela.Cancel();
}

void ClicaComoBotao(TControl& botao) {
  if (botao.Visible() && botao.EnabledChain()) botao.Click();
}

void ExecutaOnExit(TCustomForm& form, bool qualquerControle) {
  TWinControl* ativo = form.ActiveControl();
  const bool edicao = ativo && ativo->InheritsFrom("TDBEdit");
  if (!edicao && !(qualquerControle && ativo)) return;
  // The exit handler may free the control, so volta checks this token before it touches the
  // pointer.
  const std::weak_ptr<void> vivo = ativo->AliveToken();
  TNotifyEvent handler;
  if (edicao) {
    // Taken off so that clearing the active control cannot fire it too; the explicit call below is
    // its one run. For other controls the local handler stays empty and that call is skipped.
    handler = std::move(ativo->OnExit);
    ativo->OnExit = nullptr;
  }
  const auto volta = [&] {
    if (vivo.expired()) return;
    if (edicao) ativo->OnExit = handler;
    if (ativo->CanFocus()) form.SetActiveControl(ativo);
  };
  try {
    form.SetActiveControl(nullptr);
    if (handler) handler(ativo);
  } catch (...) {
    try {
      volta();
    } catch (...) {
      // the failure of the exit is the one reported
    }
    throw;
  }
  volta();
}

void PerguntaAoFechar(platform::db::TQuery* MainTable, const std::string& pergunta,
                      TCloseAction& Action, const std::function<void()>& grava,
                      const std::function<void()>& cancela) {
  if (!MainTable || !MainTable->CachedUpdates()) return;
  // RegistroAlterado is consulted only when no cached update is pending; with neither, the form
  // closes without a question.
  if (!MainTable->UpdatesPending() && !RegistroAlterado(MainTable)) return;
  switch (MessageDlg(pergunta, TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
    case mrYes: grava(); break;
    case mrNo: cancela(); break;
    // Any answer other than Yes or No lands here and keeps the form open; the other two leave
    // Action as the caller set it.
    default: Action = TCloseAction::caNone; break;
  }
}

}  // namespace core::forms
