// The connection cycle of the HTTP server: read a request, decode it, call
// the handler, write the response, and go on while the response keeps the
// connection open.

#include <chrono>

#include "base/TextHelpers.h"
#include "http/HttpErrors.h"
#include "http/RequestDecoding.h"
#include "http/TNetCustomHTTPServer.h"
#include "net/NetErrors.h"
#include "net/SocketErrors.h"

namespace http {

namespace {

bool IsHandledMethod(const std::string& method) {
  return method == "GET" || method == "POST" || method == "HEAD";
}

std::string RemoteAddressOf(net::TNetTCPServerConnection& connection) {
  net::TNetIOHandlerSocket* handler = connection.SocketHandler();
  return handler != nullptr && handler->Binding() != nullptr ? handler->Binding()->RemoteIP
                                                             : std::string();
}

// After a failure the connection is closed; a second failure while closing
// must not hide the first.
void CloseAfterFailure(net::TNetTCPServerConnection& connection) {
  try {
    connection.CloseConnection();
  } catch (...) {
    // The failure that ended the cycle is the one reported.
  }
}

}  // namespace

bool TNetCustomHTTPServer::ExecutePeer(net::TNetPeerThread& thread) {
  net::TNetTCPServerConnection& connection = *thread.PeerConnection();
  connection.WriteTimeout = SendTimeout;
  try {
    bool closeFlag = !KeepAlive;
    do {
      closeFlag = ServeRequest(thread, connection, closeFlag);
    } while (!closeFlag);
  } catch (const net::ENetSocketError& error) {
    CloseAfterFailure(connection);
    if (error.ErrorNumber == net::kErrConnectionReset) {
      return true;  // the client went away: nothing to report
    }
    throw;
  } catch (const net::ENetClosedSocket&) {
    CloseAfterFailure(connection);
    return true;
  } catch (const net::ENetReadTimeout&) {
    CloseAfterFailure(connection);
    return true;  // the request took too long to arrive: the client is let go
  } catch (const net::ENetWriteTimeout&) {
    CloseAfterFailure(connection);
    return true;  // the client took nothing for too long
  } catch (...) {
    CloseAfterFailure(connection);
    throw;
  }
  connection.CloseConnection();
  return true;
}

bool TNetCustomHTTPServer::ServeRequest(net::TNetPeerThread& thread,
                                        net::TNetTCPServerConnection& connection, bool closeFlag) {
  if (RequestTimeout > 0) {
    connection.SetReadDeadline(std::chrono::steady_clock::now() +
                               std::chrono::milliseconds(RequestTimeout));
  }
  const std::string line = connection.ReadLine();
  const auto started = std::chrono::steady_clock::now();
  const TNetRequestLine parts = SplitRequestLine(line);
  if (!IsHandledMethod(parts.Method) || !OnCommandGet) {
    // Neither headers nor body of such a request are read.
    connection.ClearReadDeadline();
    DispatchOther(thread, parts.Method, parts.Target, parts.Version);
    return closeFlag;
  }
  TNetHTTPRequestInfo request;
  request.RequestLine = line;
  request.RemoteAddress = RemoteAddressOf(connection);
  request.RequestMethod = parts.Method;
  ReadRequestHeaders(connection, request, RequestLimits);
  ReadBody(thread, connection, request);
  connection.ClearReadDeadline();
  DecodeRequestTarget(request, parts.Target, parts.Version, ParseParams);

  TNetHTTPResponseInfo response(&connection);
  const std::int64_t sentBefore = connection.BytesSent();
  bool continueProcessing = true;
  PrepareResponse(thread, request, response, continueProcessing);
  if (continueProcessing) {
    CallHandler(thread, request, response);
  }
  try {
    SendResponse(response);
  } catch (const std::exception& error) {
    ReportDone(request, response, connection.BytesSent() - sentBefore, started, error.what());
    throw;
  }
  ReportDone(request, response, connection.BytesSent() - sentBefore, started, "");
  return response.CloseAfterResponse();
}

void TNetCustomHTTPServer::ReportDone(const TNetHTTPRequestInfo& request,
                                      const TNetHTTPResponseInfo& response, std::int64_t bytesSent,
                                      std::chrono::steady_clock::time_point started,
                                      const char* failure) noexcept {
  if (!OnRequestDone) {
    return;
  }
  try {
    TNetHTTPRequestSummary summary;
    summary.RemoteAddress = request.RemoteAddress;
    summary.Method = request.RequestMethod;
    summary.Path = request.RequestPath;
    summary.UserAgent = request.UserAgent;
    summary.ResponseCode = response.ResponseCode();
    summary.BytesSent = bytesSent;
    summary.Duration = std::chrono::steady_clock::now() - started;
    summary.Failure = base::OneLine(failure);
    OnRequestDone(summary);
  } catch (...) {
    // A report that fails changes nothing of the answer.
  }
}

// The body goes into the stream MakePostStream supplies, which stays with
// the request; without one, into a text stream that only lends its text.
void TNetCustomHTTPServer::ReadBody(net::TNetPeerThread& thread,
                                    net::TNetTCPServerConnection& connection,
                                    TNetHTTPRequestInfo& request) {
  request.PostStream.reset();
  MakePostStream(thread, request.PostStream);
  const bool ownStream = !request.PostStream;
  if (ownStream) {
    request.PostStream = std::make_unique<base::TStringStream>();
  }
  ReceiveRequestBody(connection, request, *request.PostStream, RequestLimits);
  TakeTextBody(request, request.PostStream.get());
  if (ownStream) {
    request.PostStream.reset();
  }
}

void TNetCustomHTTPServer::PrepareResponse(net::TNetPeerThread& thread,
                                           TNetHTTPRequestInfo& request,
                                           TNetHTTPResponseInfo& response,
                                           bool& continueProcessing) {
  response.SetCloseAfterResponse(!KeepAlive);
  FindRequestSession(thread, request, response, continueProcessing);
  if (!base::Trim(ServerSoftware).empty()) {
    response.Server = ServerSoftware;  // with its blanks
  }
}

// An error of the handler becomes a 500 answer with its message as body.
void TNetCustomHTTPServer::CallHandler(net::TNetPeerThread& thread, TNetHTTPRequestInfo& request,
                                       TNetHTTPResponseInfo& response) {
  try {
    DispatchGet(thread, request, response);
  } catch (const std::exception& error) {
    response.SetResponseCode(500);
    response.BodyText = error.what();
  }
}

// SendBody sends the header first when the handler has not; a text body
// then shares the header's send. A Basic challenge gets its page as body
// when its header is sent.
void TNetCustomHTTPServer::SendResponse(TNetHTTPResponseInfo& response) {
  const bool challenge = !response.HeaderSent() && !response.BasicRealm.empty();
  if (challenge || !response.BodyText.empty() || response.BodyStream() != nullptr) {
    response.SendBody();
  } else if (!response.HeaderSent()) {
    response.SendHeader();
  }
}

}  // namespace http
