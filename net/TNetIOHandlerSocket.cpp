/*
 * Forwards each channel call to the owned socket binding, first checking that it holds a socket.
 * OpenChannel creates the binding once and reuses it afterwards, so a closed handler can be opened
 * again.
 */
#include "net/TNetIOHandlerSocket.h"

#include "net/NetErrors.h"

namespace net {

TNetIOHandlerSocket::~TNetIOHandlerSocket() {
  // Closes the socket on destruction; the binding itself is freed with the unique_ptr afterwards.
  CloseChannel();
}

void TNetIOHandlerSocket::OpenChannel() {
  if (Socket) {
    // Reopening keeps the binding object and only clears its socket and addresses.
    Socket->ClearState();
  } else {
    Socket = std::make_unique<TNetSocketHandle>();
  }
}

void TNetIOHandlerSocket::CloseChannel() {
  if (Socket) {
    Socket->ReleaseSocket();
  }
}

bool TNetIOHandlerSocket::IsOpen() {
  return Socket && Socket->HasSocket();
}

bool TNetIOHandlerSocket::WaitReadable(int timeout) {
  if (!Socket) {
    // Without a binding at all, the wait reports a graceful close rather than a closed socket.
    throw ENetConnClosedGracefully(kConnectionClosedGracefully);
  }
  return Socket->WaitReadable(timeout);
}

void TNetIOHandlerSocket::CheckOpen() {
  if (!IsOpen()) {
    throw ENetClosedSocket(kDisconnected);
  }
}

int TNetIOHandlerSocket::ReceiveBytes(void* buffer, int length) {
  CheckOpen();
  return Socket->ReceiveBytes(buffer, length, 0);
}

int TNetIOHandlerSocket::SendBytes(const void* buffer, int length) {
  CheckOpen();
  return Socket->SendBytes(buffer, length, 0);
}

int TNetIOHandlerSocket::SendFileBytes(int file, std::int64_t& fileOffset, int length) {
  CheckOpen();
  return Socket->SendFileBytes(file, fileOffset, length);
}

}  // namespace net
