// The interface of a server's session list: find a session by id and
// client address, make new ones (with a fresh random id), take sessions in,
// detach them, clear the list and drop the sessions that have gone stale.
// TNetHTTPDefaultSessionList implements it.
//
// The list owns the sessions it holds: DetachSession hands one back to the
// caller. Pointers the list returns stay valid until the session is
// dropped, cleared or detached.
//
// Threading: every operation may be called from any thread (connection
// threads look up and start sessions, the cleaner thread purges); an
// implementation serializes them with its own lock. SessionTimeout and the
// events are set while no other thread uses the list (server activation).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace http {

class TNetHTTPSession;

using TOnSessionStartEvent = std::function<void(TNetHTTPSession& Sender)>;
using TOnSessionEndEvent = std::function<void(TNetHTTPSession& Sender)>;

class TNetHTTPCustomSessionList {
 public:
  TNetHTTPCustomSessionList() = default;
  TNetHTTPCustomSessionList(const TNetHTTPCustomSessionList&) = delete;
  TNetHTTPCustomSessionList& operator=(const TNetHTTPCustomSessionList&) = delete;
  virtual ~TNetHTTPCustomSessionList() = default;

  // Takes the session out of the list without freeing it: the caller gets
  // it (none when the list did not hold it).
  virtual std::unique_ptr<TNetHTTPSession> DetachSession(TNetHTTPSession& Session) = 0;
  // Ends and frees every session.
  virtual void ClearSessions() = 0;
  // Ends and frees every stale session, or every session with PurgeAll.
  virtual void DropStaleSessions(bool PurgeAll) = 0;
  // A new session for the address with an id no session of it has yet.
  virtual TNetHTTPSession* NewUniqueSession(const std::string& RemoteIP) = 0;
  // A new session for the address and id, owned by the list.
  virtual TNetHTTPSession* NewSession(const std::string& RemoteHost,
                                      const std::string& SessionID) = 0;
  // The first session with the id (any letter case) and, when RemoteIP is
  // not empty, that address; it counts as used now. None when none matches.
  virtual TNetHTTPSession* FindSession(const std::string& SessionID,
                                       const std::string& RemoteIP) = 0;
  // Takes a session made elsewhere into the list (no start event).
  virtual TNetHTTPSession* AddSession(std::unique_ptr<TNetHTTPSession> Session) = 0;

  // Milliseconds of disuse after which a session is stale.
  std::int32_t SessionTimeout = 0;
  TOnSessionEndEvent OnSessionEnd;
  TOnSessionStartEvent OnSessionStart;
};

}  // namespace http
