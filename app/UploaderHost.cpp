#include "app/UploaderHost.h"

#include "app/ServerSettings.h"
#include "http/TNetHTTPServer.h"

namespace app {

UploaderHost::UploaderHost(UploaderView& view)
    : TheCore(view), HttpServer(std::make_unique<http::TNetHTTPServer>()) {
  TheCore.CreateQueue();
  ApplyServerSettings(*HttpServer);
  HttpServer->OnCommandGet = [this](net::TNetPeerThread&, http::TNetHTTPRequestInfo& request,
                                    http::TNetHTTPResponseInfo& response) {
    Handler.CommandGet(request, response);
  };
}

UploaderHost::~UploaderHost() {
  Stop();
}

void UploaderHost::Start(const std::string& address, int port) {
  net::TNetSocketHandle& binding = HttpServer->Bindings().Add();
  binding.IP = address;
  binding.Port = port;
  HttpServer->SetActive(true);
  BoundPort = binding.Port;
}

void UploaderHost::Stop() {
  // The server's destructor shuts down the way the window's does: stop
  // listening, end every connection and wait for its thread. Archives cut
  // off by it count as cancelled.
  if (HttpServer) {
    TheCore.BeginShutdown();
  }
  HttpServer.reset();
}

bool UploaderHost::Serving() const {
  return HttpServer && HttpServer->Active();
}

}  // namespace app
