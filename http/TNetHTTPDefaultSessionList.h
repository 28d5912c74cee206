// The server's session list: the sessions in a vector guarded by one
// re-entrant lock, with room for 128 reserved at creation and after every
// clear. New ids come from RandomSessionId.
//
// A session taken in by AddSession gets this list as its owner when it has
// none (so it expires and ends like the others), and counts as used now
// when it has never been used.
//
// Threading: every operation takes Guard. The start event of a new session
// runs on the calling thread outside the lock; the end events of
// ClearSessions and DropStaleSessions run under it, on the calling thread
// (the lock is re-entrant, so an end handler may use the list).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Mutex.h"
#include "http/TNetHTTPCustomSessionList.h"
#include "http/TNetHTTPSession.h"

namespace http {

class TNetHTTPDefaultSessionList : public TNetHTTPCustomSessionList {
 public:
  static constexpr std::size_t kInitialCapacity = 128;

  TNetHTTPDefaultSessionList();
  // Clears the sessions (their end events fire).
  ~TNetHTTPDefaultSessionList() override;

  std::unique_ptr<TNetHTTPSession> DetachSession(TNetHTTPSession& Session) override;
  void ClearSessions() override;
  void DropStaleSessions(bool PurgeAll) override;
  TNetHTTPSession* NewUniqueSession(const std::string& RemoteIP) override;
  TNetHTTPSession* NewSession(const std::string& RemoteHost, const std::string& SessionID) override;
  TNetHTTPSession* FindSession(const std::string& SessionID, const std::string& RemoteIP) override;
  TNetHTTPSession* AddSession(std::unique_ptr<TNetHTTPSession> Session) override;

  int Count();
  // Room reserved for sessions (for tests of the capacity rule).
  std::size_t Capacity();

 private:
  TNetHTTPSession* Append(std::unique_ptr<TNetHTTPSession> session);
  // Ends the session at the position, detaches and frees it.
  void DropAt(std::size_t index) REQUIRES(Guard);

  base::RecursiveMutex Guard;
  std::vector<std::unique_ptr<TNetHTTPSession>> Sessions GUARDED_BY(Guard);
};

}  // namespace http
