// The uploader's server without a window: the core (upload queue and
// activity log) over a view its owner supplies, the download request handler,
// and the HTTP server with the window's settings, listening on a chosen
// address and port. Benchmarks, fuzzing, load tests and the window-less
// program use it, so what they serve is what the window serves.
//
// The queue exists (empty) from construction; Start binds and begins
// accepting; Stop ends serving for good: it closes every open connection
// and waits for its thread, as closing the window does. A host serves once:
// make a new one to serve again.
//
// Threading: construct, Start, Stop and destroy on one thread, the owner's.
// That thread (or another that the view picks) must run the dispatcher's
// Drain when the view asks, as the window's event loop does. Core() may be
// used from any thread, as the window uses it; Downloads() as the handler
// allows; Server() only by the owner,
// before Start (to set further events) or to inspect connection threads.
#pragma once

#include <memory>
#include <string>

#include "app/DownloadHandler.h"
#include "app/Uploader.h"

namespace http {
class TNetHTTPServer;
}

namespace app {

class UploaderHost {
 public:
  // view must outlive the host.
  explicit UploaderHost(UploaderView& view);
  // Stops serving first, while the core and handler are still whole.
  ~UploaderHost();
  UploaderHost(const UploaderHost&) = delete;
  UploaderHost& operator=(const UploaderHost&) = delete;

  // Listens on address (empty: every local IPv4 address) and port (0: one
  // the system picks) and serves. Raises the socket error when it cannot
  // listen ("Could not bind socket. ..."); the host then serves nothing.
  void Start(const std::string& address, int port);
  // Closes every connection, waits for the connection threads and releases
  // the port. Does nothing when not serving; never raises.
  void Stop();

  bool Serving() const;
  // The port listened on since Start (the system's pick for port 0); 0
  // before Start.
  int Port() const { return BoundPort; }

  Uploader& Core() { return TheCore; }
  // The download handler, for its settings (the empty-queue answer, the
  // descriptor event; set those before Start) and its idle test.
  DownloadHandler& Downloads() { return Handler; }
  // The HTTP server, until Stop.
  http::TNetHTTPServer& Server() { return *HttpServer; }

 private:
  Uploader TheCore;
  DownloadHandler Handler{TheCore};
  int BoundPort = 0;
  // Last: it goes first, while everything its connection threads use is whole.
  std::unique_ptr<http::TNetHTTPServer> HttpServer;
};

}  // namespace app
