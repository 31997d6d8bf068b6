// C_EntryGrid5.cpp - TF_EntryGrid5: its own query and criteria store,
// button states, the filter through TF_FiltroGlobal2 and title ordering.
#include "core/forms/C_EntryGrid5.h"

#include "core/RotinasBanco.h"
#include "core/forms/C_FiltroGlobal2.h"
#include "core/forms/Criterio.h"
#include "core/forms/ListaComum.h"
#include "core/forms/U_Listagem5.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/Translation.h"
#include "platform/vcl/cxGrid.h"

namespace core {

using namespace platform::vcl;
using platform::db::TDataSet;
using platform::db::TQuery;

// Keeps a list form that owns its query and sets its buttons by the rows present and the user's
// restrictions. The constructor ties the query's open, post and delete events to
// Ativa_Desativa_Botoes, so a filter or title click that reopens MainTable also refreshes the
// buttons. Filter criteria live in a separate store: they are copied into a new dialog each time
// and copied back only on OK. Both title clicks replace the ordering in the SQL and reopen the
// query. This struct holds the restrictions read at show time, which the button states depend on.
struct TF_EntryGrid5::Impl {
  forms::TRestricoes restricoes;
  /// The filter dialog while it is open.
  TF_FiltroGlobal2* F_FiltroGlobal2 = nullptr;
};

namespace {

/// Empties `destino` and appends every row of `origem`, field by field in order.
void copiaCriterios(TQuery& origem, TQuery& destino) {
  // Closing and reopening drops the rows held so far, as the store keeps them only while open.
  destino.Close();
  destino.Open();
  // An open source is left as it is, because reopening it would lose the very rows to be copied.
  if (!origem.Active()) origem.Open();
  for (origem.First(); !origem.Eof(); origem.Next()) {
    destino.Append();
    // Fields are paired by position up to the shorter count, so both queries must list their
    // columns in the same order.
    for (int i = 0; i < origem.FieldCount() && i < destino.FieldCount(); ++i)
      destino.Fields(i).SetValue(origem.Fields(i).Value());
    destino.Post();
  }
}

// The SQL was changed beforehand; closing first makes Open run the new statement. For MainTable
// this also raises AfterOpen.
void reabre(TQuery& q) {
  TCursorGuard ampulheta;
  q.Close();
  q.Open();
}

}  // namespace

TF_EntryGrid5::TF_EntryGrid5(TComponent* owner)
    : TForm(owner),
      MainTable(NovaQuery()),
      UPD_MainTable(std::make_unique<platform::db::TUpdateSQL>()),
      DS_MainTable(std::make_unique<platform::db::TDataSource>()),
      Q_Criterio_Filtro2(std::make_unique<TQuery>()),
      Upd_Criterio(std::make_unique<platform::db::TUpdateSQL>()),
      d(std::make_unique<Impl>()) {
  forms::MontaInicioLista(*this);
  // The two buttons special to this form are created between the shared start and end of the
  // toolbar.
  B_Localiza = forms::NovoBotao(*this, *ToolBar1, "B_Localiza", "&Localiza", "Localiza um registro");
  B_Pesquisa_Principal = forms::NovoBotao(*this, *ToolBar1, "B_Pesquisa_Principal", "&Pesquisa", "");
  B_Pesquisa_Principal->SetVisible(false);
  forms::MontaFimLista(*this, "Fechar a janela");
  // Owned by the form through the constructor argument, so no member has to free it.
  siLang_F_EntryGrid5 = new TsiLang(this);
  siLang_F_EntryGrid5->SetName("siLang_F_EntryGrid5");
  siLang_F_EntryGrid5->AddString("IDS_0", {"Listagem ", "Listado", "Report"});

  MainTable->Name = "MainTable";
  MainTable->SetCachedUpdates(true);
  UPD_MainTable->Name = "UPD_MainTable";
  MainTable->UpdateObject = UPD_MainTable.get();
  DS_MainTable->Name = "DS_MainTable";
  DS_MainTable->SetDataSet(MainTable.get());
  // The events go through virtual methods, so a derived form can override them; an override that
  // skips the base's leaves the button states unrefreshed.
  MainTable->AfterOpen = [this](TDataSet& ds) { MainTableAfterOpen(ds); };
  MainTable->AfterPost = [this](TDataSet& ds) { MainTableAfterPost(ds); };
  MainTable->AfterDelete = [this](TDataSet& ds) { MainTableAfterDelete(ds); };
  forms::MontaLojaCriterios(*Q_Criterio_Filtro2, *Upd_Criterio, "Q_Criterio_Filtro2");

  B_Localiza->OnClick = [this](TObject* s) { B_LocalizaClick(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

// The event methods read d, which is declared last and so destroyed before MainTable; an event
// raised while MainTable is being destroyed would find it gone.
TF_EntryGrid5::~TF_EntryGrid5() {
  // The form is going: closing the query must not reach its handlers.
  MainTable->AfterOpen = nullptr;
  MainTable->AfterPost = nullptr;
  MainTable->AfterDelete = nullptr;
}

// ---- life -------------------------------------------------------------------------

void TF_EntryGrid5::FormCreate(TObject*) { EntryGridCriado = true; }

void TF_EntryGrid5::FormShow(TObject*) {
  Q_Criterio_Filtro2->Open();
  Application->ProcessMessages();
  // Read before MainTable opens, because AfterOpen already sets the buttons from these
  // restrictions.
  d->restricoes = forms::LeRestricoes();
  MainTable->Open();
  // Sets the states even when a derived form's MainTableAfterOpen does not call the base's.
  Ativa_Desativa_Botoes();
}

void TF_EntryGrid5::FormClose(TObject*, TCloseAction&) { Q_Criterio_Filtro2->Close(); }
void TF_EntryGrid5::FormDestroy(TObject*) { MainTable->Close(); }

void TF_EntryGrid5::FormKeyPress(TObject*, char& Key) {
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximaColuna,
                      forms::EnterNoMemo::ProximoControle);
}

// B_Novo depends on the restriction alone, the other three on there being a row. With one row and
// NO_Delete, B_Altera and B_Print are on and B_Exclui is off; deleting the last row turns B_Altera
// and B_Print off too.
void TF_EntryGrid5::Ativa_Desativa_Botoes() {
  B_Novo->SetEnabled(!d->restricoes.NO_Insert);
  const bool temLinha = MainTable->Active() && !MainTable->IsEmpty();
  if (B_Altera->Visible()) B_Altera->SetEnabled(temLinha);
  if (B_Exclui->Visible()) B_Exclui->SetEnabled(temLinha && !d->restricoes.NO_Delete);
  if (B_Print->Visible()) B_Print->SetEnabled(temLinha);
  // Copied after the buttons are settled. The item of an invisible button takes whatever state
  // that button was left in.
  Novo1->Enabled = B_Novo->Enabled();
  Altera1->Enabled = B_Altera->Enabled();
  Exclui1->Enabled = B_Exclui->Enabled();
  Imprime1->Enabled = B_Print->Enabled();
}

void TF_EntryGrid5::MainTableAfterOpen(TDataSet&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterPost(TDataSet&) { Ativa_Desativa_Botoes(); }
void TF_EntryGrid5::MainTableAfterDelete(TDataSet&) { Ativa_Desativa_Botoes(); }

// ---- buttons and menu ------------------------------------------------------------------

void TF_EntryGrid5::B_NovoClick(TObject*) {}
void TF_EntryGrid5::B_AlteraClick(TObject*) {}
void TF_EntryGrid5::B_ExcluiClick(TObject*) {}
void TF_EntryGrid5::B_LocalizaClick(TObject*) { SetActiveControl(nullptr); }
void TF_EntryGrid5::B_PrintClick(TObject*) {
  std::unique_ptr<TF_Listagem5, forms::Libera> rep(Create<TF_Listagem5>(Application));
  if (Grid) rep->CriaRelatorio(Grid);
  else if (cxGridTV) rep->CriaRelatorio(cxGridTV);
  else if (cxGridBandTV) rep->CriaRelatorio(cxGridBandTV);
  rep->QRLabel1->Caption = siLang_F_EntryGrid5->GetText("IDS_0") + Caption();
  rep->Preview();
}
void TF_EntryGrid5::B_SairClick(TObject*) { Close(); }
void TF_EntryGrid5::Novo1Click(TObject*) { B_Novo->Click(); }
void TF_EntryGrid5::Altera1Click(TObject*) { B_Altera->Click(); }
void TF_EntryGrid5::Exclui1Click(TObject*) { B_Exclui->Click(); }
void TF_EntryGrid5::Filtro1Click(TObject*) { B_Filtro->Click(); }
void TF_EntryGrid5::Imprime1Click(TObject*) { B_Print->Click(); }
void TF_EntryGrid5::Sair1Click(TObject*) { B_Sair->Click(); }

void TF_EntryGrid5::B_FiltroClick(TObject*) {
  d->F_FiltroGlobal2 = Create<TF_FiltroGlobal2>(this);
  // Holds a reference to the pointer, not a copy, so that the member in Impl is also nulled when
  // the dialog is freed, on a normal exit or an exception.
  struct Libera {
    TF_FiltroGlobal2*& dialogo;
    ~Libera() { FreeAndNil(dialogo); }
  } libera{d->F_FiltroGlobal2};
  // The stored rows must be in the dialog before Filtro runs, so that it starts from the last
  // accepted criteria.
  copiaCriterios(*Q_Criterio_Filtro2, *d->F_FiltroGlobal2->Q_Criterio);
  d->F_FiltroGlobal2->Filtro(*MainTable);
  // Without OK the store keeps its earlier rows, and the next dialog starts from those.
  if (d->F_FiltroGlobal2->OK) copiaCriterios(*d->F_FiltroGlobal2->Q_Criterio, *Q_Criterio_Filtro2);
}

// ---- ordering by a title -----------------------------------------------------------------

void TF_EntryGrid5::CliqueTitulo(TColumn* Column) {
  TDataSet* ds = Column && Column->Grid() ? Column->Grid()->DataSet() : nullptr;
  auto* q = dynamic_cast<TQuery*>(ds);
  if (!q) return;
  // No direction is written, which SQL reads as ascending, so clicking the same title again gives
  // the same order.
  forms::TrocaOrdem(q->SQL, "ORDER BY " + forms::NomeEntreAspas(Column->FieldName),
                    forms::MarcadorWhere::SemWhere);
  reabre(*q);
}

void TF_EntryGrid5::CliqueTituloCxGrid(TcxGridTableView* pGrid, TcxGridColumn* Column) {
  if (!pGrid || !Column) return;
  // pGrid serves only for its name: the view searched among this form's components supplies the
  // query, and nothing happens when none matches.
  auto* view = dynamic_cast<TcxGridTableView*>(FindComponent(pGrid->Name()));
  platform::db::TDataSource* fonte = view ? view->DataController.DataSource : nullptr;
  auto* q = fonte ? dynamic_cast<TQuery*>(fonte->DataSet()) : nullptr;
  if (!q) return;
  // The new direction is the opposite of an ascending column: ascending gives DESC, while
  // descending or unsorted gives ASC. SortOrder is only read here, so the next click depends on
  // the grid having updated it.
  const char* direcao =
      Column->SortOrder == platform::vcl::TcxDataSortOrder::soAscending ? "DESC" : "ASC";
  forms::TrocaOrdem(q->SQL,
                    "ORDER BY " + forms::NomeEntreAspas(Column->DataBinding.FieldName) + " " + direcao,
                    forms::MarcadorWhere::SemWhere);
  reabre(*q);
}

}  // namespace core
