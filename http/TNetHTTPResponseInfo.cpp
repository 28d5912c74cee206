/*
 * Builds an HTTP response and writes it to the client connection. SendHead derives Content-Length
 * and builds the header lines, then queues the status line, the headers, the cookie lines and
 * optionally BodyText so they leave together. SendBody sends the head when it is still due, then
 * one kind of body; a stream body with OnBodySent set goes through SendStreamBody, which reports
 * progress. The body stream is held either as an owned pointer or a borrowed one, as
 * FOwnsBodyStream records.
 */
#include "http/TNetHTTPResponseInfo.h"

#include <map>

#include "base/TextHelpers.h"
#include "http/HttpDates.h"
#include "http/HttpErrors.h"

namespace http {

namespace {

// Built once on first use. A code absent from the map gets the fallback phrase in ReasonPhraseFor.
const std::map<std::int32_t, const char*>& ReasonPhrases() {
  static const std::map<std::int32_t, const char*> phrases = {
      {100, "Continue"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {301, "Moved Permanently"},
      {302, "Moved Temporarily"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method not allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Request Entity To Long"},
      {414, "Request-URI Too Long. 256 Chars max"},
      {415, "Unsupported Media Type"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway timeout"},
      {505, "HTTP version not supported"},
  };
  return phrases;
}

std::string HtmlPage(std::int32_t code, const std::string& phrase) {
  return "<HTML><BODY><B>" + std::to_string(code) + " " + phrase + "</B></BODY></HTML>";
}

}  // namespace

TNetHTTPResponseInfo::TNetHTTPResponseInfo(net::TNetTCPConnection* connection)
    : ClientConnection(connection), ResponseCookies(this) {
  SetContentLength(-1);
  HeaderLines.FoldOnWrite = false;
  ContentType = "text/html";
  Server = "NetLibrary/1.0";
  SetResponseCode(200);
}

TNetHTTPResponseInfo::~TNetHTTPResponseInfo() {
  ResponseCookies.Clear();
  ReleaseBodyStream();
}

std::string TNetHTTPResponseInfo::ReasonPhraseFor(std::int32_t code) {
  const auto found = ReasonPhrases().find(code);
  return found == ReasonPhrases().end() ? "Unknown Response Code" : found->second;
}

void TNetHTTPResponseInfo::SetResponseCode(std::int32_t code) {
  FResponseCode = code;
  ReasonPhrase = ReasonPhraseFor(code);
  // A 404 always closes. Other codes leave the close flag as it was, so setting 200 afterwards
  // does not reopen the connection.
  if (code == 404) {
    SetCloseAfterResponse(true);
  }
}

void TNetHTTPResponseInfo::SetCloseAfterResponse(bool close) {
  Connection = close ? "close" : "keep-alive";
  FCloseAfterResponse = close;
}

base::TStream* TNetHTTPResponseInfo::BodyStream() const {
  // ReleaseBodyStream clears both members but not the flag, so a record without a stream still
  // reports its last ownership kind.
  return FOwnsBodyStream ? FOwnedBodyStream.get() : FBorrowedBodyStream;
}

void TNetHTTPResponseInfo::SetBodyStream(std::unique_ptr<base::TStream> stream) {
  ReleaseBodyStream();
  FOwnedBodyStream = std::move(stream);
  FOwnsBodyStream = true;
}

void TNetHTTPResponseInfo::SetBodyStream(base::TStream* stream) {
  ReleaseBodyStream();
  FBorrowedBodyStream = stream;
  FOwnsBodyStream = false;
}

void TNetHTTPResponseInfo::ReleaseBodyStream() {
  FOwnedBodyStream.reset();
  FBorrowedBodyStream = nullptr;
}

void TNetHTTPResponseInfo::SendHeader() {
  SendHead(false);
}

// With withText a BodyText goes out in the same send as the head (one
// segment for a short answer instead of two); returns whether it did.
bool TNetHTTPResponseInfo::SendHead(bool withText) {
  if (FHeaderSent) {
    throw ENetHTTPHeaderAlreadyWritten();
  }
  // Marked sent before any write, so a head whose send failed is not written a second time.
  FHeaderSent = true;
  // The challenge replaces any BodyText with the 401 page before the length is derived. When no
  // length was set, Content-Length counts the page.
  if (!BasicRealm.empty()) {
    SetResponseCode(401);
    BodyText = HtmlPage(401, "Unauthorized");
  }
  DeriveContentLength();
  BuildHeaders();
  const bool textToo = withText && !BodyText.empty();
  // The head, and the text when textToo is set, are queued and leave in one send at EndWriteQueue.
  ClientConnection->BeginWriteQueue(-1);
  try {
    WriteHead();
    if (textToo) {
      ClientConnection->WriteText(BodyText);
    }
  } catch (...) {
    try {
      ClientConnection->EndWriteQueue();
    } catch (...) {
      // The first failure is the one the caller hears of.
    }
    throw;
  }
  ClientConnection->EndWriteQueue();
  return textToo;
}

// A length the handler set is sent as it stands; otherwise the body's own,
// however large.
void TNetHTTPResponseInfo::DeriveContentLength() {
  if (ContentLength() != -1) {
    return;
  }
  if (!BodyText.empty()) {
    // Example: a BodyText of "hello" gives Content-Length 5. A stream of negative size leaves the
    // length at -1, so no length line is built.
    SetContentLength(static_cast<std::int64_t>(BodyText.size()));
  } else if (base::TStream* stream = BodyStream()) {
    if (const std::int64_t size = stream->Size(); size >= 0) {
      SetContentLength(size);
    }
  }
}

void TNetHTTPResponseInfo::WriteHead() {
  net::TNetTCPConnection& connection = *ClientConnection;
  connection.WriteLine(
      base::SingleLine("HTTP/1.1 " + std::to_string(FResponseCode) + " " + ReasonPhrase));
  for (const std::string& line : HeaderLines.Strings()) {
    connection.WriteLine(base::SingleLine(line));
  }
  for (int i = 0; i < ResponseCookies.Count(); ++i) {
    connection.WriteLine(
        base::SingleLine("Set-Cookie: " + ResponseCookies.CookieAt(i).ServerCookieText()));
  }
  connection.WriteLine("");
}

void TNetHTTPResponseInfo::SendBody() {
  // A Basic challenge still to be sent replaces any body with its page.
  const bool challenge = !FHeaderSent && !BasicRealm.empty();
  // With a challenge due the stream is left aside: SendHead puts the 401 page into BodyText and
  // sends it with the head.
  base::TStream* stream = BodyText.empty() && !challenge ? BodyStream() : nullptr;
  if (stream != nullptr && OnBodySent) {
    SendStreamBody(*stream);
    ReleaseBodyStream();
    return;
  }
  // When the head has already gone, SendHead is not called and textSent stays false, so the text
  // goes out on its own.
  const bool textSent = !FHeaderSent && SendHead(true);
  if (textSent) {
    // went out with the head
  } else if (!BodyText.empty()) {
    ClientConnection->WriteText(BodyText);
  } else if (base::TStream* stream = BodyStream()) {
    ClientConnection->SendStream(*stream, true, false, 0);
  } else {
    // With neither text nor stream, the fallback page shows the code and phrase, for example
    // "<HTML><BODY><B>200 OK</B></BODY></HTML>".
    ClientConnection->WriteLine(HtmlPage(FResponseCode, ReasonPhrase));
  }
  // Both bodies are emptied, so a later SendBody sends only the fallback page.
  BodyText.clear();
  ReleaseBodyStream();
}

// The stream body (from its start) and its head, when not sent yet, with
// OnBodySent told how far the body got.
void TNetHTTPResponseInfo::SendStreamBody(base::TStream& stream) {
  std::int64_t total = 0;
  std::int64_t before = -1;  // the connection's count once the head is out
  try {
    // Size is read before the head goes out, so total holds the size at the start even when the
    // head fails.
    total = stream.Size();
    if (!FHeaderSent) {
      SendHead(false);
    }
    before = ClientConnection->BytesSent();
    ClientConnection->SendStream(stream, true, false, 0);
  } catch (...) {
    // Example: if BytesSent is 500 once the head is out and 1500 when the send fails, sent is
    // 1000. A failure before or during the head gives 0.
    const std::int64_t sent = before < 0 ? 0 : ClientConnection->BytesSent() - before;
    OnBodySent(sent, total, std::current_exception());
    throw;
  }
  OnBodySent(total, total, nullptr);
}

void TNetHTTPResponseInfo::BuildHeaders() {
  BuildEntityHeaders();
  if (!Server.empty()) {
    HeaderLines.SetHeaderValue("Server", Server);
  }
  if (!ContentType.empty()) {
    HeaderLines.SetHeaderValue("Content-Type", ContentType);
  }
  if (!Location.empty()) {
    HeaderLines.SetHeaderValue("Location", Location);
  }
  if (ContentLength() >= 0) {
    HeaderLines.SetHeaderValue("Content-Length", std::to_string(ContentLength()));
  }
  // Last-Modified is written only here; the entity part does not build it.
  if (LastModified > 0) {
    HeaderLines.SetHeaderValue("Last-Modified", FormatHttpDate(LastModified, false));
  }
  if (!BasicRealm.empty()) {
    HeaderLines.SetHeaderValue("WWW-Authenticate", "Basic realm=\"" + BasicRealm + "\"");
  }
}

}  // namespace http
