// The HTTP server as applications use it: TNetCustomHTTPServer with its
// request handler (OnCommandGet) and its body stream factory
// (OnCreatePostStream) open to assignment.
//
// Threading: as TNetCustomHTTPServer; both events run on connection
// threads, several at once. A class derived from this one calls Shutdown()
// at the start of its own destructor.
#pragma once

#include "http/TNetCustomHTTPServer.h"

namespace http {

class TNetHTTPServer : public TNetCustomHTTPServer {
 public:
  TNetHTTPServer() = default;
  // Stops serving while the object is still whole: a connection thread
  // calls virtual operations until it has ended.
  ~TNetHTTPServer() override { Shutdown(); }

  using TNetCustomHTTPServer::OnCommandGet;
  using TNetCustomHTTPServer::OnCreatePostStream;
};

}  // namespace http
