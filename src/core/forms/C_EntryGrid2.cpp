// C_EntryGrid2.cpp - TF_EntryGrid2: restrictions, the filter through
// TF_FiltroGlobal, AplicaFiltro, ordering by a title, AtualizaValueFields.
#include "core/forms/C_EntryGrid2.h"

#include "core/RotinasBanco.h"
#include "core/forms/C_FiltroGlobal.h"
#include "core/forms/ListaComum.h"
#include "core/forms/U_Listagem.h"
#include "core/forms/U_Listagem5.h"
#include "platform/StringList.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace core {

using namespace platform::vcl;
using platform::db::TQuery;

// Lists one query's rows in a grid and lets the user filter, order, print and refresh them, with
// the query's own SQL text carrying the state. Showing the form keeps the starting text. Each
// filter run hands that text to the dialog with the last criterion, ordering and extra condition,
// while a title click rewrites the current text and stores its field for the next filter. The menu
// items click the buttons, so a handler bound to a button serves both. A derived form must assign
// MainTable before the first show.
TF_EntryGrid2::TF_EntryGrid2(TComponent* owner) : TForm(owner) {
  forms::MontaInicioLista(*this);
  forms::MontaFimLista(*this, "Fechar a tela");
  Permisses1 = forms::NovoItem(*this, *PopupMenu1, "Permisses1", "Permissões", "");
}

TF_EntryGrid2::~TF_EntryGrid2() = default;

// ---- life -------------------------------------------------------------------------

void TF_EntryGrid2::FormCreate(TObject*) { EntryGridCriado = true; }

void TF_EntryGrid2::FormShow(TObject*) {
  if (!MainTableFiltro) SetMaintableFiltro(MainTable);
  // Taken before anything is opened or filtered in this show: filtra and AtualizaValueFields both
  // build on this text, not on the one the query holds later.
  SQL_INICIAL_Filtro = MainTableFiltro->SQL.Text();
  Application->ProcessMessages();
  const forms::TRestricoes r = forms::LeRestricoes();
  NO_Insert = r.NO_Insert;
  NO_Update = r.NO_Update;
  NO_Delete = r.NO_Delete;
  B_Novo->SetEnabled(!NO_Insert);
  // NO_Update changes only the caption; the button stays usable so that the record can still be
  // viewed.
  B_Altera->SetCaption(NO_Update ? "&Visualiza" : "&Altera");
  B_Exclui->SetEnabled(!NO_Delete);
  // The menu copies the button states, so it must come after they are set; otherwise a shortcut
  // would stay on for an operation the user may not do.
  Novo1->Enabled = B_Novo->Enabled();
  Altera1->Enabled = B_Altera->Enabled();
  Exclui1->Enabled = B_Exclui->Enabled();
  MainTable->Open();
}

void TF_EntryGrid2::FormDestroy(TObject*) {
  // MainTable is still null when the derived form never assigned one.
  if (MainTable) MainTable->Close();
}

void TF_EntryGrid2::FormKeyPress(TObject*, char& Key) {
  forms::EnterComoTab(*this, Key, forms::EnterNaGrade::ProximoControle,
                      forms::EnterNoMemo::ProximoControle);
}

// ---- buttons and menu ------------------------------------------------------------------

void TF_EntryGrid2::B_NovoClick(TObject*) {}
void TF_EntryGrid2::B_AlteraClick(TObject*) {}
void TF_EntryGrid2::B_ExcluiClick(TObject*) {}
// Passes the stored extra condition back in, so a filter made in the dialog keeps what
// AplicaFiltro last set.
void TF_EntryGrid2::B_FiltroClick(TObject*) { filtra(false, ULTIMA_CONDICAO_EXTRA); }

void TF_EntryGrid2::B_PrintClick(TObject*) {
  if (Grid) {
    // The report is released through forms::Libera when the block ends, also when building or
    // previewing it throws.
    std::unique_ptr<TF_Listagem, forms::Libera> rep(Create<TF_Listagem>(Application));
    rep->CriaRelatorio(Grid);
    rep->QRLabel1->Caption = "Listagem " + Caption();
    rep->Preview();
  } else if (cxGridTV || cxGridBandTV) {
    std::unique_ptr<TF_Listagem5, forms::Libera> rep(Create<TF_Listagem5>(Application));
    if (cxGridTV) rep->CriaRelatorio(cxGridTV);
    else rep->CriaRelatorio(cxGridBandTV);
    rep->QRLabel1->Caption = "Listagem " + Caption();
    rep->Preview();
  }
}

