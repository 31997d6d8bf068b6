// ProcessGlobal.h - process-wide objects created on first use, freed on demand.
//
// Such an object is never destroyed by static teardown, so destructors of
// other globals can still reach it; it is freed only by ReleaseGlobal (when a
// shared object unloads), and comes back empty if used again. There is one
// object per type: give a standard type a wrapper of its own when two units
// could otherwise share it by accident.
#pragma once

namespace platform {

template <class T>
T*& GlobalSlot() {
  static T* p = nullptr;
  return p;
}

/// The object of type T, created on first use (again after ReleaseGlobal).
template <class T>
T& Global() {
  T*& p = GlobalSlot<T>();
  if (!p) p = new T();
  return *p;
}

/// Frees the object of type T; does nothing when it was never created.
template <class T>
void ReleaseGlobal() {
  delete GlobalSlot<T>();
  GlobalSlot<T>() = nullptr;
}

}  // namespace platform
