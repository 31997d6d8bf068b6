// U_PesquisaGlobal5Report.cpp - the lookup dialog of several rows and of
// active and inactive rows, driven by its public parametrosPesquisa.
//
// The statement, as lines:
//   SELECT T.*  FROM (
//   <parametrosPesquisa.Sql>
//   ) T
//   /* Clausula WHERE */
//   WHERE Upper("NOME") LIKE :PESQUISA_VALOR
//   /* Clausula ORDER BY */
//    AND ATIVO = 1                        <- only "Ativos" ticked (= 0: only "Inativos")
//
// With multiple selection the statement's first column is the mark SEL
// ("1" or "0"), shown as the check column; the marks live in the query's
// cache only (its update object writes nothing).
//
// Grid columns, by position in the view:
//   0       grdColunSelecionado   field 0 (SEL) with multiple selection; hidden without
//   1..9    data columns          field i (with) or i - 1 (without), from N on hidden
//   10      grdAtivo              hidden, the active field
// N is the number of column names left once the active field's is taken out
// (plus one without multiple selection, for the check column).
//
// Open always ends with the parameters back at their defaults. A lookup
// that fails (the statement, the first search) is reported through the
// application's handler and returns nullptr: never a half-built list that
// would pass for the user's choice.
#include "core/forms/U_PesquisaGlobal.h"

#include "core/forms/Montagem.h"
#include "core/forms/U_PesquisaGlobal_p.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <algorithm>

namespace core {

using namespace platform::vcl;
using namespace pesquisa;
using platform::db::TQuery;

namespace {

// Background of the selected row, on which OnGetCellStyle writes white text.
constexpr TColor kCorSelecao = 6956042;  // dark blue
// Open binds and shows at most this many data columns. The loops over view positions 1 to 9 rely
// on it, and position 10 belongs to grdAtivo.
constexpr int kColunasDados = 9;

/// How wide a column must be for its caption and the texts it shows in the
/// first rows (those a first screen holds), in pixels: 7 a character and a margin.
int larguraIdeal(TcxGridTableView& view, TcxGridColumn& coluna) {
  constexpr int kLinhasMedidas = 100;
  std::size_t caracteres = coluna.Caption.size();
  const int n = std::min(view.RecordCount(), kLinhasMedidas);
  for (int r = 0; r < n; ++r) caracteres = std::max(caracteres, view.DisplayText(r, &coluna).size());
  // A caption or text of 10 characters gives 10 * 7 + 12 = 82 pixels. Up to 4 characters end at
  // the lower bound of 40, and from 56 on (404 pixels) the upper bound of 400 applies.
  return std::clamp(int(caracteres) * 7 + 12, 40, 400);
}

}  // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(TComponent* owner) : TFilter(owner) {
  SetName("F_PesquisaGlobal5Report");
  Dimensiona(*this);
  MontaConsulta(Query, DataSource1);
  UpdateSQL1 = std::make_unique<platform::db::TUpdateSQL>();
  UpdateSQL1->Name = "UpdateSQL1";
  for (auto k : {platform::db::TUpdateKind::ukModify, platform::db::TUpdateKind::ukInsert,
                 platform::db::TUpdateKind::ukDelete})
    UpdateSQL1->SQL(k).Add("/* as marcas ficam só na memória */");
  // The query only borrows the object; UpdateSQL1 stays its owner.
  Query->UpdateObject = UpdateSQL1.get();
  // Lets marca and the double click use Edit and Post on the rows of a wrapped statement. A new
  // search closes and reopens the query, so marks do not carry over from one search to the next.
  Query->SetCachedUpdates(true);

  Painel = MontaPainel(*this, Geracao::G5);
  B_Localiza = MontaBotao(*this, Painel, "B_Localiza", "&Localizar", "Localiza um registro");
  LigaLocalizar(Painel, *B_Localiza);

