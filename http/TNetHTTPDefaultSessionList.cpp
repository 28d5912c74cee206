/*
 * Keeps the server's sessions as owned pointers in one vector, with each access under the
 * re-entrant Guard. Dropping a session ends it first, then detaches it and frees it with its owner
 * link cut. ClearSessions and DropStaleSessions walk the vector from the back, so a removal does
 * not shift the entries still to visit. New sessions are built outside the lock and appended under
 * it.
 */
#include "http/TNetHTTPDefaultSessionList.h"

#include <algorithm>

#include "base/TextHelpers.h"
#include "http/RandomSessionId.h"

namespace http {

TNetHTTPDefaultSessionList::TNetHTTPDefaultSessionList() {
  Sessions.reserve(kInitialCapacity);
}

TNetHTTPDefaultSessionList::~TNetHTTPDefaultSessionList() {
  ClearSessions();
}

std::unique_ptr<TNetHTTPSession> TNetHTTPDefaultSessionList::DetachSession(
    TNetHTTPSession& Session) {
  base::RecursiveMutexLock lock(Guard);
  auto found = std::find_if(Sessions.begin(), Sessions.end(),
                            [&](const auto& held) { return held.get() == &Session; });
  if (found == Sessions.end()) {
    return nullptr;
  }
  // Moving out leaves a null entry that erase then removes, so no null session stays behind.
  std::unique_ptr<TNetHTTPSession> detached = std::move(*found);
  Sessions.erase(found);
  return detached;
}

void TNetHTTPDefaultSessionList::DropAt(std::size_t index) {
  TNetHTTPSession& session = *Sessions[index];
  // Ended before detaching, while the session is still in the list. DetachSession takes Guard
  // again, which the re-entrant lock allows.
  session.EndSession();
  std::unique_ptr<TNetHTTPSession> dropped = DetachSession(session);
  if (dropped) {
    // Without its owner the freed session neither ends a second time nor
    // looks for itself in the list.
    dropped->OwnerList = nullptr;
  }
}

void TNetHTTPDefaultSessionList::ClearSessions() {
  base::RecursiveMutexLock lock(Guard);
  for (std::size_t i = Sessions.size(); i-- > 0;) {
    if (i < Sessions.size()) {  // an end handler may have changed the list
      DropAt(i);
    }
  }
  // Swapping in a new vector gives back the grown storage and restores the reserved room of
  // kInitialCapacity.
  std::vector<std::unique_ptr<TNetHTTPSession>> fresh;
  fresh.reserve(kInitialCapacity);
  Sessions.swap(fresh);
}

void TNetHTTPDefaultSessionList::DropStaleSessions(bool PurgeAll) {
  base::RecursiveMutexLock lock(Guard);
  for (std::size_t i = Sessions.size(); i-- > 0;) {
    if (i < Sessions.size() && (PurgeAll || Sessions[i]->IsStale())) {
      DropAt(i);
    }
  }
}

TNetHTTPSession* TNetHTTPDefaultSessionList::NewUniqueSession(const std::string& RemoteIP) {
  std::string id = RandomSessionId();
  // Only a clash with an existing id for this address makes a new draw. FindSession also stamps a
  // clashing session as used.
  while (FindSession(id, RemoteIP) != nullptr) {
    id = RandomSessionId();
  }
  return NewSession(RemoteIP, id);
}

TNetHTTPSession* TNetHTTPDefaultSessionList::NewSession(const std::string& RemoteHost,
                                                        const std::string& SessionID) {
  // Made outside the lock: the start event runs in the constructor.
  return Append(std::make_unique<TNetHTTPSession>(this, SessionID, RemoteHost));
}

TNetHTTPSession* TNetHTTPDefaultSessionList::FindSession(const std::string& SessionID,
                                                         const std::string& RemoteIP) {
  base::RecursiveMutexLock lock(Guard);
  for (const auto& session : Sessions) {
    if (base::SameText(session->SessionID, SessionID) &&
        (RemoteIP.empty() || base::SameText(session->ClientAddress, RemoteIP))) {
      // A match is stamped with the current time as its last use.
      session->LastUsed = base::Now();
      return session.get();
    }
  }
  return nullptr;
}

TNetHTTPSession* TNetHTTPDefaultSessionList::AddSession(std::unique_ptr<TNetHTTPSession> Session) {
  if (!Session) {
    return nullptr;
  }
  base::RecursiveMutexLock lock(Guard);
  if (Session->OwnerList == nullptr) {
    Session->OwnerList = this;
  }
  // A LastUsed of 0 means never used; such a session is stamped now, while a time already set is
  // kept.
  if (Session->LastUsed == 0) {
    Session->LastUsed = base::Now();
  }
  return Append(std::move(Session));
}

TNetHTTPSession* TNetHTTPDefaultSessionList::Append(std::unique_ptr<TNetHTTPSession> session) {
  base::RecursiveMutexLock lock(Guard);
  Sessions.push_back(std::move(session));
  return Sessions.back().get();
}

int TNetHTTPDefaultSessionList::Count() {
  base::RecursiveMutexLock lock(Guard);
  return static_cast<int>(Sessions.size());
}

std::size_t TNetHTTPDefaultSessionList::Capacity() {
  base::RecursiveMutexLock lock(Guard);
  return Sessions.capacity();
}

}  // namespace http
