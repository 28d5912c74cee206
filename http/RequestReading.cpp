#include "http/RequestReading.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "base/TextHelpers.h"
#include "http/HttpErrors.h"
#include "net/NetErrors.h"
#include "net/TNetStack.h"

namespace http {

namespace {

// Adds received bytes to the body, refusing those beyond the limit.
class BodySink {
 public:
  BodySink(base::TStream& body, std::int64_t maxBytes) : Body(body), MaxBytes(maxBytes) {}
  void Keep(const char* bytes, std::size_t count) {
    Total += static_cast<std::int64_t>(count);
    if (Total > MaxBytes) {
      throw ENetHTTPRequestTooLarge(kRequestBodyTooLarge);
    }
    Body.WriteBuffer(bytes, count);
  }

 private:
  base::TStream& Body;
  std::int64_t MaxBytes;
  std::int64_t Total = 0;
};

// Received bytes pass the connection's intercept and ASCII filter, as they
// would on the connection's own reads.
void FilterReceived(net::TNetTCPConnection& connection, std::string& bytes) {
  if (connection.Intercept != nullptr) {
    base::TMemoryStream chunk(bytes);
    connection.Intercept->Receive(chunk);
    bytes = chunk.Memory();
  }
  if (connection.ASCIIFilter) {
    for (char& c : bytes) {
      c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
    }
  }
}

// One wait and receive on the connection's channel: the bytes, or none at
// the end of the client's data.
bool ReceiveChunk(net::TNetTCPConnection& connection, net::TNetIOHandler& handler,
                  std::string& bytes) {
  const int timeout = connection.ReadTimeout == 0 ? net::kWaitForever : connection.ReadTimeout;
  if (!handler.WaitReadable(timeout)) {
    throw net::ENetReadTimeout(net::kReadTimeout);
  }
  bytes.resize(static_cast<std::size_t>(std::max(1, connection.RecvBufferSize)));
  const int got = handler.ReceiveBytes(bytes.data(), static_cast<int>(bytes.size()));
  if (got < 0) {
    net::SharedStack().RaiseForError(net::SharedStack().LastSocketError());
  }
  bytes.resize(static_cast<std::size_t>(got));
  return got > 0;
}

}  // namespace

void ReadRequestHeaders(net::TNetTCPConnection& connection, TNetHTTPRequestInfo& request,
                        const TNetRequestLimits& limits) {
  request.HeaderLines.Clear();
  std::int64_t bytes = 0;
  auto keep = [&](const std::string& line) {
    bytes += static_cast<std::int64_t>(line.size()) + 2;
    if (request.HeaderLines.Count() >= limits.MaxHeaderLines || bytes > limits.MaxHeaderSize) {
      throw ENetHTTPRequestTooLarge(kRequestHeaderTooLarge);
    }
    request.HeaderLines.Add(line);
  };
  connection.ReadLinesUntil(std::function<void(const std::string&)>(keep), "", true);
  // The client ended its input inside a header line: the reader gives that
  // line up as empty, but the block never ended, so there is no request to
  // hand on (an archive request would take a suite that can never be sent).
  if (connection.LineEndedEmpty) {
    throw net::ENetConnClosedGracefully(net::kConnectionClosedGracefully);
  }
  request.ParseHeaders();
}

std::optional<std::int64_t> DeclaredContentLength(const TNetHTTPRequestInfo& request) {
  const std::string text = base::Trim(request.HeaderLines.HeaderValue("Content-Length"));
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    ++i;
  }
  if (i == text.size()) {
    return std::nullopt;
  }
  constexpr std::int64_t kCap = std::int64_t{1} << 60;  // far beyond any limit
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
      return std::nullopt;
    }
    value = value >= kCap / 10 ? kCap : std::min(kCap, value * 10 + (text[i] - '0'));
  }
  return negative ? -value : value;
}

void ReceiveRequestBody(net::TNetTCPConnection& connection, const TNetHTTPRequestInfo& request,
                        base::TStream& body, const TNetRequestLimits& limits) {
  const std::optional<std::int64_t> declared = DeclaredContentLength(request);
  if (declared) {
    if (*declared > limits.MaxBodySize) {
      throw ENetHTTPRequestTooLarge(kRequestBodyTooLarge);
    }
    if (*declared > 0) {
      connection.ReceiveStream(&body, *declared, false);
    }
  } else if (request.RequestMethod == "POST") {
    ReceiveUntilPeerCloses(connection, body, limits.MaxBodySize);
  }
}

void ReceiveUntilPeerCloses(net::TNetTCPConnection& connection, base::TStream& body,
                            std::int64_t maxBytes) {
  BodySink sink(body, maxBytes);
  if (const std::size_t queued = connection.InputQueue.Length(); queued > 0) {
    sink.Keep(connection.InputQueue.Memory(), queued);
    connection.InputQueue.Consume(queued);
  }
  net::TNetIOHandler* handler = connection.IOHandler();
  if (connection.ClosedByPeer() || handler == nullptr || !handler->IsOpen()) {
    return;
  }
  std::string bytes;
  while (ReceiveChunk(connection, *handler, bytes)) {
    FilterReceived(connection, bytes);
    sink.Keep(bytes.data(), bytes.size());
  }
  // The end came from this side (the server closing the connection while it
  // stops), not from the client: the body is not complete.
  if (connection.ClosedByPeer()) {
    throw net::ENetClosedSocket(net::kDisconnected);
  }
}

}  // namespace http