void TF_EntryGrid2::B_SairClick(TObject*) { Close(); }
void TF_EntryGrid2::Novo1Click(TObject*) { B_Novo->Click(); }
void TF_EntryGrid2::Altera1Click(TObject*) { B_Altera->Click(); }
void TF_EntryGrid2::Exclui1Click(TObject*) { B_Exclui->Click(); }
void TF_EntryGrid2::Filtro1Click(TObject*) { B_Filtro->Click(); }
void TF_EntryGrid2::Imprime1Click(TObject*) { B_Print->Click(); }
void TF_EntryGrid2::Sair1Click(TObject*) { B_Sair->Click(); }

// ---- filter ------------------------------------------------------------------------------

void TF_EntryGrid2::AplicaFiltro(std::string_view Condicao) { filtra(true, Condicao); }

// Runs the dialog form, visible or hidden, takes the statement and parameter values it produces,
// and reopens MainTableFiltro only if the text differs. FormShow must have run first, since it
// sets both MainTableFiltro and SQL_INICIAL_Filtro.
void TF_EntryGrid2::filtra(bool oculto, std::string_view condicao) {
  const std::string anterior = MainTableFiltro->SQL.Text();
  Application->CreateForm(F_FiltroGlobal);
  // Frees the global dialog and nulls its pointer on every way out, including the early return and
  // an exception.
  struct Libera {
    ~Libera() { FreeAndNil(F_FiltroGlobal); }
  } libera;
  // The dialog gets the show-time text, not the current one, so conditions of an earlier filter or
  // the wrapping of a title click are not part of its starting point.
  F_FiltroGlobal->SQL_MAINTABLE = SQL_INICIAL_Filtro;
  F_FiltroGlobal->MemoWhere->SetText(ULTIMO_CRITERIO_Filtro);
  F_FiltroGlobal->CONDICAO_EXTRA = std::string(condicao);
  F_FiltroGlobal->ListFieldOrderSelect->Items().SetCommaText(ULTIMO_ORDER_BY_Filtro);
  F_FiltroGlobal->ListFieldOrderSelect->ItemsChanged();
  const std::string novo = F_FiltroGlobal->Filtro(*MainTableFiltro, oculto);
  const std::vector<TParametroFiltro> parametros = std::move(F_FiltroGlobal->ParametersValues);
  const std::string criterio = F_FiltroGlobal->MemoWhere->Text();
  const std::string ordem = F_FiltroGlobal->ListFieldOrderSelect->Items().CommaText();
  const std::string extra = F_FiltroGlobal->CONDICAO_EXTRA;
  F_FiltroGlobal->ParametersValues.clear();
  // The same statement (the text the query holds ends with a line break)
  // is not reopened; compared exactly: 'joao' changed to 'JOAO' is new.
  const bool mesmo = novo == anterior || (anterior.size() == novo.size() + 2 &&
                                          anterior.compare(0, novo.size(), novo) == 0 &&
                                          anterior.compare(novo.size(), 2, "\r\n") == 0);
  // Returning here also leaves the stored criterion, ordering and extra condition as they were.
  // For example, a held text of 52 characters equals a new one of 50 when the first 50 match and
  // the last two are the line break.
  if (mesmo) return;
  ULTIMO_CRITERIO_Filtro = criterio;
  ULTIMO_ORDER_BY_Filtro = ordem;
  // Only a hidden run replaces the extra condition; a run with the dialog was given the stored
  // one.
  if (oculto) ULTIMA_CONDICAO_EXTRA = extra;
  TCursorGuard ampulheta;
  MainTableFiltro->Close();
  MainTableFiltro->SQL.SetText(novo);
  // Values are matched by name once the new text is in place, and a value whose parameter is not
  // in that text is skipped. This has to happen before Open, which runs the statement with them.
  for (const TParametroFiltro& p : parametros)
    if (platform::db::TParam* q = MainTableFiltro->Params().FindParam(p.Nome)) {
      q->DataType = p.Tipo;
      q->SetValue(p.Valor);
    }
  MainTableFiltro->Open();
}

// ---- ordering by a title -----------------------------------------------------------------

namespace {

/// The query's SQL without its ordering: the text before the first marker,
/// or, without one, the whole text wrapped once.
void semOrdem(TQuery& q) {
  // Wrapping lets an ordering be added after any text, even one that already ends in its own ORDER
  // BY. It happens once, because reabreOrdenada then adds the marker and the next click cuts
  // there: "SELECT A FROM T" becomes "SELECT * FROM (SELECT A FROM T) X", and later clicks return
  // to that.
  const std::string texto = q.SQL.Text();
  const std::size_t m = texto.find("/* Clausula ORDER BY */");
  q.SQL.SetText(m == std::string::npos ? "SELECT * FROM (" + texto + ") X" : texto.substr(0, m));
}

/// Reopens the query ordered; a list form filtering it keeps the field for its next filter.
void reabreOrdenada(TQuery& q, const std::string& ordem, const std::string& campo) {
  {
    TCursorGuard ampulheta;
    // The marker must come before the ordering: semOrdem cuts from it, so without it the old ORDER
    // BY would be wrapped into the next statement.
    q.SQL.Add("/* Clausula ORDER BY */");
    q.SQL.Add(ordem);
    q.Close();
    q.Open();
  }
  // Looks for the lists by their query, since CliqueTituloGrid knows only the column and not the
  // form it belongs to.
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* lista = dynamic_cast<TF_EntryGrid2*>(Screen->Forms(i));
        lista && lista->MainTableFiltro == &q)
      lista->ULTIMO_ORDER_BY_Filtro = campo;
}

