// The HTTP server as applications use it: TNetCustomHTTPServer with its
// request handler (OnCommandGet) and its body stream factory
// (OnCreatePostStream) open to assignment.
//
// Threading: as TNetCustomHTTPServer; both events run on connection
// threads, several at once.
#pragma once

#include "http/TNetCustomHTTPServer.h"

namespace http {

class TNetHTTPServer : public TNetCustomHTTPServer {
 public:
  using TNetCustomHTTPServer::OnCommandGet;
  using TNetCustomHTTPServer::OnCreatePostStream;
};

}  // namespace http
