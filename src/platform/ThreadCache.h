// ThreadCache.h - an object per thread for caches kept between calls.
//
// A static object's destructor may still run code that uses such a cache
// after the thread's own objects are destroyed (at exit). Get() then answers
// nullptr and the caller does without the cache. There is one object per type
// and thread: give each cache a type of its own.
#pragma once

namespace platform {

template <class T>
class ThreadCache {
 public:
  /// This thread's T, created on first use; nullptr once it is destroyed.
  static T* Get() {
    if (gone) return nullptr;
    return &holder.value;
  }

 private:
  struct Holder {
    T value;
    ~Holder() { gone = true; }
  };
  static inline thread_local bool gone = false;  // trivially destroyed, so still readable at exit
  static inline thread_local Holder holder;
};

}  // namespace platform
