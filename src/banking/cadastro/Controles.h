// Controles.h - a control made, named, parented and placed in one call, for
// the bank registry's screens, which build their controls in code.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"

namespace banking::cadastro {

template <class T>
T* Cria(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent, const char* nome, int x, int y,
        int w, int h) {
  auto* c = new T(owner);
  c->SetName(nome);
  if (parent) c->SetParent(parent);
  c->SetBounds(x, y, w, h);
  return c;
}

/// A data-aware control bound to field of ds.
template <class T, class DS>
T* CriaCampo(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent, const char* nome, DS* ds,
             const char* field, int x, int y, int w, int h = 21) {
  auto* c = Cria<T>(owner, parent, nome, x, y, w, h);
  c->SetDataSource(ds);
  c->SetDataField(field);
  return c;
}

/// A caption beside or above a control; `de` is the control it names (nullptr for none).
inline platform::vcl::TLabel* CriaRotulo(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent,
                                         const char* nome, const char* texto, int x, int y,
                                         platform::vcl::TWinControl* de = nullptr, int w = 120) {
  auto* l = Cria<platform::vcl::TLabel>(owner, parent, nome, x, y, w, 16);
  l->SetCaption(texto);
  l->FocusControl = de;
  return l;
}

/// A speed button with its caption.
inline platform::vcl::TSpeedButton* CriaBotao(platform::vcl::TComponent* owner, platform::vcl::TWinControl* parent,
                                              const char* nome, const char* texto, int x, int y, int w = 90) {
  auto* b = Cria<platform::vcl::TSpeedButton>(owner, parent, nome, x, y, w, 24);
  b->SetCaption(texto);
  return b;
}

}  // namespace banking::cadastro
