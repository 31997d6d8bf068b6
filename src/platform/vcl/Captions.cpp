// Captions.cpp - data controls and their captions.
#include "platform/vcl/Captions.h"

#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <cstdlib>

namespace platform::vcl {

bool IsDataControl(const TControl& c) {
  if (dynamic_cast<const TcxCheckBox*>(&c) || dynamic_cast<const TcxRadioGroup*>(&c)) return false;
  return dynamic_cast<const TCustomEdit*>(&c) || dynamic_cast<const TCustomComboBox*>(&c) ||
         dynamic_cast<const TCustomListBox*>(&c) || dynamic_cast<const TDateTimePicker*>(&c) ||
         dynamic_cast<const TDBLookupComboBox*>(&c) || dynamic_cast<const TcxCustomEdit*>(&c);
}

namespace {

/// A label just above the control (its bottom at most 8 pixels over the control's top, its left
/// within 12 pixels of the control's), or just left of it (their middles within 8 pixels, at most
/// 16 pixels between the label's right and the control's left).
bool nomeia(const TCustomLabel& l, const TControl& c) {
  if (l.Caption().empty() || !l.Visible()) return false;
  const int fundo = l.Top() + l.Height();
  if (fundo <= c.Top() + 2 && c.Top() - fundo <= 8 && std::abs(l.Left() - c.Left()) <= 12) return true;
  const int meioL = l.Top() + l.Height() / 2, meioC = c.Top() + c.Height() / 2;
  const int vao = c.Left() - (l.Left() + l.Width());
  return std::abs(meioL - meioC) <= 8 && vao >= -2 && vao <= 16;
}

}  // namespace

ControlCaption CaptionFor(const TControl& c) {
  if (!c.DataCaption().empty()) return {c.DataCaption(), CaptionSource::Own};
  if (TCustomForm* f = c.ParentForm()) {
    for (int i = 0; i < f->ComponentCount(); ++i)
      if (auto* l = dynamic_cast<const TCustomLabel*>(f->Components(i)); l && l->FocusControl == &c &&
                                                                         !l->Caption().empty())
        return {l->Caption(), CaptionSource::Label};
  }
  if (TWinControl* p = c.Parent())
    for (int i = 0; i < p->ControlCount(); ++i)
      if (auto* l = dynamic_cast<const TCustomLabel*>(p->Controls(i));
          l && !dynamic_cast<const TDBText*>(l) && nomeia(*l, c))
        return {l->Caption(), CaptionSource::Label};
  // A titled group box whose only data control it is: the title names it.
  if (auto* g = dynamic_cast<const TCustomGroupBox*>(c.Parent()); g && !g->Caption().empty()) {
    int dados = 0;
    for (int i = 0; i < g->ControlCount(); ++i) dados += IsDataControl(*g->Controls(i));
    if (dados == 1) return {g->Caption(), CaptionSource::Label};
  }
  return {};
}

void SetDataCaptions(std::initializer_list<std::pair<TControl*, const char*>> captions) {
  for (const auto& [c, texto] : captions) c->SetDataCaption(texto);
}

}  // namespace platform::vcl
