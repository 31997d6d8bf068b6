// U_Nota_Entrada_Detalhe_Tributacao_Novo.cpp - the manual tax line's editor.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Tributacao_Novo.h"

#include "entry_invoice/CriaControle.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::db::TDataSetState;
using platform::db::TQuery;

namespace {

// Edits one manual tax line of the invoice through controls bound to the detail editor's
// Q_Grid_Tributacao, so the form keeps no copy of the values. FormShow first gives the line a
// valid tax kind, then HabilitaDesabilita decides from the invoice, the dataset state and the
// line's origin what may be changed. Choosing another tax kind repeats that decision, and leaving
// the treatment group on a new line fills in its observation text.
TLabel* rotulo(TComponent* owner, TWinControl* parent, const char* texto, int x, int y) {
  auto* l = new TLabel(owner);
  l->SetParent(parent);
  l->SetCaption(texto);
  l->SetBounds(x, y, 120, 16);
  return l;
}

// Changes the colour along with the enabled state, so a locked field takes the menu grey instead
// of the window colour.
void liga(TWinControl* c, bool on) {
  c->SetEnabled(on);
  c->SetColor(on ? clWindow : clMenu);
}

}  // namespace

TF_Nota_Entrada_Detalhe_Tributacao_Novo::TF_Nota_Entrada_Detalhe_Tributacao_Novo(TF_Nota_Entrada_Detalhe_Novo& editor)
    : TF_DetailGrid2(nullptr), m_editor(editor) {
  SetName("F_Nota_Entrada_Detalhe_Tributacao_Novo");
  SetCaption("Nota Entrada Tributação Detalhe ");
  SetBounds(0, 0, 560, 300);
  platform::db::TDataSource* ds = editor.ds_grid_tributacao;
  PnlTributacao = CriaControle<TPanel>(this, this, "PnlTributacao", 0, 40, 560, 260);
  // Focus leaving the panel runs B_GravaClick without any button press, so code that moves focus
  // out of the panel triggers it too.
  PnlTributacao->OnExit = [this](TObject* s) { B_GravaClick(s); };
  rtipoimposto = CriaCampo<TDBRadioGroup>(this, PnlTributacao, "rtipoimposto", ds, "CODIGO_TIPO_IMPOSTO", 8, 4, 200, 40);
  rtipoimposto->SetCaption("Tipo Imposto");
  rtipoimposto->Items().Add("ICMS");
  rtipoimposto->Items().Add("IPI");
  rtipoimposto->Values = {"1", "2"};
  rtipoimposto->Columns = 2;
  rtipoimposto->OnClick = [this](TObject* s) { rtipoimpostoClick(s); };
  cx = CriaCampo<TDBRadioGroup>(this, PnlTributacao, "cx", ds, "CODIGO_TIPO_TRIBUTACAO", 8, 48, 540, 40);
  cx->SetCaption("Tipo");
  for (const char* t : {"Tributado", "Isentas", "Outras", "Diferença", "Substituição Tributária"}) cx->Items().Add(t);
  // Values pairs with Items by position: the second caption, "Isentas", stores "2" in
  // CODIGO_TIPO_TRIBUTACAO. Insert or reorder both together.
  cx->Values = {"1", "2", "3", "4", "5"};
  cx->Columns = 5;
  cx->OnExit = [this](TObject* s) { cxExit(s); };
  const struct {
    TDBEdit** e;
    const char *nome, *campo, *caption;
    int x, y, w;
  } campos[] = {
      {&DBEdit1, "DBEdit1", "BASE_CALCULO", "Base Cálculo", 8, 110, 110},
      {&DBEdit2, "DBEdit2", "ALIQUOTA", "Alíquota", 126, 110, 80},
      {&DBEdit3, "DBEdit3", "IMPOSTO_CREDITADO", "Valor Imposto", 214, 110, 110},
      {&DBEdit4, "DBEdit4", "ALIQUOTA_ICMS_CORRESP", "Alíquota Correspondente", 332, 110, 120},
      {&DBEdit5, "DBEdit5", "OBSERVACOES", "Observações", 8, 156, 540},
  };
  // Each row stores the new control through the member's address, and its label sits 16 pixels
  // higher: a field at y 110 has its caption at 94.
  for (const auto& c : campos) {
    rotulo(this, PnlTributacao, c.caption, c.x, c.y - 16);
    *c.e = CriaCampo<TDBEdit>(this, PnlTributacao, c.nome, ds, c.campo, c.x, c.y, c.w, 21);
  }
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
}

