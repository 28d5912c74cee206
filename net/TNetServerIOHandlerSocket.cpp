#include "net/TNetServerIOHandlerSocket.h"

#include "net/TNetIOHandlerSocket.h"
#include "net/TNetListenerThread.h"

namespace net {

std::unique_ptr<TNetIOHandler> TNetServerIOHandlerSocket::AcceptClient(
    TNetSocketHandle& listening, TNetListenerThread& listener) {
  auto handler = std::make_unique<TNetIOHandlerSocket>();
  handler->OpenChannel();
  TNetSocketHandle& binding = *handler->Binding();
  do {
    // A listening socket closed by someone else would make every wait
    // return at once; end instead of spinning.
    if (listener.IsStopped() || !listening.HasSocket()) {
      return nullptr;
    }
  } while (!binding.WaitOtherReadable(listening, kPollSlice));
  if (!binding.AcceptFrom(listening)) {
    return nullptr;
  }
  return handler;
}

}  // namespace net
