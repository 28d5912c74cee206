/*
 * Keeps scheme names with their authentication class, in the order registered, under one mutex.
 * Register, Find and Names each take the lock themselves, while FindLocked expects it already
 * held, so that Register can check for a duplicate and add in a single locked step. AuthSchemes
 * builds the one registry on its first call and registers "Basic" there exactly once.
 */
#include "http/AuthSchemes.h"

#include <mutex>

#include "base/TextHelpers.h"
#include "http/HttpErrors.h"
#include "http/TNetBasicAuthentication.h"

namespace http {

void TNetAuthSchemes::Register(const std::string& name, TNetAuthenticationClass authClass) {
  base::MutexLock hold(Lock);
  // The duplicate check runs under the same lock as the insert, so two threads registering one
  // name cannot both succeed; the error names the class already registered, not the new one.
  if (const TNetAuthenticationClass* existing = FindLocked(name)) {
    throw ENetAlreadyRegisteredAuthenticationMethod(existing->ClassName);
  }
  Entries.emplace_back(name,
                       std::make_unique<TAuthListObject>(TAuthListObject{std::move(authClass)}));
}

const TNetAuthenticationClass* TNetAuthSchemes::Find(const std::string& name) const {
  base::MutexLock hold(Lock);
  return FindLocked(name);
}

const TNetAuthenticationClass* TNetAuthSchemes::FindLocked(const std::string& name) const {
  for (const auto& [entryName, entry] : Entries) {
    // Letter case is ignored, so "basic" finds "Basic".
    if (base::SameText(entryName, name)) {
      return &entry->Auth;
    }
  }
  return nullptr;
}

std::vector<std::string> TNetAuthSchemes::Names() const {
  base::MutexLock hold(Lock);
  std::vector<std::string> names;
  for (const auto& entry : Entries) {
    names.push_back(entry.first);
  }
  return names;
}

TNetAuthSchemes& AuthSchemes() {
  static TNetAuthSchemes schemes;
  static std::once_flag registered;
  // Even when several threads make the first call at once, "Basic" is added once; a later
  // RegisterAuthScheme("Basic", ...) raises.
  std::call_once(registered, [] {
    schemes.Register("Basic", TNetAuthenticationClass::Of<TNetBasicAuthentication>());
  });
  return schemes;
}

void RegisterAuthScheme(const std::string& name, TNetAuthenticationClass authClass) {
  AuthSchemes().Register(name, std::move(authClass));
}

}  // namespace http
