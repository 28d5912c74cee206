// The settings the uploader gives its HTTP server: sessions start by
// themselves, and the TCP-level greeting, "too many connections" and
// unknown-command replies are switched off (code 0), as is the exception
// reply code, so a handset only ever sees HTTP answers.
//
// Connection threads are reused (TNetThreadMgrPool): a finished one waits
// for the next connection instead of ending. Connections waiting to be
// accepted queue up to the system's maximum (ListenQueueLength), so a burst
// of connects is taken in rather than dropped and retried a second later.
//
// Limits that no handset or emulator comes near, so that clients on the
// network cannot exhaust the program (see the constants below): a request
// must arrive within a minute of the server waiting for it; a send may wait
// two minutes for the client to take a byte; at most ConnectionCap
// connections are served at once (new ones beyond it are closed at once);
// a request body, which the uploader never uses, is read past and not kept,
// and one above 1 MiB closes the connection.
//
// Threading: call before the server is activated, on the thread that owns it.
#pragma once

#include <cstdint>

namespace http {
class TNetHTTPServer;
}

namespace app {

inline constexpr int kRequestTimeoutMs = 60 * 1000;
inline constexpr int kSendTimeoutMs = 120 * 1000;
inline constexpr std::int64_t kMaxRequestBody = 1024 * 1024;
inline constexpr int kMostListenQueue = 4096;

// The system's largest listen queue (net.core.somaxconn), at most
// kMostListenQueue.
int ListenQueueLength();

void ApplyServerSettings(http::TNetHTTPServer& server);

}  // namespace app
