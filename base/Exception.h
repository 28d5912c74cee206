// Root of every error the system raises, and the general-purpose error classes
// that several layers share (list index, file I/O, file open, conversion).
//
// Every error carries a fixed English message. ClassName() gives the error's
// class name for the start-up error box; CodeAddress() is the code address
// that made the error object, the closest thing to "where it arose" that a
// Linux process can report without a debugger.
//
// Threading: error objects are plain values; any thread may create, copy and
// throw them.
#pragma once

#include <exception>
#include <string>

namespace base {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message);

  const char* what() const noexcept override { return Message.c_str(); }
  const std::string& message() const noexcept { return Message; }
  virtual const char* ClassName() const noexcept { return "Exception"; }
  const void* CodeAddress() const noexcept { return Address; }

 private:
  std::string Message;
  const void* Address;
};

// A list position outside the list: "List index out of bounds (%d)".
class EListError : public Exception {
 public:
  explicit EListError(int index);
  const char* ClassName() const noexcept override { return "EListError"; }
};

// A file could not be opened or read. ErrorCode is the system's I/O error
// code (2 file not found, 5 access denied, 32 sharing violation, ...), and the
// message is chosen by it.
class EInOutError : public Exception {
 public:
  explicit EInOutError(int errorCode);
  const char* ClassName() const noexcept override { return "EInOutError"; }
  int ErrorCode;

  // The message for a code: "File not found", ..., "I/O error %d".
  static std::string MessageFor(int errorCode);
};

// A file stream could not be opened: "Cannot open file "%s". %s".
class EFOpenError : public Exception {
 public:
  EFOpenError(const std::string& path, const std::string& systemText);
  const char* ClassName() const noexcept override { return "EFOpenError"; }
};

// A text could not be converted to a number or date.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EConvertError"; }
};

// The class name of any error: ClassName() for the system's own errors, the
// demangled type name for errors of the standard library.
std::string ErrorClassName(const std::exception& error);

// What a caught error says, on one line; "unknown error" for one that is not
// a std::exception. failure must not be empty.
std::string FailureReason(const std::exception_ptr& failure);

}  // namespace base
