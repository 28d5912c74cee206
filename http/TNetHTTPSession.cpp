#include "http/TNetHTTPSession.h"

#include <cmath>

#include "http/TNetHTTPCustomSessionList.h"

namespace http {

namespace {

void NotifyStart(TNetHTTPSession& session) {
  if (session.OwnerList != nullptr && session.OwnerList->OnSessionStart) {
    session.OwnerList->OnSessionStart(session);
  }
}

}  // namespace

TNetHTTPSession::TNetHTTPSession(TNetHTTPCustomSessionList* AOwner) : OwnerList(AOwner) {
  NotifyStart(*this);
}

TNetHTTPSession::TNetHTTPSession(TNetHTTPCustomSessionList* AOwner, const std::string& SessionID,
                                 const std::string& RemoteIP)
    : LastUsed(base::Now()), OwnerList(AOwner), SessionID(SessionID), ClientAddress(RemoteIP) {
  NotifyStart(*this);
}

TNetHTTPSession::~TNetHTTPSession() {
  EndSession();
  if (OwnerList != nullptr) {
    // The list may still hold this session only when it is being freed by
    // someone else than the list; its entry must then not free it again.
    std::unique_ptr<TNetHTTPSession> entry = OwnerList->DetachSession(*this);
    static_cast<void>(entry.release());
  }
}

bool TNetHTTPSession::IsStale() {
  if (OwnerList == nullptr) {
    return false;
  }
  const auto idle =
      static_cast<std::int64_t>(std::trunc(std::abs(base::Now() - LastUsed) * base::MSecsPerDay));
  return idle > OwnerList->SessionTimeout;
}

void TNetHTTPSession::EndSession() {
  if (OwnerList != nullptr && OwnerList->OnSessionEnd) {
    OwnerList->OnSessionEnd(*this);
  }
}

}  // namespace http
