// ItensRadio.cpp - the disabled items of radio groups, kept until a group goes away.
#include "platform/vcl/ItensRadio.h"

#include "platform/vcl/StdCtrls.h"

#include <map>
#include <vector>

namespace platform::vcl {

namespace {

/// Told when a group with disabled items is freed, so that no state outlives it.
class Itens : public TComponent {
 public:
  Itens() : TComponent(nullptr) {}
  std::map<const TComponent*, std::vector<bool>> desabilitados;

 protected:
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove) desabilitados.erase(component);
  }
};

Itens& itens() {
  static Itens* i = new Itens;  // lives as long as the process: groups may be freed at exit
  return *i;
}

}  // namespace

bool ItemEnabled(const TCustomRadioGroup& group, int index) {
  const auto& m = itens().desabilitados;
  auto it = m.find(&group);
  if (it == m.end() || index < 0 || std::size_t(index) >= it->second.size()) return true;
  return !it->second[std::size_t(index)];
}

void SetItemEnabled(TCustomRadioGroup& group, int index, bool on) {
  if (index < 0) return;
  auto& m = itens().desabilitados;
  auto it = m.find(&group);
  if (it == m.end()) {
    if (on) return;
    it = m.emplace(&group, std::vector<bool>()).first;
    group.FreeNotification(&itens());
  }
  std::vector<bool>& v = it->second;
  if (std::size_t(index) >= v.size()) v.resize(std::size_t(index) + 1, false);
  v[std::size_t(index)] = !on;
}

}  // namespace platform::vcl
