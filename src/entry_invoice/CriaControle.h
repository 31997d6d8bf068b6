// CriaControle.h - a control made, named, parented and placed in one call,
// for the screens of this directory that build their controls in code.
#pragma once

#include "platform/vcl/Controls.h"

namespace entry_invoice {

template <class T>
T* CriaControle(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent, const char* nome, int x,
                int y, int w, int h) {
  auto* c = new T(owner);
  c->SetName(nome);
  c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

}  // namespace entry_invoice