  pnlAtivo = new TPanel(this);
  pnlAtivo->SetName("pnlAtivo");
  pnlAtivo->SetParent(Painel.Panel1);
  pnlAtivo->SetBounds(340, 34, 160, 24);
  chkAtivos = new TCheckBox(this);
  chkAtivos->SetName("chkAtivos");
  chkAtivos->SetCaption("Ativos");
  chkAtivos->SetParent(pnlAtivo);
  chkAtivos->SetBounds(4, 4, 70, 17);
  // Ticked before OnClick is assigned further down, so building the form starts no search.
  chkAtivos->SetChecked(true);
  chkInativos = new TCheckBox(this);
  chkInativos->SetName("chkInativos");
  chkInativos->SetCaption("Inativos");
  chkInativos->SetParent(pnlAtivo);
  chkInativos->SetBounds(80, 4, 70, 17);

  pnlMultiplasSelecao = new TPanel(this);
  pnlMultiplasSelecao->SetName("pnlMultiplasSelecao");
  pnlMultiplasSelecao->SetParent(Painel.Panel1);
  pnlMultiplasSelecao->SetBounds(508, 34, 120, 26);
  // Holds a reference to the pointer member, so the loop below stores each new button directly in
  // the form.
  struct Botao {
    TSpeedButton*& b;
    const char* nome;
    const char* dica;
  };
  int esquerda = 0;
  for (const Botao& x : {Botao{b_SelecionarTodos, "b_SelecionarTodos", "Selecionar Todos"},
                         Botao{b_DesmarcarTodos, "b_DesmarcarTodos", "Desmarcar Todos"},
                         Botao{b_InverterSelecao, "b_InverterSelecao", "Inverter Seleção"}}) {
    x.b = new TSpeedButton(this);
    x.b->SetName(x.nome);
    x.b->SetHint(x.dica);
    x.b->SetShowHint(true);
    x.b->SetParent(pnlMultiplasSelecao);
    x.b->SetBounds(esquerda, 0, 26, 26);
    // A 26 pixel button and a gap of 2, which puts the buttons at 0, 28 and 56.
    esquerda += 28;
  }

  cxGrid1 = new TcxGrid(this);
  cxGrid1->SetName("cxGrid1");
  cxGrid1->SetParent(this);
  cxGrid1->SetBounds(0, kTopoGrade, kLargura, kAltura - kTopoGrade);
  cxGrid1DBTableView1 = new TcxGridDBTableView(this);
  cxGrid1DBTableView1->SetName("cxGrid1DBTableView1");
  cxGrid1DBTableView1->DataController.DataSource = DataSource1.get();
  cxGrid1DBTableView1->OptionsData.Inserting = false;
  cxGrid1DBTableView1->OptionsData.Deleting = false;
  cxGrid1DBTableView1->OptionsView.GroupByBox = false;
  cxGrid1->AddLevel(cxGrid1DBTableView1);
  // The order in which the columns are created is the order of their positions: this one is 0,
  // Colunas takes 1 to 9 and grdAtivo 10. Open addresses them by these numbers through Columns(i),
  // so a column added in between would shift the bindings.
  grdColunSelecionado = cxGrid1DBTableView1->CreateColumn();
  grdColunSelecionado->SetName("grdColunSelecionado");
  grdColunSelecionado->Kind = TcxColumnKind::CheckBox;
  grdColunSelecionado->Properties.ValueChecked = "1";
  grdColunSelecionado->Properties.ValueUnchecked = "0";
  grdColunSelecionado->Properties.ImmediatePost = true;
  for (int i = 0; i < kColunasDados; ++i) {
    Colunas[std::size_t(i)] = cxGrid1DBTableView1->CreateColumn();
    Colunas[std::size_t(i)]->SetName("cxGrid1DBTableView1Column" + std::to_string(i + 2));
    Colunas[std::size_t(i)]->Options.Editing = false;
  }
  grdAtivo = cxGrid1DBTableView1->CreateColumn();
  grdAtivo->SetName("grdAtivo");
  grdAtivo->Visible = false;
  grdAtivo->Options.Editing = false;

