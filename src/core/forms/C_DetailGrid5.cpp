// C_DetailGrid5.cpp - TF_DetailGrid5: entry operations, the save and
// delete sequences, read-only recording, closing, Enter as Tab and the
// ordering by a grid title.
//
// The questions come from the language component (IDS_0, IDS_1); the hints
// read "Gravar e inserir um registro", "Gravar e fechar a tela", "Fechar a janela".
#include "core/forms/C_DetailGrid5.h"

#include "core/forms/EditorComum.h"
#include "core/forms/Gravacao.h"
#include "core/forms/Montagem.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Translation.h"

namespace core {

using namespace platform::vcl;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// Runs a modal record editor over a query the caller owns, with its questions held in three
// languages. Entry operations point MainTable at the query and open the window, whose handlers
// then save, cancel or start another row through that pointer. Saving does not itself run the
// focused field's pending exit, so the handlers do that first. Control states recorded for a
// read-only opening stay with the form until a later insert restores them.
constexpr const char* kDicas[3] = {"Gravar e inserir um registro", "Gravar e fechar a tela",
                                   "Fechar a janela"};

// Accepts null and answers false for it; browsing and closed datasets also give false.
bool editando(const TQuery* q) {
  return q && (q->State() == TDataSetState::dsInsert || q->State() == TDataSetState::dsEdit);
}

}  // namespace

struct TF_DetailGrid5::Impl {
  forms::TSavedObjects salvos;
};

