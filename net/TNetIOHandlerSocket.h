// The connection channel over one socket binding (TNetSocketHandle), which
// it owns. A server opens it, accepts into Binding() and hands it to a
// connection.
//
// Threading: the connection's thread makes every call; CloseChannel may also
// come from another thread and then wakes the connection's thread (see
// TNetSocketHandle). OpenChannel runs before the handler is shared.
#pragma once

#include <memory>

#include "net/TNetIOHandler.h"
#include "net/TNetSocketHandle.h"

namespace net {

class TNetIOHandlerSocket : public TNetIOHandler {
 public:
  ~TNetIOHandlerSocket() override;

  // Creates the binding, or clears the existing one's socket and addresses.
  void OpenChannel() override;
  // Closes the binding's socket.
  void CloseChannel() override;
  // A binding with a socket.
  bool IsOpen() override;
  // Without a socket raises ENetConnClosedGracefully.
  bool WaitReadable(int timeout) override;
  // Not open: ENetClosedSocket "Disconnected.".
  int ReceiveBytes(void* buffer, int length) override;
  int SendBytes(const void* buffer, int length) override;
  bool SendsFiles() const override { return true; }
  int SendFileBytes(int file, std::int64_t& fileOffset, int length) override;

  // The binding; none before OpenChannel.
  TNetSocketHandle* Binding() const { return Socket.get(); }

  // Used only when connecting as a client.
  bool UseNagle = true;

 private:
  void CheckOpen();

  std::unique_ptr<TNetSocketHandle> Socket;
};

}  // namespace net