  // Needs the panel, the button and the grid to exist already, since it hangs the menus and
  // handlers on them.
  LigaBusca(*this, *cxGrid1, *B_Localiza, &TF_PesquisaGlobal5Report::B_LocalizaClick);
  b_SelecionarTodos->OnClick = [this](TObject* s) { b_SelecionarTodosClick(s); };
  b_DesmarcarTodos->OnClick = [this](TObject* s) { b_DesmarcarTodosClick(s); };
  b_InverterSelecao->OnClick = [this](TObject* s) { b_InverterSelecaoClick(s); };
  chkAtivos->OnClick = [this](TObject* s) { chkAtivosClick(s); };
  chkInativos->OnClick = [this](TObject* s) { chkAtivosClick(s); };
  cxGrid1->OnDblClick = [this](TObject*) {
    if (Query->IsEmpty()) return;
    // Open collects only rows whose SEL is "1", so the row under the double click is ticked before
    // OK. It joins the rows already marked instead of replacing them.
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
      Query->Edit();
      Query->FieldByName("SEL").SetAsString("1");
      Query->Post();
    }
    B_OKClick(this);
  };
  cxGrid1DBTableView1->OnGetCellStyle = [this](TcxGridTableView& v, int registro, TcxGridColumn*,
                                               bool selecionado, TcxCellStyle& estilo) {
    if (selecionado) {
      estilo.TextColor = clWhite;
      estilo.Color = kCorSelecao;
    } else if (pnlAtivo->Visible() && v.Values(registro, grdAtivo).AsString() != "1") {
      estilo.TextColor = clRed;
    } else {
      estilo.TextColor = clBlack;
    }
  };
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

std::vector<std::string> TF_PesquisaGlobal5Report::montaBase() const {
  // Both Open and localiza start from these fresh lines, so the condition and the active filter of
  // an earlier search never pile up.
  return Envolve("SELECT T.*  FROM (", parametrosPesquisa.Sql, ") T ");
}

