// CriaControle.h - a control made, named, parented and placed in one call,
// for the screens that build their controls in code.
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace core {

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

/// A tab sheet named nome, captioned, added as the last page of pages.
inline platform::vcl::TTabSheet* CriaAba(platform::vcl::TComponent* owner, platform::vcl::TPageControl* pages,
                                         const char* nome, const char* caption) {
  auto* t = new platform::vcl::TTabSheet(owner);
  t->SetName(nome);
  t->SetCaption(caption);
  t->SetPageControl(pages);
  return t;
}

/// A grid's table view over ds with read-only columns (caption, field), named
/// nome + field, added to grid as its level; no grouping box.
inline platform::vcl::TcxGridDBTableView* CriaVisao(
    platform::vcl::TComponent* owner, platform::vcl::TcxGrid& grid, const char* nome, platform::db::TDataSource* ds,
    std::initializer_list<std::pair<const char*, const char*>> colunas) {
  auto* v = new platform::vcl::TcxGridDBTableView(owner);
  v->SetName(nome);
  v->DataController.DataSource = ds;
  v->OptionsView.GroupByBox = false;
  for (const auto& [caption, campo] : colunas) v->CreateColumn(std::string(nome) + campo, caption, campo);
  grid.AddLevel(v);
  return v;
}

}  // namespace core
