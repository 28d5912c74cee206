// One server-side session: a record the server keeps for a client between
// requests, found again through the id the client returns in the
// "NETHTTPSESSIONID" cookie, and dropped after a period of disuse.
//
// A session normally lives in a session list, which owns it; OwnerList
// names that list. Making a session with an owner list fires the list's
// OnSessionStart; destroying one fires OnSessionEnd (when it still has an
// owner list) and takes it out of the list.
//
// Threading: LastUsed is written and read under the owner list's lock (by
// lookups and purges). SessionValues is the application's; SessionLock is
// there for handlers that share it between concurrent requests (the server
// never takes it). The other fields are set at creation.
#pragma once

#include <mutex>
#include <string>

#include "base/DateTime.h"
#include "base/TStringList.h"

namespace http {

class TNetHTTPCustomSessionList;

class TNetHTTPSession {
 public:
  // A session without an id; LastUsed stays 0.
  explicit TNetHTTPSession(TNetHTTPCustomSessionList* AOwner);
  // A session for the id and client address, last used now.
  TNetHTTPSession(TNetHTTPCustomSessionList* AOwner, const std::string& SessionID,
                  const std::string& RemoteIP);
  TNetHTTPSession(const TNetHTTPSession&) = delete;
  TNetHTTPSession& operator=(const TNetHTTPSession&) = delete;
  virtual ~TNetHTTPSession();

  // Unused for longer than the owner list's SessionTimeout (whole ms); a
  // session without an owner list is never stale.
  virtual bool IsStale();
  // Fires the owner list's OnSessionEnd with this session.
  virtual void EndSession();

  // "name=value" pairs for the application.
  base::TStringList SessionValues;
  base::TDateTime LastUsed = 0;
  std::recursive_mutex SessionLock;
  // The list that holds the session; not owned; none once detached for good.
  TNetHTTPCustomSessionList* OwnerList;
  std::string SessionID;
  std::string ClientAddress;
};

}  // namespace http