std::unique_ptr<platform::TStringList> TF_PesquisaGlobal5Report::Open() {
  // Cleans up on every way out, exceptions included. The list holds texts already copied from the
  // rows, so closing the query afterwards does not affect it.
  struct Fim {
    TF_PesquisaGlobal5Report& f;
    ~Fim() {
      f.Query->Close();
      f.parametrosPesquisa = TParametrosPesquisa();
    }
  } fim{*this};
  TParametrosPesquisa& p = parametrosPesquisa;
  try {
    const bool multipla = p.utilizaMultiplasSelecao;
    pnlMultiplasSelecao->SetVisible(multipla);
    grdColunSelecionado->Visible = multipla;

    // A caller that names no active field gets ATIVO when that text occurs anywhere in its
    // statement, in either letter case. Otherwise the name stays empty, which hides the status
    // panel and turns off the red text.
    if (p.nomeCampoAtivo.empty() && platform::UpperCase(p.Sql).find("ATIVO") != std::string::npos)
      p.nomeCampoAtivo = "ATIVO";
    pnlAtivo->SetVisible(!p.nomeCampoAtivo.empty());
    grdAtivo->DataBinding.FieldName = p.nomeCampoAtivo;

    Query->Close();
    Query->SQL.Clear();
    for (std::string& l : montaBase()) Query->SQL.Add(std::move(l));
    // Opened first without a condition, because the column list, captions and widths below are
    // taken from the live result. FormShow then reopens it with the search applied.
    Query->Open();

    ListaColunas(*Painel.ComboBox1, *Query);
    // The dialog is reused, so bindings of the previous statement are cleared; a shorter one would
    // otherwise leave old field names behind.
    grdColunSelecionado->DataBinding.FieldName.clear();
    for (TcxGridDBColumn* c : Colunas) c->DataBinding.FieldName.clear();
    // With multiple selection field 0 is SEL and belongs in position 0. Without it field 0 moves
    // to position 1 and the check column stays unbound.
    const int deslocamento = multipla ? 0 : 1;
    for (int i = 0; i < Query->FieldCount() && i + deslocamento <= kColunasDados; ++i) {
      TcxGridColumn* c = cxGrid1DBTableView1->Columns(i + deslocamento);
      c->DataBinding.FieldName = Query->Fields(i).FieldName();
      c->Caption = Query->Fields(i).Caption();
    }
    RemoveItem(*Painel.ComboBox1, p.nomeCampoAtivo);
    // For CODIGO, NOME, ATIVO without multiple selection, two names remain and n is 2 + 1 = 3, so
    // positions 1 and 2 show and 3 (ATIVO) is hidden. With SEL in front, three names remain and n
    // is again 3. This counts on the active field being the last column.
    const int n = int(Painel.ComboBox1->Items().Count()) + deslocamento;
    for (int i = 1; i <= kColunasDados; ++i) cxGrid1DBTableView1->Columns(i)->Visible = i < n;
    // SEL leaves the list only now because n above had to count it. DefaultField therefore counts
    // the searchable columns alone, the same in both modes.
    if (multipla) {
      grdColunSelecionado->Caption.clear();
      RemoveItem(*Painel.ComboBox1, "SEL");
    }
    // Few columns share the grid's width; more keep the width their content asks.
    std::vector<TcxGridColumn*> visiveis;
    for (int i = 0; i <= kColunasDados; ++i)
      if (TcxGridColumn* c = cxGrid1DBTableView1->Columns(i); c->Visible && c->Field())
        visiveis.push_back(c);
    // With three names or fewer the columns split the width evenly: 640 pixels over three visible
    // columns gives 213 each. The check column counts as one of them when shown.
    const bool ajusta = Painel.ComboBox1->Items().Count() > 3;
    for (TcxGridColumn* c : visiveis)
      c->Width = ajusta ? larguraIdeal(*cxGrid1DBTableView1, *c)
                        : cxGrid1->Width() / std::max<int>(1, int(visiveis.size()));

    Seleciona(*Painel.ComboBox1, Inteiro(p.DefaultField, 2));
    Seleciona(*Painel.ComboBox2, Inteiro(p.DefaultOperator, 3));
    MostraPesquisa(Painel, *B_Localiza, *Pesquisar1, p.Style == pgStyle::pgWordSearch);
    // Has to follow MostraPesquisa, which sets the button's state too; here it also depends on the
    // search box holding text.
    B_Localiza->SetEnabled(p.Style == pgStyle::pgWordSearch && !Painel.Word_Search->Text().empty());

    // FormShow runs the first search inside this call, so a single match can end the dialog
    // without any input.
    if (ShowModal() != mrOk) return nullptr;

    auto lista = std::make_unique<platform::TStringList>();
    // Counts from 1 without SEL. ResultField 1 is thus field 1 when SEL occupies field 0, and
    // field 0 (campo - 1) in the single mode. Campo throws for a position outside the query, which
    // ends below as nullptr.
    const int campo = Inteiro(p.ResultField, 1);
    if (multipla) {
      // A lone row is returned even when unticked, because localiza accepts it without marking it.
      // With more rows and no marks, OK returns an empty list, which differs from the nullptr of
      // Cancel.
      if (Query->RecordCount() == 1) {
        lista->Add(Query->RowValue(1, Campo(*Query, campo)).AsString());
      } else {
        const platform::db::TField& sel = Query->FieldByName("SEL");
        const platform::db::TField& valor = Campo(*Query, campo);
        for (int r = 1; r <= Query->RecordCount(); ++r)
          if (Query->RowValue(r, sel).AsString() == "1")
            lista->Add(Query->RowValue(r, valor).AsString());
      }
    } else {
      lista->Add(Campo(*Query, campo - 1).AsString());
    }
    return lista;
  } catch (const EModalDriverError&) {
    // Caught ahead of the general handler so that it reaches the caller instead of being shown and
    // turned into nullptr.
    throw;
  } catch (...) {
    Application->HandleException(this);
    return nullptr;
  }
}

TPredicado TF_PesquisaGlobal5Report::Predicado(std::string_view Operador, std::string_view Valor) const {
  // The qualifier is needed: a bare Predicado would find this method and call itself.
  return pesquisa::Predicado(Operador, Valor);
}

