/*
 * Builds the messages of the error classes and names or describes any caught error, whether or not
 * it derives from Exception.
 */
#include "base/Exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "base/TextHelpers.h"

namespace base {

// Address is the return address of this constructor call, a code address inside whatever built the
// error.
Exception::Exception(std::string message)
    : Message(std::move(message)), Address(__builtin_return_address(0)) {}

EListError::EListError(int index)
    : Exception("List index out of bounds (" + std::to_string(index) + ")") {}

EInOutError::EInOutError(int errorCode) : Exception(MessageFor(errorCode)), ErrorCode(errorCode) {}

// Codes without their own text get a generic one: 32, the sharing violation from IoErrorCodeOf,
// gives "I/O error 32".
std::string EInOutError::MessageFor(int errorCode) {
  switch (errorCode) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      return "I/O error " + std::to_string(errorCode);
  }
}

EFOpenError::EFOpenError(const std::string& path, const std::string& systemText)
    : Exception("Cannot open file \"" + path + "\". " + systemText) {}

std::string ErrorClassName(const std::exception& error) {
  if (const auto* own = dynamic_cast<const Exception*>(&error)) {
    return own->ClassName();
  }
  const char* mangled = typeid(error).name();
  int status = 0;
  // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter; when it fails the
  // mangled name is returned as it is.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? demangled.get() : mangled;
}

std::string FailureReason(const std::exception_ptr& failure) {
  try {
    // Rethrowing is the only way to inspect an exception_ptr; anything not derived from
    // std::exception lands in the catch-all handler.
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return OneLine(error.what());
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace base