void TF_Nota_Entrada_Detalhe_Tributacao_Novo::FormShow(TObject* Sender) {
  FirstTabField = DBEdit1;
  TF_DetailGrid2::FormShow(Sender);
  TQuery& q = *m_editor.Q_Grid_Tributacao;
  const int tipo = q.FieldByName("CODIGO_TIPO_IMPOSTO").AsInteger();
  // A line whose kind is neither 1 nor 2 matches no option of the group, so it is set to 1 with
  // treatment 1. The fields can be written only in edit or insert state, hence the Edit call. On a
  // new line HabilitaDesabilita then replaces treatment 1 by 2.
  if (tipo != 1 && tipo != 2) {
    if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) q.Edit();
    q.FieldByName("CODIGO_TIPO_IMPOSTO").SetAsFloat(1);
    q.FieldByName("CODIGO_TIPO_TRIBUTACAO").SetAsFloat(1);
  }
  HabilitaDesabilita();
}

void TF_Nota_Entrada_Detalhe_Tributacao_Novo::B_NovoClick(TObject* Sender) {
  TF_DetailGrid2::B_NovoClick(Sender);
  // Has to follow the inherited handler: HabilitaDesabilita may have left the group disabled for
  // the line shown before.
  rtipoimposto->SetEnabled(true);
}

void TF_Nota_Entrada_Detalhe_Tributacao_Novo::rtipoimpostoClick(TObject*) { HabilitaDesabilita(); }

void TF_Nota_Entrada_Detalhe_Tributacao_Novo::HabilitaDesabilita() {
  TQuery& q = *m_editor.Q_Grid_Tributacao;
  const bool frete = m_editor.Lista().Q_Nota_Entrada->FieldByName("EH_FRETE").AsInteger() != 0;
  const bool inserindo = q.State() == TDataSetState::dsInsert;
  // A freight invoice locks the line even during an insert; otherwise a new line or one of origin
  // "M" is open to change.
  const bool editavel = !frete && (inserindo || q.FieldByName("ORIGEM").AsString() == "M");
  if (editavel) {
    liga(DBEdit1, true);
    rtipoimposto->SetEnabled(true);
    cx->SetEnabled(true);
    cx->ReadOnly = false;
    // Also reached from rtipoimpostoClick, so picking a tax kind on a new line puts the treatment
    // back to 2.
    if (inserindo) q.FieldByName("CODIGO_TIPO_TRIBUTACAO").SetAsFloat(2);
    // Indexed from zero like the group's items: positions 1 and 2 are on, that is the stored
    // values 2 and 3. The locked branch leaves this array alone, which is why EscolheTipo tests
    // cx->Enabled() first.
    cxHabilitado = {false, true, true, false, false};
    liga(DBEdit2, false);
    liga(DBEdit3, false);
    liga(DBEdit4, true);
    liga(DBEdit5, true);
  } else {
    for (TWinControl* c : {static_cast<TWinControl*>(DBEdit1), static_cast<TWinControl*>(rtipoimposto),
                           static_cast<TWinControl*>(cx), static_cast<TWinControl*>(DBEdit2),
                           static_cast<TWinControl*>(DBEdit3), static_cast<TWinControl*>(DBEdit4)})
      liga(c, false);
  }
}

// Takes a position, not a stored value: 1 selects "Isentas" (value 2), while 0 and 5 are ignored,
// the first being switched off and the second out of range.
void TF_Nota_Entrada_Detalhe_Tributacao_Novo::EscolheTipo(int indice) {
  if (!cx->Enabled() || indice < 0 || indice >= int(cxHabilitado.size()) || !cxHabilitado[std::size_t(indice)]) return;
  cx->SetItemIndex(indice);
}

void TF_Nota_Entrada_Detalhe_Tributacao_Novo::DBEdit2Exit(TObject*) {
  TQuery& q = *m_editor.Q_Grid_Tributacao;
  q.FieldByName("IMPOSTO_CREDITADO")
      .SetAsFloat(q.FieldByName("ALIQUOTA").AsFloat() * q.FieldByName("BASE_CALCULO").AsFloat() / 100);
}

void TF_Nota_Entrada_Detalhe_Tributacao_Novo::cxExit(TObject*) {
  TQuery& q = *m_editor.Q_Grid_Tributacao;
  // Restricted to new lines, so passing through the group on an existing line does not overwrite
  // its observations.
  if (q.State() != TDataSetState::dsInsert) return;
  const std::string cfop = platform::Trim(m_editor.Edit1->Text());
  double codigo = 0;
  // Text in the editor's Edit1 that is not a number ends the handler here, with the observation
  // left as it was.
  if (!platform::TryStrToFloat(cfop, codigo)) return;
  q.FieldByName("OBSERVACOES")
      .SetValue(m_editor.Observacao_Imposto(codigo, q.FieldByName("CODIGO_TIPO_IMPOSTO").AsFloat(),
                                            q.FieldByName("CODIGO_TIPO_TRIBUTACAO").AsFloat(),
                                            m_editor.Lista().Q_Nota_Entrada->FieldByName("CODIGO_EMPRESA").AsFloat()));
}

}  // namespace entry_invoice
