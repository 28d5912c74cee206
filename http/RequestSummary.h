// What became of one request the server answered: who asked, what, and what
// went back, for a window or a log that shows each request. The server
// hands one to OnRequestDone once the answer has been written, or once
// writing it failed.
//
// Threading: a value type, made on the request's connection thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace http {

struct TNetHTTPRequestSummary {
  std::string RemoteAddress;
  std::string Method;
  std::string Path;       // decoded, without the query
  std::string UserAgent;  // empty when the client sent none
  std::int32_t ResponseCode = 0;
  // Bytes of the answer (head and body) the connection took.
  std::int64_t BytesSent = 0;
  // From the request line read to the answer written (or broken off).
  std::chrono::steady_clock::duration Duration{};
  // Why the answer broke off; empty when it went out in full.
  std::string Failure;
};

}  // namespace http