// Null when there is no column, the column has no field, or the field's dataset is not a TQuery;
// the title clicks then do nothing.
TQuery* consultaDa(const TColumn* Column) {
  platform::db::TField* f = Column ? Column->Field() : nullptr;
  return f ? dynamic_cast<TQuery*>(&f->DataSet()) : nullptr;
}

}  // namespace

void CliqueTituloGrid(TDBGrid*, TColumn* Column) {
  TQuery* q = consultaDa(Column);
  if (!q) return;
  const std::string campo = forms::NomeEntreAspas(Column->Field()->FieldName());
  semOrdem(*q);
  reabreOrdenada(*q, "ORDER BY " + campo, campo);
}

// The direction is remembered in the SQL text itself. A first click on a column finds no ascending
// clause for it and adds one; the second finds it and orders descending; the third finds only the
// DESC clause and orders ascending again. A click on another column starts ascending.
void TF_EntryGrid2::OnCliqueTitulo(TColumn* Column) {
  TQuery* q = consultaDa(Column);
  if (!q) return;
  const std::string campo = forms::NomeEntreAspas(Column->Field()->FieldName());
  const std::string ascendente = "ORDER BY " + campo + " ASC /* ORDER ASC */";
  // Must be read before semOrdem, which removes the clause being looked for.
  const bool jaAscendente = q->SQL.Text().find(ascendente) != std::string::npos;
  semOrdem(*q);
  reabreOrdenada(*q, jaAscendente ? "ORDER BY " + campo + " DESC /* ORDER DESC */" : ascendente,
                 campo);
}

// ---- re-reading the current row ------------------------------------------------------------

void TF_EntryGrid2::AtualizaValueFields(std::string_view pChaveUnica) {
  platform::db::TUpdateSQL* upd = MainTable->UpdateObject;
  const platform::TStringList modifica = upd ? upd->ModifySQL : platform::TStringList();
  // Puts the real ModifySQL back on every exit, including the early return and an exception. It
  // refers to the copy above, which is declared first and so outlives it.
  struct Devolve {
    platform::db::TUpdateSQL* upd;
    const platform::TStringList& sql;
    ~Devolve() {
      if (upd) upd->ModifySQL = sql;
    }
  } devolve{upd, modifica};
  auto tmp = NovaQuery();
  tmp->SQL.Add("SELECT * FROM ( " + SQL_INICIAL_Filtro + " )");
  tmp->SQL.Add(" WHERE " + std::string(pChaveUnica) + " = :pChaveUnica");
  platform::db::TParams& ps = tmp->Params();
  // The starting text stands before the key condition, so its parameters keep their positions and
  // are copied from MainTable by index. With two of them, 0 and 1 come from MainTable and 2 is the
  // key, taken from the current row.
  for (int i = 0; i < ps.Count(); ++i) {
    platform::db::TParam& p = ps[i];
    if (platform::SameText(p.Name, "pChaveUnica")) {
      p.AssignFieldValue(MainTable->FieldByName(pChaveUnica));
    } else if (i < MainTable->ParamCount()) {
      const platform::db::TParam& o = MainTable->Params()[i];
      p.DataType = o.DataType;
      p.SetValue(o.Value());
    }
  }
  tmp->Open();
  if (tmp->IsEmpty()) return;
  if (upd) {
    // The row came from the database, so it must not be written back: for this one update the
    // statement is swapped for one that changes nothing.
    upd->ModifySQL.Clear();
    upd->ModifySQL.Add("UPDATE DUAL SET DUMMY = DUMMY");
  }
  MainTable->Edit();
  // Fields are paired by position, not by name, so MainTable's fields must stand in the order of
  // the query's columns; extra fields on either side are left alone.
  for (int i = 0; i < tmp->FieldCount() && i < MainTable->FieldCount(); ++i)
    MainTable->Fields(i).SetValue(tmp->Fields(i).Value());
  // Applying sends the substitute statement, and committing clears the cached change, so the
  // copied values do not stay behind as a pending edit.
  MainTable->ApplyUpdates();
  MainTable->CommitUpdates();
}

}  // namespace core
