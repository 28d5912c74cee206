/*
 * Sets up an HTTP server before it starts. It switches off the non-HTTP replies, installs a pooled
 * thread manager, and sizes the listen queue and the connection cap. It also sets timeouts and a
 * body limit, and gives each POST a body stream that only counts bytes.
 */
#include "app/ServerSettings.h"

#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include "app/DescriptorLimit.h"
#include "base/TStream.h"
#include "http/TNetHTTPServer.h"
#include "net/TNetThreadMgrPool.h"

namespace app {

namespace {

// A body stream that counts what is written and keeps none of it: the
// uploader answers every request from its queue, never from a body.
class DiscardedBody : public base::TStream {
 public:
  // Reads yield nothing, and Seek ignores its arguments and reports the byte count, so the stream
  // always looks positioned at its end.
  std::size_t Read(void*, std::size_t) override { return 0; }
  std::size_t Write(const void*, std::size_t count) override {
    Length += static_cast<std::int64_t>(count);
    return count;
  }
  std::int64_t Seek(std::int64_t, base::SeekOrigin) override { return Length; }
  std::int64_t Size() override { return Length; }

 private:
  std::int64_t Length = 0;
};

}  // namespace

int ListenQueueLength() {
  int most = SOMAXCONN;
  std::ifstream setting("/proc/sys/net/core/somaxconn");
  // A missing, unreadable or non-positive setting leaves SOMAXCONN. A configured 8192 becomes 4096
  // after the cap below, while 128 stays 128.
  if (int configured = 0; setting >> configured && configured > 0) {
    most = configured;
  }
  return std::min(most, kMostListenQueue);
}

void ApplyServerSettings(http::TNetHTTPServer& server) {
  server.AutoStartSession = true;
  server.Greeting.SetNumericCode(0);
  server.MaxConnectionReply.SetNumericCode(0);
  server.ReplyUnknownCommand.SetNumericCode(0);
  server.ReplyExceptionCode = 0;

  server.AdoptThreadMgr(std::make_unique<net::TNetThreadMgrPool>());
  server.ListenQueue = ListenQueueLength();
  // The cap is derived from the process's file descriptor limit.
  server.MaxConnections = ConnectionCap(DescriptorLimit());
  server.RequestTimeout = kRequestTimeoutMs;
  server.SendTimeout = kSendTimeoutMs;
  server.RequestLimits.MaxBodySize = kMaxRequestBody;
  // Every POST body goes into a fresh DiscardedBody, replacing whatever stream the server offered.
  server.OnCreatePostStream = [](net::TNetPeerThread&, std::unique_ptr<base::TStream>& body) {
    body = std::make_unique<DiscardedBody>();
  };
}

}  // namespace app
