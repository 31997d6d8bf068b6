// Abort.h - the silent abort.
//
// EAbort stops an operation without a message: a validation shows its own
// dialog and then aborts; BeforePost handlers abort to refuse a post. The
// application's error handler lets it pass without showing anything.
#pragma once

#include <stdexcept>

namespace platform {

/// Silent abort ("Operation aborted"); never shown to the user.
class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error("Operation aborted") {}
};

/// Throws EAbort.
[[noreturn]] inline void Abort() { throw EAbort(); }

}  // namespace platform
