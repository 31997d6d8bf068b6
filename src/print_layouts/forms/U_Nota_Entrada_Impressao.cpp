// U_Nota_Entrada_Impressao.cpp - the entry-invoice print dialog.
//
//   mode        customer  property  lookup (table, by)            exit stores  OK checks
//   METODO_A    shown     shown     TALVO_COOP endereco, entity   no           -
//   METODO_C    hidden    shown     TALVO_PEC descricao           yes          customer exists
//   other/null  shown     hidden    -                             -            -
//
// OK: clear the active control (pending exits run), the METODO_C customer
// check, the customer's CGC from a client with the supplier's CGC (row only),
// the property from the box (only where the box is shown), post and apply
// the row (a failure cancels the cached updates and keeps the dialog open),
// commit the cache, close with OK.
#include "print_layouts/forms/U_Nota_Entrada_Impressao.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/CriaControle.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

#include <initializer_list>
#include <optional>
#include "platform/vcl/ExtCtrls.h"

namespace print_layouts {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

// Edits the customer, carrier and rural property of the invoice on which the list stands. The form
// works on the list's own query, not on a copy, so what its controls change is the list's current
// row. FormShow arranges the controls by billing method and puts the row in edit; a search button
// writes the key found and calls the matching exit handler, which refreshes the name beside it.
// B_OKClick checks and stores the row, B_CancelaClick drops the edit. The global pointer is set
// while MostraDialogoImpressao runs the dialog and cleared afterwards.
TF_Nota_Entrada_Impressao* F_Nota_Entrada_Impressao = nullptr;

namespace {

// Read from the configuration at each call. A missing value becomes an empty string, which falls
// into the branch for other methods.
std::string modo() {
  const Variant v = core::BuscaConfiguracao("CALCULO_FATURAMENTO");
  return v.IsClear() ? std::string() : platform::Trim(v.AsString());
}

// An inserted row counts as well: callers use this to decide whether Edit() is still needed and
// whether there is something to post or cancel.
bool editando(const TQuery& q) {
  return q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert;
}

/// The box's key: nullopt when blank; raises the clear message when it is no number.
std::optional<double> chavePropriedade(const std::string& texto) {
  // Surrounding blanks are ignored, so " 12 " gives 12, a box with blanks alone gives nullopt, and
  // "abc" raises.
  const std::string t = platform::Trim(texto);
  if (t.empty()) return std::nullopt;
  double v = 0;
  if (!platform::TryStrToFloat(t, v)) throw platform::Exception("Informe um código de propriedade numérico.");
  return v;
}

// A customer found with a null CGC thus stores the same empty string as a customer not found.
Variant textoOuNulo(const Variant& v) { return v.IsClear() ? Variant(std::string()) : v; }

}  // namespace

// The form has no owner, so whoever creates it must release it. It keeps a reference to the query,
// which has to outlive the form.
TF_Nota_Entrada_Impressao::TF_Nota_Entrada_Impressao(TQuery& nota, platform::db::TDataSource& ds)
    : TFilter(nullptr), m_nota(nota) {
  using core::CriaControle;
  SetName("F_Nota_Entrada_Impressao");
  SetCaption("Impressão");
  SetBounds(0, 0, 515, 162);  // the client area
  auto rotulo = [&](const char* nome, const char* caption, int x, int y, int w = 90) {
    auto* l = CriaControle<TLabel>(this, this, nome, x, y, w, 16);
    l->SetCaption(caption);
    return l;
  };
  auto lupa = [&](const char* nome, int x, int y) { return CriaControle<TSpeedButton>(this, this, nome, x, y, 23, 22); };
  Label2 = rotulo("Label2", "Cliente", 8, 48);
  DBEdit1 = core::CriaCampo<TDBEdit>(this, this, "DBEdit1", &ds, "CODIGO_CLIENTE", 100, 46, 80, 21);
  b_Cliente = lupa("b_Cliente", 182, 45);
  DBText1 = core::CriaCampo<TDBText>(this, this, "DBText1", &ds, "RAZAO_SOCIAL_CLIENTE", 210, 48, 300, 16);
  Label3 = rotulo("Label3", "Transportadora", 8, 80);
  DBEdit2 = core::CriaCampo<TDBEdit>(this, this, "DBEdit2", &ds, "SEQUENCIAL_TRANSPORTADORA", 100, 78, 80, 21);
  b_transportadora = lupa("b_transportadora", 182, 77);
  Lb_Transportadora = rotulo("Lb_Transportadora", "-", 210, 80, 300);
  Label1 = rotulo("Label1", "Propriedade", 8, 112);
  // A plain edit, not bound to the data source: its text reaches the row through
  // Edit_PropriedadeExit or B_OKClick.
  Edit_Propriedade = CriaControle<TEdit>(this, this, "Edit_Propriedade", 100, 110, 80, 21);
  Edit_Propriedade->SetHint("Propriedade");
  b_propriedade = lupa("b_propriedade", 182, 109);
  Lb_Propriedade = rotulo("Lb_Propriedade", "-", 210, 112, 300);
  DBEdit1->SetHint("Cliente");
  DBEdit2->SetHint("Transportadora");
  DBText1->SetHint("Razão Social");

  OnShow = [this](TObject* s) { FormShow(s); };
  b_Cliente->OnClick = [this](TObject* s) { b_ClienteClick(s); };
  b_transportadora->OnClick = [this](TObject* s) { b_transportadoraClick(s); };
  b_propriedade->OnClick = [this](TObject* s) { b_propriedadeClick(s); };
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  Edit_Propriedade->OnExit = [this](TObject* s) { Edit_PropriedadeExit(s); };
  // F3 in a box acts as a click on its search button, unless the button is hidden. Each handler
  // keeps its own copy of the button pointer, because the loop's variables are gone by the time a
  // key is pressed.
  for (auto [e, b] : {std::pair<TWinControl*, TSpeedButton*>{DBEdit1, b_Cliente}, {DBEdit2, b_transportadora},
                      {Edit_Propriedade, b_propriedade}})
    e->OnKeyDown = [b = b](TObject*, WORD& key, TShiftState) {
      if (key == VK_F3 && b->Visible()) b->Click();
    };
}

TF_Nota_Entrada_Impressao::~TF_Nota_Entrada_Impressao() = default;

void TF_Nota_Entrada_Impressao::FormShow(TObject*) {
  const auto mostra = [](std::initializer_list<TControl*> cs, bool visivel) {
    for (TControl* c : cs) c->SetVisible(visivel);
  };
  // The carrier's name is shown for every billing method. The handler just reads the row, so it
  // can run before Edit().
  DBEdit2Exit(DBEdit2);
  const std::string m = modo();
  const platform::db::TField& prop = m_nota.FieldByName("ID_PROPRIEDADE_RURAL");
  if (m == "METODO_A") {
    mostra({Label1, b_propriedade, Edit_Propriedade, Lb_Propriedade}, true);
    Lb_Propriedade->SetCaption("-");
    Edit_Propriedade->SetText(prop.IsNull() ? "" : prop.AsString());
    // The handler reads the box, so the text must be set first; the "-" is then replaced by the
    // address found.
    Edit_PropriedadeExit(Edit_Propriedade);
  } else if (m == "METODO_C") {
    mostra({Label2, DBEdit1, b_Cliente, DBText1}, false);
    // The exit handler is not called here, so Lb_Propriedade keeps its initial "-" until the box
    // is left or a search fills it.
    Edit_Propriedade->SetText(prop.IsNull() ? "" : prop.AsString());
  } else {
    mostra({Label1, b_propriedade, Edit_Propriedade, Lb_Propriedade}, false);
    // Emptying the hidden box does not erase the stored property, since B_OKClick copies the box
    // for the other two methods alone.
    Edit_Propriedade->SetText("");
  }
  // Needed even if nothing is typed: DBEdit1Exit ignores a row that is not in edit.
  if (!editando(m_nota)) m_nota.Edit();
}

void TF_Nota_Entrada_Impressao::b_ClienteClick(TObject*) {
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de clientes");
  const Variant v = core::F_PesquisaGlobal2->Open(
      "SELECT razao_social \"Razão Social\", codigo_cliente \"Código\", cgc \"CGC\", nome_fantazia \"Fantasia\" "
      "FROM TALVO_FIN.CLIENTE",
      2, 1, 1, core::pgStyle::pgWordSearch);
  // A clear result means nothing was chosen; the row stays as it was.
  if (v.IsClear()) return;
  if (!editando(m_nota)) m_nota.Edit();
  m_nota.FieldByName("CODIGO_CLIENTE").SetValue(v);
  // Setting the field from code does not leave the box, so the exit handler is called directly to
  // bring the customer's name up to date.
  DBEdit1Exit(DBEdit1);
}

// Writes the name into the row, where DBText1 shows it, so it does nothing unless the row is in
// edit.
void TF_Nota_Entrada_Impressao::DBEdit1Exit(TObject*) {
  if (!editando(m_nota)) return;
  const double codigo = m_nota.FieldByName("CODIGO_CLIENTE").AsFloat();
  m_nota.FieldByName("RAZAO_SOCIAL_CLIENTE")
      .SetValue(core::BuscaValorCampo("TALVO_FIN.CLIENTE", "Razao_Social", "CODIGO_CLIENTE", "",
                                      Variant(platform::FloatToStr(codigo))));
}

void TF_Nota_Entrada_Impressao::b_transportadoraClick(TObject*) {
  if (DBEdit2->CanFocus()) DBEdit2->SetFocus();
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de transportadoras");
  const Variant v = core::F_PesquisaGlobal2->Open(
      "SELECT razao_social \"Razão Social\", sequencial_transportadora \"Código\" FROM TALVO_VEN.TRANSPORTADORA", 2, 1,
      1, core::pgStyle::pgWordSearch);
  if (v.IsClear()) return;
  if (!editando(m_nota)) m_nota.Edit();
  m_nota.FieldByName("SEQUENCIAL_TRANSPORTADORA").SetValue(v);
  DBEdit2Exit(DBEdit2);
}

// The name goes to a label and not to a field, so no edit state is needed. A carrier that is not
// found leaves the label empty.
void TF_Nota_Entrada_Impressao::DBEdit2Exit(TObject*) {
  const double codigo = m_nota.FieldByName("SEQUENCIAL_TRANSPORTADORA").AsFloat();
  const Variant nome = core::BuscaValorCampo("TALVO_VEN.TRANSPORTADORA", "Razao_Social", "sequencial_transportadora",
                                             "", Variant(platform::FloatToStr(codigo)));
  Lb_Transportadora->SetCaption(nome.IsClear() ? "" : nome.AsString());
}

void TF_Nota_Entrada_Impressao::b_propriedadeClick(TObject*) {
  if (Edit_Propriedade->CanFocus()) Edit_Propriedade->SetFocus();
  if (!core::F_PesquisaGlobal2) core::Indisponivel("A pesquisa de propriedades");
  std::string sql;
  if (modo() == "METODO_A") {
    sql = "SELECT p.endereco \"Endereço\", p.id_propriedade_rural \"Código\" FROM talvo_coop.propriedade_rural p";
    // The customer code is a number read from the row: written as its digits.
    const platform::db::TField& cliente = m_nota.FieldByName("codigo_cliente");
    // With customer 15 on the row, the list is joined to that customer's entity and ends in
    // "c.codigo_cliente = 15"; without a customer, the properties are listed unfiltered.
    if (!cliente.IsNull() && !platform::Trim(cliente.AsString()).empty())
      sql += " , talvo_fin.cliente c WHERE c.id_entidade = p.id_entidade AND c.codigo_cliente = " +
             platform::FloatToStr(cliente.AsFloat());
  } else {
    sql = "SELECT DESCRICAO \"Descrição\", id_propriedade_rural \"Código\" FROM TALVO_PEC.PROPRIEDADE_RURAL";
  }
  const Variant v = core::F_PesquisaGlobal2->Open(sql, 2, 1, 1, core::pgStyle::pgWordSearch);
  if (v.IsClear()) return;
  Edit_Propriedade->SetText(v.AsString());
  Edit_PropriedadeExit(Edit_Propriedade);
}

// The key is parsed first, so a text that is no number raises before the label or the row changes.
// The lookup uses the parsed number: "007" searches for "7".
void TF_Nota_Entrada_Impressao::Edit_PropriedadeExit(TObject*) {
  const std::string texto = Edit_Propriedade->Text();
  const std::optional<double> chave = chavePropriedade(texto);
  const Variant valorChave(chave ? platform::FloatToStr(*chave) : std::string());
  if (modo() == "METODO_A") {
    const Variant v = core::BuscaValorCampo("TALVO_COOP.Propriedade_Rural", "endereco", "id_propriedade_rural", "",
                                            valorChave);
    Lb_Propriedade->SetCaption(v.IsClear() ? "" : v.AsString());
    // With METODO_A the row is not touched on exit; B_OKClick stores the key.
    return;
  }
  const Variant v =
      core::BuscaValorCampo("TALVO_PEC.Propriedade_Rural", "descricao", "id_propriedade_rural", "", valorChave);
  Lb_Propriedade->SetCaption(v.IsClear() ? "" : v.AsString());
  if (!editando(m_nota)) m_nota.Edit();
  // A blank box stores null, not zero.
  m_nota.FieldByName("ID_PROPRIEDADE_RURAL").SetValue(chave ? Variant(*chave) : Variant::Null());
}

void TF_Nota_Entrada_Impressao::B_OKClick(TObject*) {
  // Has to come before any read of the row: a value still being typed would otherwise miss the
  // checks below.
  SetActiveControl(nullptr);
  const std::string m = modo();
  if (m == "METODO_C") {
    auto q = core::NovaQuery();
    q->SQL.SetText("SELECT 1 FROM talvo_fin.cliente \n WHERE codigo_cliente = :codigo \n");
    q->ParamByName("codigo").SetAsFloat(m_nota.FieldByName("codigo_cliente").AsFloat());
    q->Open();
    if (q->Eof()) {
      MessageDlg("Cliente não cadastrado !", TMsgDlgType::mtError, mbOK);
      // Ends the handler without a second message. The modal result is not set, so the dialog
      // stays open with the row still in edit.
      platform::Abort();
    }
  }
  if (!editando(m_nota)) m_nota.Edit();
  // A customer CGC already on the row is kept; the search by the supplier's CGC serves a blank
  // one.
  if (platform::Trim(m_nota.FieldByName("CGC_CLIENTE").AsString()).empty()) {
    auto q = core::NovaQuery();
    q->SQL.SetText(" SELECT CGC FROM TALVO_FIN.cliente \nWHERE (cgc = :cgc)\n");
    q->ParamByName("cgc").SetAsString(m_nota.FieldByName("CGC_FORNECEDOR").AsString());
    q->Open();
    m_nota.FieldByName("CGC_CLIENTE").SetValue(q->Eof() ? Variant(std::string()) : textoOuNulo(q->Fields(0).Value()));
  }
  // Only where the box is offered: with the property controls hidden the stored property stays.
  if (m == "METODO_A" || m == "METODO_C") {
    // Parsed again because the box may hold text that never passed an exit; an invalid key raises
    // here, before anything is posted.
    const std::optional<double> chave = chavePropriedade(Edit_Propriedade->Text());
    m_nota.FieldByName("ID_PROPRIEDADE_RURAL").SetValue(chave ? Variant(*chave) : Variant::Null());
  }
  if (editando(m_nota)) {
    try {
      m_nota.Post();
      m_nota.ApplyUpdates();
    } catch (...) {
      // If Post failed, the row is still in edit and must be cancelled first. If ApplyUpdates
      // failed, Post has already ended the edit and the change is in the cache, which
      // CancelUpdates discards. The rethrow skips SetModalResult, so the dialog stays open.
      if (editando(m_nota)) m_nota.Cancel();
      m_nota.CancelUpdates();
      throw;
    }
    // Runs after a successful apply, so the cache does not keep changes the database already has.
    m_nota.CommitUpdates();
  }
  SetModalResult(mrOk);
}

void TF_Nota_Entrada_Impressao::B_CancelaClick(TObject*) {
  if (editando(m_nota)) m_nota.Cancel();
  SetModalResult(mrCancel);
}

// The pointer is global, so one dialog can run at a time. Both ways out release the form and clear
// the pointer; an exception from ShowModal goes on to the caller.
bool MostraDialogoImpressao(entry_invoice::TF_Nota_Entrada_Novo& lista) {
  F_Nota_Entrada_Impressao = Create<TF_Nota_Entrada_Impressao>(*lista.Q_Nota_Entrada, *lista.DS_Nota_Entrada);
  int resultado = mrCancel;
  try {
    resultado = F_Nota_Entrada_Impressao->ShowModal();
  } catch (...) {
    F_Nota_Entrada_Impressao->Release();
    F_Nota_Entrada_Impressao = nullptr;
    throw;
  }
  F_Nota_Entrada_Impressao->Release();
  F_Nota_Entrada_Impressao = nullptr;
  return resultado == mrOk;
}

}  // namespace print_layouts
