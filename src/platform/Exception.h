// Exception.h - the root of the project's error family and the general errors.
//
// Every error class of the project derives from Exception, so one
// `catch (const Exception& E)` is a form's "on E: Exception" handler and
// E.Message() its text. The errors that belong to no single layer live here:
// conversion, division by zero, overflow, list index, and the silent abort
// (EAbort), which the application's handler lets pass without a message.
// Layer errors sit beside their layer (EDatabaseError in db/DBTypes.h,
// EXMLDocError in xml/XMLDocument.h, EBoletoError in banking/blCobranca.h...).
#pragma once

#include <stdexcept>
#include <string>

namespace platform {

/// Any error of the system; what() and Message() give the same text.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  explicit Exception(const char* message) : std::runtime_error(message) {}
  /// The text shown to the user.
  std::string Message() const { return what(); }
};

/// Silent abort ("Operation aborted"); never shown to the user.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

/// Throws EAbort: a validation has shown its own message, or a BeforePost refuses the post.
[[noreturn]] inline void Abort() { throw EAbort(); }

/// Conversion failure ("'abc' is not a valid integer value").
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
/// Division of a whole or currency value by zero.
class EZeroDivide : public Exception {
 public:
  using Exception::Exception;
};
/// A result outside its type's range (currency arithmetic, Round of a huge value).
class EOverflow : public Exception {
 public:
  using Exception::Exception;
};
/// A list index out of bounds ("List index out of bounds (5)").
class EListError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace platform
