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
  if (parent) c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

/// The same for a data-aware control, bound to field of ds.
template <class T, class DS>
T* CriaCampo(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent, const char* nome, DS* ds,
             const char* field, int x, int y, int w, int h) {
  auto* c = CriaControle<T>(owner, parent, nome, x, y, w, h);
  c->SetDataSource(ds);
  c->SetDataField(field);
  return c;
}

}  // namespace entry_invoice