void TF_PesquisaGlobal5Report::FormShow(TObject*) {
  // A hidden control cannot take the focus, so without the search panel it goes to the grid.
  SetActiveControl(Painel.Word_Search->Visible() ? static_cast<TWinControl*>(Painel.Word_Search)
                                                 : cxGrid1);
  Painel.Word_Search->SelectAll();
  // Setting a check box can fire its OnClick. The flag makes chkAtivosClick ignore these two
  // resets, leaving the one search below.
  m_montando = true;
  chkInativos->SetChecked(false);
  chkAtivos->SetChecked(true);
  m_montando = false;
  try {
    // A refused search ends in EAbort, swallowed here so that the dialog stays open for a
    // correction. Other errors pass on to the handler in Open.
    localiza();
  } catch (const platform::EAbort&) {
  }
}

bool TF_PesquisaGlobal5Report::localiza() {
  // Checked before the query is closed, so the grid keeps its rows when the search is refused.
  if (pnlAtivo->Visible() && !chkAtivos->Checked() && !chkInativos->Checked()) {
    MessageDlg("Informe uma das situações, \"Ativo\" ou \"Inativo\" !", TMsgDlgType::mtInformation, mbOK);
    platform::Abort();
  }
  ConfereBusca(Painel);  // before the statement is taken apart
  {
    TCursorGuard ampulheta;
    Query->Close();
    Query->SQL.Clear();
    for (std::string& l : montaBase()) Query->SQL.Add(std::move(l));
    InsereCondicao(*Query, Painel);
    // Only one ticked box filters; both ticked add nothing. The line begins with AND because it
    // continues the WHERE written by InsereCondicao, so it must come after that call. The ORDER BY
    // marker between them is a mere SQL comment.
    if (pnlAtivo->Visible() && chkAtivos->Checked() != chkInativos->Checked())
      Query->SQL.Add(" AND " + parametrosPesquisa.nomeCampoAtivo + (chkAtivos->Checked() ? " = 1 " : " = 0 "));
    Query->Open();
  }
  if (Query->RecordCount() == 1) {
    // Sets the modal result, so the dialog closes with this row as the choice.
    B_OKClick(this);
    return true;
  }
  Query->First();
  return false;
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(TObject*) {
  // The row is taken and the dialog is closing, so the silent exception stops whatever would
  // follow the search, such as moving the focus to the grid after Enter.
  if (localiza()) platform::Abort();
}

void TF_PesquisaGlobal5Report::chkAtivosClick(TObject* Sender) {
  if (!m_montando) B_LocalizaClick(Sender);
}

void TF_PesquisaGlobal5Report::B_OKClick(TObject* Sender) {
  TFilter::B_OKClick(Sender);
  // Open treats only mrOk as a choice; any other result returns nullptr.
  SetModalResult(mrOk);
}

void TF_PesquisaGlobal5Report::B_CancelaClick(TObject* Sender) { TFilter::B_CancelaClick(Sender); }

// Rewrites SEL on every row of the current result: modo 1 ticks, 0 clears and -1 inverts, so marks
// 1, 0, 1 become 0, 1, 0.
void TF_PesquisaGlobal5Report::marca(int modo) {
  if (Query->IsEmpty()) return;
  const int atual = Query->RecNo();
  platform::db::TField& sel = Query->FieldByName("SEL");
  // Keeps the grid from following the cursor through each row. Each exit below must enable the
  // controls again, or the grid would stay frozen.
  Query->DisableControls();
  try {
    for (Query->First(); !Query->Eof(); Query->Next()) {
      const bool marcado = sel.AsString() == "1";
      Query->Edit();
      sel.SetAsString(modo == 1 || (modo == -1 && !marcado) ? "1" : "0");
      Query->Post();
    }
    // Returns to the row the user was on while the controls are still disabled, so the grid does
    // not show the walk.
    Query->SetRecNo(atual);
  } catch (...) {
    Query->EnableControls();
    throw;
  }
  Query->EnableControls();
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(TObject*) { marca(1); }
void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(TObject*) { marca(0); }
void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(TObject*) { marca(-1); }

}  // namespace core