TF_DetailGrid5::TF_DetailGrid5(TComponent* owner)
    : TForm(owner), d(std::make_unique<Impl>()) {
  forms::MontaEditorEm(*this, kDicas, "Enter", "siLang_F_DetailGrid5", siLang_F_DetailGrid5);
  // Has to follow MontaEditorEm, which fills in the siLang_F_DetailGrid5 pointer used here. The
  // texts are in the order Portuguese, Spanish, English, and both entries must keep it.
  siLang_F_DetailGrid5->AddString(
      "IDS_0", {"Deseja excluir registro?", "Desea borrar el registro?", "Do you delete record?"});
  siLang_F_DetailGrid5->AddString("IDS_1", {"Dados alterados. Deseja gravar o registro?",
                                            "Desea gravar el registro?", "Do you save record?"});
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

// ---- entry operations ---------------------------------------------------------

void TF_DetailGrid5::NovoRegistro(TQuery& MTable) {
  MainTable = &MTable;
  const forms::TRestricoes r = forms::LeRestricoes();
  NO_Insert = r.NO_Insert;
  NO_Update = r.NO_Update;
  NO_Delete = r.NO_Delete;
  // Gives back the controls that an earlier read-only opening disabled. Clearing the flag next
  // keeps FormActivate from recording and disabling them again for this insert.
  d->salvos.Restaura(*this);
  d->salvos.SaveObjectsNow = false;
  Novo();
  ShowModal();
  forms::CancelaPendente(*MainTable);
}

void TF_DetailGrid5::AlteraRegistro(TQuery& MTable) {
  forms::AlteraRegistroEm(*this, d->salvos, MTable);
}

void TF_DetailGrid5::ExcluiRegistro(TQuery& MTable, bool Pergunta, int Retorno) {
  // With Pergunta false no dialog appears and Retorno stands in for the answer: (Q, false, mrYes)
  // deletes at once, while (Q, false, mrNo) leaves the row and MainTable untouched.
  const int resposta =
      Pergunta ? MessageDlg(siLang_F_DetailGrid5->GetText("IDS_0"), TMsgDlgType::mtConfirmation,
                            mbYesNo)
               : Retorno;
  if (resposta != mrYes) return;
  MainTable = &MTable;
  forms::ExcluiDaTabela(*MainTable, OnCommit, [this] { Cancela(); });
}

void TF_DetailGrid5::ConsultaRegistro(TQuery& MTable) {
  MainTable = &MTable;
  // The states are read before anything is disabled so that devolve can put back exactly what was
  // there. If B_Novo was already off and B_Grava on, they end up off and on again, not both on.
  const bool grava = B_Grava->Enabled(), novo = B_Novo->Enabled();
  const bool grava1 = Grava1->Enabled, novo1 = Novo1->Enabled;
  B_Grava->SetEnabled(false);
  B_Novo->SetEnabled(false);
  Grava1->Enabled = false;
  Novo1->Enabled = false;
  const auto devolve = [&] {
    B_Grava->SetEnabled(grava);
    B_Novo->SetEnabled(novo);
    Grava1->Enabled = grava1;
    Novo1->Enabled = novo1;
  };
  // Both ways out of the modal loop restore the states; the exception is then passed on.
  try {
    ShowModal();
  } catch (...) {
    devolve();
    throw;
  }
  devolve();
}

// ---- operations -----------------------------------------------------------------

void TF_DetailGrid5::Novo() { MainTable->Insert(); }
void TF_DetailGrid5::Altera() { MainTable->Edit(); }
void TF_DetailGrid5::Cancela() { MainTable->CancelUpdates(); }
void TF_DetailGrid5::ExecutaOnExit() { forms::ExecutaOnExit(*this, true); }

// Code that calls this directly must run ExecutaOnExit first, as the click handlers and FormClose
// do, or text still in the focused edit may miss the save. Altera is the callback that returns the
// row to edit state after a failure.
void TF_DetailGrid5::Grava() { forms::GravaTabela(*MainTable, OnCommit, [this] { Altera(); }); }

void TF_DetailGrid5::CliqueTitulo(TColumn* Column) { forms::OrdenaPelaColuna(Column); }

// ---- handlers ----------------------------------------------------------------------

void TF_DetailGrid5::B_NovoClick(TObject*) {
  ExecutaOnExit();
  Grava();
  Novo();
  // Repeats the show event by hand, since the window never closed between the two rows.
  if (TNotifyEvent show = OnShow) show(B_Novo);
}

void TF_DetailGrid5::B_GravaClick(TObject*) {
  ExecutaOnExit();
  Grava();
  Close();
}

void TF_DetailGrid5::B_SairClick(TObject*) { Close(); }
void TF_DetailGrid5::Novo1Click(TObject*) { forms::ClicaComoBotao(*B_Novo); }
void TF_DetailGrid5::Grava1Click(TObject*) { forms::ClicaComoBotao(*B_Grava); }
void TF_DetailGrid5::Sair1Click(TObject*) { forms::ClicaComoBotao(*B_Sair); }

void TF_DetailGrid5::FormCreate(TObject*) {
  // A field chosen in a derived constructor wins; otherwise the control active at creation becomes
  // the first field, and it may be null.
  if (!FirstTabField) FirstTabField = ActiveControl();
}

void TF_DetailGrid5::FormShow(TObject*) {
  if (FirstTabField && FirstTabField->CanFocus()) FirstTabField->SetFocus();
}

void TF_DetailGrid5::FormActivate(TObject*) {
  if (d->salvos.SaveObjectsNow) d->salvos.Grava(*this, B_Sair, Sair1);
}

void TF_DetailGrid5::FormClose(TObject*, TCloseAction& Action) {
  // MainTable is null until an entry operation has run, so a form closed before that has nothing
  // to ask about.
  if (!MainTable || NO_Update) return;
  // Runs before the question so that the last typed value counts as a change. Leaving by Esc, for
  // example, need not move the focus out of the field. A row that is only being viewed skips this
  // step.
  if (editando(MainTable)) ExecutaOnExit();
  forms::PerguntaAoFechar(MainTable, siLang_F_DetailGrid5->GetText("IDS_1"), Action,
                          [this] { Grava(); }, [this] { Cancela(); });
}

void TF_DetailGrid5::FormKeyPress(TObject*, char& Key) {
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna,
                      forms::EnterNoMemo::FicaNoMemo);
}

}  // namespace core
