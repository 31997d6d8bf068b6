// U_Preview.cpp - the report preview window: viewer, page box, zoom list.
#include "core/forms/U_Preview.h"

#include "core/forms/NumEdit.h"
#include "platform/SysUtils.h"
#include "platform/print/ppReport.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"

#include <climits>

namespace core {

using namespace platform::vcl;
using platform::print::TZoomSetting;

// Builds the preview window in code and ties its controls to the viewer. Execute hands the report
// to ppViewer1 and shows the window; FormShow clears Executed, and the first focus on NumEdit1
// then generates the report. Buttons, keys and the page box move the viewer, and its page-change
// event writes the current page back into the box, so the viewer holds the real position. The menu
// items either click the matching button or move the focus.
TF_Preview* F_Preview = nullptr;

namespace {

// The form owns the new control and frees it, while parent decides where it appears; left and top
// are relative to that parent.
template <class T>
T* make(TF_Preview* form, TWinControl* parent, const char* name, int left, int top, int width,
        int height) {
  T* c = new T(form);
  c->SetName(name);
  c->SetParent(parent);
  c->SetBounds(left, top, width, height);
  return c;
}

// Top 2 and height 26 are fixed, so a button ends at 28, inside the 30 pixel toolbar and page
// panel.
TSpeedButton* button(TF_Preview* form, TWinControl* parent, const char* name, const char* caption,
                     const char* hint, int left, int width) {
  auto* b = make<TSpeedButton>(form, parent, name, left, 2, width, 26);
  b->SetCaption(caption);
  b->SetHint(hint);
  b->SetShowHint(true);
  return b;
}

// TextToShortCut turns a text such as "Ctrl+P" into the key code the menu stores. The form owns
// the item; the menu lists it.
TMenuItem* item(TF_Preview* form, TPopupMenu* menu, const char* name, const char* caption,
                const char* shortcut) {
  auto* i = new TMenuItem(form);
  i->SetName(name);
  i->Caption = caption;
  i->ShortCut = TextToShortCut(shortcut);
  menu->Items().Add(i);
  return i;
}

}  // namespace

TF_Preview::TF_Preview(TComponent* owner) : TForm(owner) {
  // Components of one owner can't share a name, so a second preview under the same owner needs a
  // different one.
  SetName(platform::vcl::UniqueComponentName(Owner(), "F_Preview"));
  SetCaption("Visualização");
  SetBounds(0, 0, 1024, 768);
  WindowState = TWindowState::wsMaximized;
  Position = TPosition::poScreenCenter;

  Panel1 = make<TPanel>(this, this, "Panel1", 0, 0, 1024, 37);
  ToolBar1 = make<TToolBar>(this, Panel1, "ToolBar1", 0, 5, 1024, 30);
  B_Sair = button(this, ToolBar1, "B_Sair", "&Sair", "Fechar a janela", 0, 70);
  B_Imprime = button(this, ToolBar1, "B_Imprime", "&Imprime", "Imprimir o relatório", 72, 70);
  Panel_Paginacao = make<TPanel>(this, ToolBar1, "Panel_Paginacao", 150, 0, 300, 30);
  SpeedButton3 = button(this, Panel_Paginacao, "SpeedButton3", "|<", "Primeira página", 0, 26);
  SpeedButton4 = button(this, Panel_Paginacao, "SpeedButton4", "<", "Página anterior", 28, 26);
  Label1 = make<TLabel>(this, Panel_Paginacao, "Label1", 60, 8, 60, 13);
  Label1->SetCaption("Paginação");
  NumEdit1 = make<TNumEdit>(this, Panel_Paginacao, "NumEdit1", 124, 4, 60, 21);
  NumEdit1->SetHint("Ir para a página ...");
  NumEdit1->SetShowHint(true);
  NumEdit1->SetAlignment(TAlignment::taCenter);
  NumEdit1->SetDecimals(0);
  NumEdit1->SetShowSeparator(true);
  NumEdit1->SetValue(1);
  SpeedButton5 = button(this, Panel_Paginacao, "SpeedButton5", ">", "Próxima página", 188, 26);
  SpeedButton6 = button(this, Panel_Paginacao, "SpeedButton6", ">|", "Última página", 216, 26);
  Panel_Zoom = make<TPanel>(this, ToolBar1, "Panel_Zoom", 460, 0, 220, 30);
  Label2 = make<TLabel>(this, Panel_Zoom, "Label2", 4, 8, 30, 13);
  Label2->SetCaption("Zoom");
  AdrockComboBox1 = make<TComboBox>(this, Panel_Zoom, "AdrockComboBox1", 40, 4, 170, 21);
  AdrockComboBox1->SetHint("Zoom");
  AdrockComboBox1->SetShowHint(true);
  AdrockComboBox1->Style = TComboBoxStyle::csDropDownList;
  // AdrockComboBox1Change compares these exact texts, so a reworded entry must change there too. A
  // new percentage needs no other change, because entries ending in "%" are parsed.
  for (const char* z : {"Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%",
                        "50%", "75%", "100%", "150%"})
    AdrockComboBox1->Items().Add(z);

  ppViewer1 = make<platform::print::TppViewer>(this, this, "ppViewer1", 0, 37, 1024, 690);
  ppViewer1->PageColor = clWindow;
  ppViewer1->DeadSpace = 30;
  // The same zoom as the first list entry, which FormShow selects, so the list and the viewer
  // agree at the start.
  ppViewer1->SetZoomSetting(TZoomSetting::zsPageWidth);
  // Tab passes over the viewer, as the scroll keys are handled in the page box.
  ppViewer1->SetTabStop(false);

  Panel_Status = make<TPanel>(this, this, "Panel_Status", 0, 727, 1024, 22);
  L_Status = make<TLabel>(this, Panel_Status, "L_Status", 4, 4, 1000, 13);
  L_Status->SetCaption("...");

  PopupMenu1 = new TPopupMenu(this);
  PopupMenu1->SetName("PopupMenu1");
  Imprime1 = item(this, PopupMenu1, "Imprime1", "Imprime", "Ctrl+P");
  Irparapgina1 = item(this, PopupMenu1, "Irparapgina1", "Ir para página ...", "Ctrl+G");
  Zoom1 = item(this, PopupMenu1, "Zoom1", "Zoom", "Ctrl+Z");
  Sair1 = item(this, PopupMenu1, "Sair1", "Sair", "Esc");
  SetPopupMenu(PopupMenu1);

  // The handlers are attached after the controls have their starting values, so nothing set above
  // can run them.
  OnShow = [this](TObject* s) { FormShow(s); };
  NumEdit1->OnEnter = [this](TObject* s) { NumEdit1Enter(s); };
  NumEdit1->OnExit = [this](TObject* s) { NumEdit1Exit(s); };
  NumEdit1->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { NumEdit1KeyDown(s, k, sh); };
  AdrockComboBox1->OnChange = [this](TObject* s) { AdrockComboBox1Change(s); };
  ppViewer1->OnPageChange = [this](TObject* s) { ppViewer1PageChange(s); };
  ppViewer1->OnStatusChange = [this](TObject* s) { ppViewer1StatusChange(s); };
  SpeedButton3->OnClick = [this](TObject* s) { SpeedButton3Click(s); };
  SpeedButton4->OnClick = [this](TObject* s) { SpeedButton4Click(s); };
  SpeedButton5->OnClick = [this](TObject* s) { SpeedButton5Click(s); };
  SpeedButton6->OnClick = [this](TObject* s) { SpeedButton6Click(s); };
  B_Imprime->OnClick = [this](TObject* s) { B_ImprimeClick(s); };
  B_Sair->OnClick = [this](TObject* s) { B_SairClick(s); };
  Imprime1->OnClick = [this](TObject* s) { Imprime1Click(s); };
  Irparapgina1->OnClick = [this](TObject* s) { Irparapgina1Click(s); };
  Zoom1->OnClick = [this](TObject* s) { Zoom1Click(s); };
  Sair1->OnClick = [this](TObject* s) { Sair1Click(s); };

  // This focus is what starts the report: without it NumEdit1Enter would wait until the user
  // reached the box.
  SetActiveControl(NumEdit1);
}

TF_Preview::~TF_Preview() {
  // Cleared only when it points at this window, so destroying another preview leaves the global
  // alone.
  if (F_Preview == this) F_Preview = nullptr;
}

// The report must be bound before ShowModal, because NumEdit1Enter asks the viewer for its
// producer while the window is open. The call returns when the window closes.
void TF_Preview::Execute(platform::print::TppReport* Report) {
  ppViewer1->SetReport(Report);
  ShowModal();
}

void TF_Preview::FormShow(TObject*) {
  // Showing the same window again generates the report again at the next focus on the box.
  Executed = false;
  AdrockComboBox1->SetItemIndex(0);
}

void TF_Preview::NumEdit1Enter(TObject*) {
  // Coming back to the box, as after a zoom change, must not generate the report a second time.
  if (Executed) return;
  if (platform::print::TppReport* r = ppViewer1->Producer()) r->PrintToDevices();
  // Set after the generation, so an exception there leaves it false and the next focus tries
  // again. It is also set when the viewer has no producer.
  Executed = true;
}

void TF_Preview::NumEdit1Exit(TObject*) {
  // The value read as a whole number; the viewer goes to the nearest page,
  // and the box shows the page it went to.
  const long double v = NumEdit1->Value();
  // The limits are tested before the cast, since converting a value outside int's range is
  // undefined. 3000000000 becomes INT_MAX, and 2.7 is cut to 2.
  ppViewer1->GotoPage(v >= INT_MAX ? INT_MAX : v <= INT_MIN ? INT_MIN : int(v));
  // With 5 pages, a typed 9 goes to page 5 and the box changes from 9 to 5. With no pages the
  // typed number stays.
  if (ppViewer1->PageCount() > 0 && NumEdit1->Value() != ppViewer1->AbsolutePageNo())
    NumEdit1->SetValue(ppViewer1->AbsolutePageNo());
}

void TF_Preview::NumEdit1KeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  platform::print::TViewerScrollBar& v = ppViewer1->ScrollBox().VertScrollBar;
  platform::print::TViewerScrollBar& h = ppViewer1->ScrollBox().HorzScrollBar;
  // Read before any move, so PgUp and PgDn decide by the page shown when the key was pressed.
  const int page = ppViewer1->AbsolutePageNo();
  switch (Key) {
    // Enter does the same work as leaving the box, but the focus stays.
    case VK_RETURN: NumEdit1Exit(Sender); break;
    case VK_PRIOR:
      // From the top of page 3 this goes to the bottom of page 2; at the top of page 1 nothing
      // happens. MaxPosition is read after PriorPage, when the viewer is already on the new page.
      if (v.Position() != 0) {
        v.SetPosition(v.Position() - 10 * v.Increment);
      } else if (page > 1) {
        ppViewer1->PriorPage();
        v.SetPosition(v.MaxPosition());
      }
      break;
    case VK_NEXT:
      // With an Increment of 8 one press moves 80. At the bottom of the last page nothing happens.
      if (v.Position() != v.MaxPosition()) {
        v.SetPosition(v.Position() + 10 * v.Increment);
      } else if (page < ppViewer1->PageCount()) {
        ppViewer1->NextPage();
        v.SetPosition(0);
      }
      break;
    case VK_END:
      // An exact comparison: Ctrl+Shift+End is not equal to ssCtrl and scrolls to the bottom like
      // plain End. Home follows the same rule.
      if (Shift == ssCtrl) ppViewer1->LastPage();
      else v.SetPosition(v.MaxPosition());
      break;
    case VK_HOME:
      if (Shift == ssCtrl) ppViewer1->FirstPage();
      else v.SetPosition(0);
      break;
    case VK_LEFT: h.SetPosition(h.Position() - h.Increment); break;
    case VK_RIGHT: h.SetPosition(h.Position() + h.Increment); break;
    case VK_UP: v.SetPosition(v.Position() - v.Increment); break;
    case VK_DOWN: v.SetPosition(v.Position() + v.Increment); break;
    default: break;
  }
}

