// The response to one HTTP request. The application's handler fills it
// (ResponseCode, ContentType, BodyText or BodyStream, ...); the server's
// connection cycle then writes it to the client connection: SendHeader
// writes the status line, the header lines and one "Set-Cookie" line per
// cookie in a single send, SendBody the text, the stream or a small HTML
// fallback page.
//
// The record owns ResponseCookies. A body stream handed over as a
// unique_ptr is owned (OwnsBodyStream true) and freed as soon as it has been
// sent or the record goes; a stream given by pointer stays its owner's
// (OwnsBodyStream false) and is only forgotten.
//
// OnBodySent, when set, hears how a stream body went: once it has gone in
// full, or once its sending (the head's included) failed, with the bytes of
// the body the connection took by then. It is not called for text bodies,
// nor when the stream is never sent.
//
// Line breaks inside header values are written as blanks, so no value can
// add lines of its own to the response head.
//
// Threading: a record belongs to the connection thread of its request.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "base/TStream.h"
#include "http/TNetCookies.h"
#include "http/TNetResponseHeaderInfo.h"
#include "net/TNetTCPConnection.h"

namespace http {

class TNetHTTPSession;

class TNetHTTPResponseInfo : public TNetResponseHeaderInfo {
 public:
  // sent of total bytes of the stream body went out; failure is the error
  // that ended the send, none when every byte went. Called on the
  // connection thread before the error travels on; it must not raise.
  using TBodySentEvent =
      std::function<void(std::int64_t sent, std::int64_t total, std::exception_ptr failure)>;

  // Code 200 "OK", content type "text/html", server "NetLibrary/1.0", no
  // length; header lines are never folded.
  explicit TNetHTTPResponseInfo(net::TNetTCPConnection* connection);
  ~TNetHTTPResponseInfo() override;

  // The reason phrase of a status code; "Unknown Response Code" for codes
  // without one.
  static std::string ReasonPhraseFor(std::int32_t code);

  std::int32_t ResponseCode() const { return FResponseCode; }
  // Stores the code and its reason phrase; 404 also closes the connection
  // after the response.
  void SetResponseCode(std::int32_t code);
  bool CloseAfterResponse() const { return FCloseAfterResponse; }
  // Also sets Connection to "close" or "keep-alive".
  void SetCloseAfterResponse(bool close);
  bool HeaderSent() const { return FHeaderSent; }

  base::TStream* BodyStream() const;
  bool OwnsBodyStream() const { return FOwnsBodyStream; }
  // Hands a stream over: the record frees it (a stream held before is
  // released first).
  void SetBodyStream(std::unique_ptr<base::TStream> stream);
  // Refers to a stream its caller keeps and frees (a stream held before is
  // released first).
  void SetBodyStream(base::TStream* stream);
  // Frees an owned stream; in every case the record holds no stream after.
  void ReleaseBodyStream();

  // Writes status line, headers, cookie lines and the empty line in one
  // send. Raises ENetHTTPHeaderAlreadyWritten the second time.
  void SendHeader();
  // Sends the header if that has not happened, then BodyText, else the
  // stream from its start, else the fallback page; then empties both. A
  // BodyText that follows a header not sent before shares its send.
  void SendBody();
  // Entity lines, then "Server", "Content-Type", "Location",
  // "Content-Length", "Last-Modified" and the Basic challenge when given.
  void BuildHeaders() override;

  // A non-empty realm turns the response into a Basic challenge (401).
  std::string BasicRealm;
  // Where the response is written; not owned.
  net::TNetTCPConnection* ClientConnection;
  TNetServerCookies ResponseCookies;
  // Sent byte for byte; wins over BodyStream.
  std::string BodyText;
  std::string ReasonPhrase;
  // Not owned; none while sessions are off.
  TNetHTTPSession* CurrentSession = nullptr;
  TBodySentEvent OnBodySent;

 private:
  void DeriveContentLength();
  bool SendHead(bool withText);
  void WriteHead();
  void SendStreamBody(base::TStream& stream);

  std::int32_t FResponseCode = 200;
  bool FCloseAfterResponse = false;
  bool FHeaderSent = false;
  bool FOwnsBodyStream = true;
  base::TStream* FBorrowedBodyStream = nullptr;
  std::unique_ptr<base::TStream> FOwnedBodyStream;
};

}  // namespace http
