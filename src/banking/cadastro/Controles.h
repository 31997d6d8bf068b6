// Controles.h - the control builders of the bank registry's screens, which
// build their controls in code: core/forms/CriaControle.h plus captions and buttons.
#pragma once

#include "core/forms/CriaControle.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace banking::cadastro {

using core::CriaControle;

/// core::CriaCampo with the edit height as default.
template <class T, class DS>
T* CampoDe(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent, const char* nome, DS* ds,
             const char* field, int x, int y, int w, int h = 21) {
  return core::CriaCampo<T>(owner, parent, nome, ds, field, x, y, w, h);
}

/// A caption beside or above a control; `de` is the control it names (nullptr for none).
inline platform::vcl::TLabel* CriaRotulo(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent,
                                         const char* nome, const char* texto, int x, int y,
                                         platform::vcl::TWinControl* de = nullptr, int w = 120) {
  auto* l = CriaControle<platform::vcl::TLabel>(owner, parent, nome, x, y, w, 16);
  l->SetCaption(texto);
  l->FocusControl = de;
  // The caption goes before its control among the parent's children (the order text renderers show).
  if (de && de->Parent() == parent) {
    de->SetParent(nullptr);
    de->SetParent(parent);
  }
  return l;
}

/// A speed button with its caption.
inline platform::vcl::TSpeedButton* CriaBotao(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent,
                                              const char* nome, const char* texto, int x, int y, int w = 90) {
  auto* b = CriaControle<platform::vcl::TSpeedButton>(owner, parent, nome, x, y, w, 24);
  b->SetCaption(texto);
  return b;
}

}  // namespace banking::cadastro
