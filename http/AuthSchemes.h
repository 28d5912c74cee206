// The process-wide registry of authentication schemes: each scheme name
// (letter case ignored) maps to the authentication class that implements it.
// "Basic" with TNetBasicAuthentication is registered before first use.
//
// Threading: safe on any thread; registrations are serialized by a lock.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Mutex.h"
#include "http/TNetAuthentication.h"

namespace http {

// An authentication class: its name and how to make an object of it.
struct TNetAuthenticationClass {
  std::string ClassName;
  std::function<std::unique_ptr<TNetAuthentication>()> Create;

  template <class TAuth>
  static TNetAuthenticationClass Of() {
    return {TAuth().ClassName(), [] { return std::make_unique<TAuth>(); }};
  }
};

// The registry entry object holding a scheme's class.
struct TAuthListObject {
  TNetAuthenticationClass Auth;
};

class TNetAuthSchemes {
 public:
  // Raises ENetAlreadyRegisteredAuthenticationMethod when the name is
  // already registered, naming the class registered for it.
  void Register(const std::string& name, TNetAuthenticationClass authClass) EXCLUDES(Lock);
  // The class of a scheme name, or none.
  const TNetAuthenticationClass* Find(const std::string& name) const EXCLUDES(Lock);
  std::vector<std::string> Names() const EXCLUDES(Lock);

 private:
  const TNetAuthenticationClass* FindLocked(const std::string& name) const REQUIRES(Lock);

  mutable base::Mutex Lock;
  // Entries are only ever added, so a class found stays where it is.
  std::vector<std::pair<std::string, std::unique_ptr<TAuthListObject>>> Entries GUARDED_BY(Lock);
};

TNetAuthSchemes& AuthSchemes();

void RegisterAuthScheme(const std::string& name, TNetAuthenticationClass authClass);

}  // namespace http
