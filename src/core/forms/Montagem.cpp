// Montagem.cpp - the toolbar, buttons, menu items, Enter as Tab, the
// restrictions query and the title ordering of the base forms.
#include "core/forms/Montagem.h"

#include "core/RotinasBanco.h"
#include "platform/StringList.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

namespace core::forms {

using namespace platform::vcl;

namespace {

// Builds the toolbars, buttons and menus of the base forms and serves their Enter key, restriction
// flags and ordering by column. MontaBarra must come before the buttons and dividers: each of
// these starts where the widths of the earlier controls end, joins the bar, and then CabeNaBarra
// widens the bar and its containers as needed. Ordering works on the query's text, where
// TrocaOrdem leaves a marker line so that the next ordering replaces the previous one.
constexpr int kLarguraDivisor = 8;

/// Left edge after the controls already on the toolbar.
int proximaPosicao(const TToolBar& barra) {
  int x = 0;
  for (int i = 0; i < barra.ControlCount(); ++i) x += barra.Controls(i)->Width();
  return x;
}

}  // namespace

// Walks from the bar up to the form, which is itself left unchanged, widening each container too
// narrow for what it holds. With a bar 300 wide, a button at 280 with width 60 needs 340, so the
// bar grows to 340 and its panel is then checked against the bar's new right edge.
void CabeNaBarra(TToolBar& barra, const TControl& novo) {
  int direita = novo.Left() + novo.Width();
  for (TControl* c = &barra; c && !dynamic_cast<TCustomForm*>(c); c = c->Parent()) {
    const int antes = c->Width();
    if (antes < direita) {
      c->SetWidth(direita);
      // Siblings that spanned the container's old width, such as the bevel and the top strip, are
      // stretched along with it. The bar's own children are skipped, since a button must keep its
      // width.
      if (auto* w = dynamic_cast<TWinControl*>(c); w && c != &barra)
        for (int i = 0; i < w->ControlCount(); ++i)
          if (TControl* f = w->Controls(i); f->Left() == 0 && f->Width() == antes) f->SetWidth(direita);
    }
    // The edge is now expressed in the parent's coordinates, ready for the next turn of the loop.
    direita = c->Left() + c->Width();
  }
}

TBarraFerramentas MontaBarra(TCustomForm& form, int altura) {
  form.Position = TPosition::poScreenCenter;
  TBarraFerramentas b{};
  b.Panel_ToolBar = new TPanel(&form);
  b.Panel_ToolBar->SetName("Panel_ToolBar");
  b.Panel_ToolBar->SetParent(&form);
  b.Panel_ToolBar->SetColor(clWhite);
  b.Panel_ToolBar->SetBounds(0, 0, form.Width(), altura);
  b.Panel_TopToolBar = new TPanel(&form);
  b.Panel_TopToolBar->SetName("Panel_TopToolBar");
  b.Panel_TopToolBar->SetParent(b.Panel_ToolBar);
  b.Panel_TopToolBar->SetBounds(0, 0, form.Width(), 5);
  b.ToolBar1 = new TToolBar(&form);
  b.ToolBar1->SetName("ToolBar1");
  b.ToolBar1->SetParent(b.Panel_ToolBar);
  b.ToolBar1->SetBounds(0, 5, form.Width(), 26);
  b.Bevel_Panel = new TBevel(&form);
  b.Bevel_Panel->SetName("Bevel_Panel");
  b.Bevel_Panel->SetParent(b.Panel_ToolBar);
  // The bevel sits on the panel's last two pixels: with a height of 37 it starts at 35, below the
  // toolbar that ends at 31.
  b.Bevel_Panel->SetBounds(0, altura - 2, form.Width(), 2);
  return b;
}

TSpeedButton* NovoBotao(TCustomForm& form, TToolBar& barra, const char* nome, const char* caption,
                        const char* hint, int largura) {
  auto* b = new TSpeedButton(&form);
  b->SetName(nome);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  b->Flat = true;
  // Measured before SetParent, otherwise the button's own width would count towards its position.
  b->SetBounds(proximaPosicao(barra), 0, largura, 26);
  b->SetParent(&barra);
  CabeNaBarra(barra, *b);
  return b;
}

TToolButton* NovoDivisor(TCustomForm& form, TToolBar& barra, const char* nome) {
  auto* d = new TToolButton(&form);
  d->SetName(nome);
  d->Style = TToolButtonStyle::tbsDivider;
  d->SetBounds(proximaPosicao(barra), 0, kLarguraDivisor, 26);
  d->SetParent(&barra);
  CabeNaBarra(barra, *d);
  return d;
}

TPopupMenu* NovoMenu(TCustomForm& form, const char* nome) {
  auto* m = new TPopupMenu(&form);
  m->SetName(nome);
  return m;
}

TMenuItem* NovoItem(TCustomForm& form, TPopupMenu& menu, const char* nome, const char* caption,
                    const char* atalho) {
  auto* i = new TMenuItem(&form);
  i->SetName(nome);
  i->Caption = caption;
  // An empty text, as separators pass, leaves the item without a shortcut; the pointer itself must
  // not be null.
  if (*atalho) i->ShortCut = TextToShortCut(atalho);
  menu.Items().Add(i);
  return i;
}

void EnterComoTab(TCustomForm& form, char& key, EnterNaGrade grade, EnterNoMemo memo) {
  if (key != '\r') return;
  TWinControl* ativo = form.ActiveControl();
  if (ativo && ativo->InheritsFrom("TDBGrid") && grade == EnterNaGrade::ProximaColuna) {
    auto* g = static_cast<TDBGrid*>(ativo);
    key = 0;
    // Past the last column the selection wraps to the first: with four columns 2 goes to 3 and 3
    // goes to 0.
    g->SetSelectedIndex(g->SelectedIndex() < g->ColumnCount() - 1 ? g->SelectedIndex() + 1 : 0);
    return;
  }
  // The key is left as it came, so the memo still receives its line break; the other paths set it
  // to 0 to consume it.
  if (ativo && ativo->InheritsFrom("TCustomMemo") && memo == EnterNoMemo::FicaNoMemo) return;
  key = 0;
  form.SelectNext(ativo, true, true);
}

TRestricoes LeRestricoes() {
  auto q = NovaQuery();
  q->SQL.Add("SELECT NVL(TALVO.PKG_TALVO.get_NO_INSERT, 0) NO_INSERT,");
  q->SQL.Add("       NVL(TALVO.PKG_TALVO.get_NO_UPDATE, 0) NO_UPDATE,");
  q->SQL.Add("       NVL(TALVO.PKG_TALVO.get_NO_DELETE, 0) NO_DELETE");
  q->SQL.Add("  FROM DUAL");
  q->Open();
  TRestricoes r;
  // Only the value 1 restricts; NVL turns an unset package value into 0, which permits.
  r.NO_Insert = q->FieldByName("NO_INSERT").AsFloat() == 1;
  r.NO_Update = q->FieldByName("NO_UPDATE").AsFloat() == 1;
  r.NO_Delete = q->FieldByName("NO_DELETE").AsFloat() == 1;
  return r;
}

void OrdenaPelaColuna(TColumn* coluna) {
  TCursorGuard ampulheta;
  auto* q = dynamic_cast<platform::db::TQuery*>(coluna->Grid()->DataSet());
  // A grid without a dataset, or with one that is not a TQuery, has no SQL to rewrite and is left
  // as it is.
  if (!q) return;
  TrocaOrdem(q->SQL, "ORDER BY " + NomeEntreAspas(coluna->FieldName), MarcadorWhere::SemOrdem);
  q->Close();
  q->Open();
}

void Libera::operator()(TComponent* c) const {
  if (c) c->Free();
}

void TrocaOrdem(platform::TStringList& sql, const std::string& ordem, MarcadorWhere quando) {
  constexpr std::string_view kOrdem = "/* Clausula ORDER BY */";
  std::size_t marcador = 0;
  for (std::size_t i = sql.Count(); i-- > 1;)
    if (sql[i].find(kOrdem) != std::string::npos) {
      marcador = i;
      break;
    }
  // Drops the marker and everything after it. With the marker at index 3 of 5 lines, 3 remain, and
  // the new marker and ordering bring the count back to 5.
  if (marcador > 0)
    while (sql.Count() > marcador) sql.Delete(sql.Count() - 1);
  const bool semWhere = sql.Text().find("/* Clausula WHERE */") == std::string::npos;
  // SemOrdem adds the WHERE marker when no ordering marker was found, whatever the text holds;
  // SemWhere looks at the text left after the cut.
  if ((quando == MarcadorWhere::SemOrdem && marcador == 0) ||
      (quando == MarcadorWhere::SemWhere && semWhere))
    sql.Add("/* Clausula WHERE */");
  sql.Add(std::string(kOrdem));
  sql.Add(ordem);
}

std::string NomeEntreAspas(std::string_view nome) {
  std::string r = "\"";
  for (char c : nome) {
    r += c;
    // A quote inside the name is doubled, as SQL requires in quoted identifiers: a"b becomes
    // "a""b".
    if (c == '"') r += '"';
  }
  return r + "\"";
}

}  // namespace core::forms
