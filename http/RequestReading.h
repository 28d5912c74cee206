// Reading a request's header block and body from a connection, within the
// limits that keep one connection from making the server hold unbounded
// memory. A request beyond them raises ENetHTTPRequestTooLarge before the
// excess is stored; the server then closes the connection without an
// answer.
//
// Body rules: a Content-Length above 0 reads exactly that many bytes; a
// Content-Length of 0 or below reads nothing; a POST without a usable
// Content-Length reads until the client shuts down its sending side, and
// the connection stays open for the answer; anything else reads nothing.
// A GET or HEAD with a positive Content-Length has its body read too.
//
// Threading: called on the connection's thread; no shared state.
#pragma once

#include <cstdint>
#include <optional>

#include "base/TStream.h"
#include "http/TNetHTTPRequestInfo.h"
#include "net/TNetTCPConnection.h"

namespace http {

struct TNetRequestLimits {
  // Header lines after the request line.
  int MaxHeaderLines = 1000;
  // Bytes of those lines, each counted with its CR LF.
  std::int64_t MaxHeaderSize = 64 * 1024;
  // Bytes of one body, with or without a Content-Length.
  std::int64_t MaxBodySize = 64 * 1024 * 1024;
};

// Replaces HeaderLines by the lines up to the empty line (a line beginning
// with ".." loses its first dot) and parses them into the record's fields.
// A client that ends its input inside a header line raises
// ENetConnClosedGracefully: a block without its empty line is no request.
void ReadRequestHeaders(net::TNetTCPConnection& connection, TNetHTTPRequestInfo& request,
                        const TNetRequestLimits& limits);

// The number in the "Content-Length" header, however large; none when the
// header is missing or not a number.
std::optional<std::int64_t> DeclaredContentLength(const TNetHTTPRequestInfo& request);

// Reads the body by the rules above into the stream.
void ReceiveRequestBody(net::TNetTCPConnection& connection, const TNetHTTPRequestInfo& request,
                        base::TStream& body, const TNetRequestLimits& limits);

// Every byte until the client shuts down its sending side, at most
// maxBytes. Unlike the connection's own reads, it leaves the socket open
// so that the answer can still be sent.
void ReceiveUntilPeerCloses(net::TNetTCPConnection& connection, base::TStream& body,
                            std::int64_t maxBytes);

}  // namespace http