void TF_Preview::AdrockComboBox1Change(TObject*) {
  const std::string& z = AdrockComboBox1->Text();
  // The named entries map to fixed settings. For a percentage the last character is cut off, so
  // "75%" gives 75, and a text that isn't a number falls back to 100. Other texts leave the zoom
  // unchanged.
  if (z == "Largura da Página") ppViewer1->SetZoomSetting(TZoomSetting::zsPageWidth);
  else if (z == "Página Inteira") ppViewer1->SetZoomSetting(TZoomSetting::zsWholePage);
  else if (z == "Tamanho Normal") ppViewer1->SetZoomSetting(TZoomSetting::zs100Percent);
  else if (!z.empty() && z.back() == '%')
    ppViewer1->SetZoomPercentage(platform::StrToIntDef(z.substr(0, z.size() - 1), 100));
  // Gives the keyboard back to the page box, whose key handler scrolls the viewer.
  NumEdit1->SetFocus();
}

// Keeps the box in step when a button or key changes the page.
void TF_Preview::ppViewer1PageChange(TObject*) { NumEdit1->SetValue(ppViewer1->AbsolutePageNo()); }

void TF_Preview::ppViewer1StatusChange(TObject*) { L_Status->SetCaption(ppViewer1->Status()); }

void TF_Preview::SpeedButton3Click(TObject*) { ppViewer1->FirstPage(); }
void TF_Preview::SpeedButton4Click(TObject*) { ppViewer1->PriorPage(); }
void TF_Preview::SpeedButton5Click(TObject*) { ppViewer1->NextPage(); }
void TF_Preview::SpeedButton6Click(TObject*) { ppViewer1->LastPage(); }
void TF_Preview::B_ImprimeClick(TObject*) { ppViewer1->Print(); }
// Closing ends the ShowModal call in Execute.
void TF_Preview::B_SairClick(TObject*) { Close(); }
// Goes through the button, so the menu and the toolbar share one path.
void TF_Preview::Imprime1Click(TObject*) { B_Imprime->Click(); }
void TF_Preview::Irparapgina1Click(TObject*) { NumEdit1->SetFocus(); }
// The focus leaves the page box, so NumEdit1Exit runs and a typed page is applied.
void TF_Preview::Zoom1Click(TObject*) { AdrockComboBox1->SetFocus(); }
void TF_Preview::Sair1Click(TObject*) { B_Sair->Click(); }

}  // namespace core
