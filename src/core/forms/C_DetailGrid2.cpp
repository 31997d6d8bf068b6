// C_DetailGrid2.cpp - TF_DetailGrid2: entry operations, the save and delete
// sequences, read-only recording, closing and Enter as Tab.
//
// Messages are fixed Portuguese texts; the hints read "Grava e insere um
// novo registro", "Grava e fecha a tela", "Fechar a tela".
#include "core/forms/C_DetailGrid2.h"

#include "core/forms/EditorComum.h"
#include "core/forms/Gravacao.h"
#include "core/forms/Montagem.h"
#include "platform/Exception.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// Runs a modal editor over a query that the caller owns. An entry operation stores the query in
// MainTable, prepares the row and opens the window; the buttons, the menu and the closing question
// then act on that same pointer. Saving and deleting go through shared helpers that receive
// OnCommit and a callback into the form. The saved control states live as long as the form, so one
// opening can affect the next.
constexpr const char* kDicas[3] = {"Grava e insere um novo registro", "Grava e fecha a tela",
                                   "Fechar a tela"};

}  // namespace

struct TF_DetailGrid2::Impl {
  forms::TSavedObjects salvos;
};

TF_DetailGrid2::TF_DetailGrid2(TComponent* owner)
    : TForm(owner), d(std::make_unique<Impl>()) {
  forms::MontaEditorEm(*this, kDicas, "Alt+Enter", "siLang_F_DetailGrid2", siLang_F_DetailGrid2);
}

TF_DetailGrid2::~TF_DetailGrid2() = default;

// ---- entry operations ---------------------------------------------------------

void TF_DetailGrid2::NovoRegistro(TQuery& MTable) {
  const forms::TRestricoes r = forms::LeRestricoes();
  NO_Insert = r.NO_Insert;
  NO_Update = r.NO_Update;
  NO_Delete = r.NO_Delete;
  // Undoes the disabling left by an earlier read-only opening of this same form object; otherwise
  // the new row would meet dead buttons and grids.
  d->salvos.Restaura(*this);
  MainTable = &MTable;
  // Cleared before ShowModal because FormActivate tests it: left true, the insert would open
  // read-only.
  d->salvos.SaveObjectsNow = false;
  Novo();
  ShowModal();
  forms::CancelaPendente(*MainTable);
}

void TF_DetailGrid2::AlteraRegistro(TQuery& MTable) {
  forms::AlteraRegistroEm(*this, d->salvos, MTable);
}

void TF_DetailGrid2::ExcluiRegistro(TQuery& MTable) {
  // Any answer but Yes, closing the dialog included, returns before MainTable is replaced.
  if (MessageDlg("Deseja excluir registro?", TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
    return;
  MainTable = &MTable;
  forms::ExcluiDaTabela(*MainTable, OnCommit, [this] { Cancela(); });
}

void TF_DetailGrid2::ConsultaRegistro(TQuery& MTable) {
  MainTable = &MTable;
  B_Grava->SetEnabled(false);
  B_Novo->SetEnabled(false);
  Grava1->Enabled = false;
  Novo1->Enabled = false;
  const auto habilita = [this] {
    B_Grava->SetEnabled(true);
    B_Novo->SetEnabled(true);
    Grava1->Enabled = true;
    Novo1->Enabled = true;
  };
  // The form object can be opened again, so the buttons and menu items are enabled again on the
  // exception path too, and the error still reaches the caller.
  try {
    ShowModal();
  } catch (...) {
    habilita();
    throw;
  }
  habilita();
}

// ---- operations -----------------------------------------------------------------

void TF_DetailGrid2::Novo() { MainTable->Insert(); }
void TF_DetailGrid2::Altera() { MainTable->Edit(); }
void TF_DetailGrid2::Cancela() { MainTable->CancelUpdates(); }
void TF_DetailGrid2::ExecutaOnExit() { forms::ExecutaOnExit(*this, false); }

void TF_DetailGrid2::Grava() {
  // Must come before the save: a value still being typed in the focused edit reaches the row only
  // when its exit runs.
  ExecutaOnExit();
  forms::GravaTabela(*MainTable, OnCommit, [this] { Altera(); });
}

// ---- handlers ----------------------------------------------------------------------

void TF_DetailGrid2::B_NovoClick(TObject*) {
  // If Grava throws, Novo is not reached and the user stays on the row that failed.
  Grava();
  Novo();
  // The window is already visible, so its show event is fired by hand; the focus returns to the
  // first field for the new row.
  if (TNotifyEvent show = OnShow) show(B_Novo);
}

void TF_DetailGrid2::B_GravaClick(TObject*) {
  Grava();
  Close();
}

void TF_DetailGrid2::B_SairClick(TObject*) { Close(); }
void TF_DetailGrid2::Novo1Click(TObject*) { forms::ClicaComoBotao(*B_Novo); }
void TF_DetailGrid2::Grava1Click(TObject*) { forms::ClicaComoBotao(*B_Grava); }
void TF_DetailGrid2::Sair1Click(TObject*) { forms::ClicaComoBotao(*B_Sair); }
void TF_DetailGrid2::FormCreate(TObject*) {}

void TF_DetailGrid2::FormShow(TObject*) {
  try {
    if (FirstTabField && FirstTabField->Enabled() && FirstTabField->CanFocus())
      FirstTabField->SetFocus();
  } catch (const platform::Exception&) {
    // the editor opens without the focus placed
  }
}

void TF_DetailGrid2::FormActivate(TObject*) {
  // B_Sair and Sair1 are passed as the exceptions, so a read-only editor can still be closed.
  if (d->salvos.SaveObjectsNow) d->salvos.Grava(*this, B_Sair, Sair1);
}

void TF_DetailGrid2::FormClose(TObject*, TCloseAction& Action) {
  // Action stays as received, so the window closes without a question.
  if (NO_Update) return;
  forms::PerguntaAoFechar(MainTable, "Dados alterados. Deseja gravar o registro?", Action,
                          [this] { Grava(); }, [this] { Cancela(); });
}

void TF_DetailGrid2::FormKeyPress(TObject*, char& Key) {
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna,
                      forms::EnterNoMemo::FicaNoMemo);
}

}  // namespace core
