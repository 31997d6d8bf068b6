// Classes.h - objects, components, keys and shortcuts of the form layer.
//
// TObject carries the platform class name: ClassName() is the exact name
// ("TSpeedButton") and InheritsFrom(name) accepts the class or any ancestor.
// TComponent adds Name, Owner, the ordered list of owned components, Tag,
// find-by-name and free notifications. An owner frees what it owns, last
// created first. Free() runs the destruction events before the C++
// destructor; plain `delete` skips OnDestroy.
#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform::vcl {

/// Declares the exact platform class name and its place in the ancestry.
#define VCL_CLASS(Cls, Parent)                                             \
  const char* ClassName() const override { return #Cls; }                   \
  bool InheritsFrom(std::string_view n) const override {                    \
    return n == #Cls || Parent::InheritsFrom(n);                            \
  }

/// Misuse of a component ("A component named X already exists").
class EComponentError : public platform::Exception {
 public:
  using Exception::Exception;
};
/// An operation the control's state forbids ("Cannot focus a disabled or invisible window").
class EInvalidOperation : public platform::Exception {
 public:
  using Exception::Exception;
};

class TObject {
 public:
  virtual ~TObject() = default;
  virtual const char* ClassName() const { return "TObject"; }
  /// True for the exact class name or any ancestor's (case-sensitive, as written).
  virtual bool InheritsFrom(std::string_view name) const { return name == "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* sender)>;

enum class TOperation { opInsert, opRemove };

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  VCL_CLASS(TComponent, TObject)

  const std::string& Name() const;
  /// Throws EComponentError when a sibling already has the name (any letter case).
  void SetName(std::string name);
  TComponent* Owner() const;
  int ComponentCount() const;
  /// Owned components in creation order.
  TComponent* Components(int index) const;
  /// Position in the owner's list; -1 without owner.
  int ComponentIndex() const;
  /// Owned component of that name (any letter case); nullptr when absent.
  TComponent* FindComponent(std::string_view name) const;
  std::intptr_t Tag() const;
  void SetTag(std::intptr_t tag);

  /// Runs BeforeDestruction (OnDestroy of forms) and deletes the object.
  void Free();
  /// `other` is told through Notification when this component goes away.
  void FreeNotification(TComponent* other);
  void RemoveFreeNotification(TComponent* other);
  /// Turns false once the component is destroyed; for deferred work.
  std::weak_ptr<void> AliveToken() const;
  bool Destroying() const;

 protected:
  /// Called before the destructor chain; forms fire OnDestroy here.
  virtual void BeforeDestruction();
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  void insertComponent(TComponent* c);
  void removeComponent(TComponent* c);
  struct Impl;
  std::unique_ptr<Impl> d;
};

/// `name`, or, when `owner` already has a component of that name, the
/// platform's run-time choice for a second instance: name_1, name_2, ...
std::string UniqueComponentName(const TComponent* owner, std::string_view name);

/// Frees and clears a component pointer (nullptr is fine).
template <class T>
void FreeAndNil(T*& p) {
  T* q = p;
  p = nullptr;
  if (q) q->Free();
}

// ---- keys -----------------------------------------------------------------

using WORD = std::uint16_t;

/// Modifier set of a key event.
using TShiftState = unsigned;
constexpr TShiftState ssNone = 0, ssShift = 1, ssAlt = 2, ssCtrl = 4;

constexpr WORD VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32,
               VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36, VK_LEFT = 37,
               VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
               VK_F1 = 112, VK_F2 = 113, VK_F3 = 114, VK_F4 = 115, VK_F5 = 116, VK_F6 = 117,
               VK_F7 = 118, VK_F8 = 119, VK_F9 = 120, VK_F10 = 121, VK_F11 = 122,
               VK_F12 = 123;

/// Key code plus modifier bits (scShift, scCtrl, scAlt), as menu items store it.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;

TShortCut ShortCut(WORD key, TShiftState shift);
void ShortCutToKey(TShortCut sc, WORD& key, TShiftState& shift);
/// "Ctrl+S", "Alt+Enter", "Ctrl+Del", "F3", "Ins", "Esc"; 0 when unknown.
TShortCut TextToShortCut(std::string_view text);
/// The same names back ("Ctrl+S"); "" for 0.
std::string ShortCutToText(TShortCut sc);

/// Caption without the accelerator marks ("&Grava" -> "Grava", "&&" -> "&").
std::string StripHotkey(std::string_view caption);

}  // namespace platform::vcl
