// Handler, state and closing, and the receive step of TNetTCPConnection.
#include "net/TNetTCPConnection.h"

#include <algorithm>
#include <climits>

#include "net/NetErrors.h"
#include "net/SocketErrors.h"

namespace net {

TNetTCPConnection::TNetTCPConnection() {
  // Each removal from InputQueue advances the read progress by the count removed, however a read
  // takes the bytes.
  InputQueue.OnBytesRemoved = [this](TNetSimpleBuffer&, std::size_t count) {
    AdvanceProgress(wmRead, static_cast<std::int64_t>(count));
  };
}

TNetTCPConnection::~TNetTCPConnection() {
  CloseSocketOnly();
}

void TNetTCPConnection::SetIOHandler(TNetIOHandler* handler) {
  // A replaced owned handler moves into previous under the lock and is destroyed on return, after
  // the lock is released; passing the owned handler itself keeps it owned.
  std::unique_ptr<TNetIOHandler> previous;
  AppliedWriteTimeout = 0;  // a new channel has no limit set yet
  base::MutexLock lock(HandlerGuard);
  if (handler != OwnedHandler.get()) {
    previous = std::move(OwnedHandler);
  }
  Handler = handler;
  // dynamic_cast gives null for a handler that is not a socket handler, which SocketHandler then
  // reports.
  SocketIOHandler = dynamic_cast<TNetIOHandlerSocket*>(handler);
}

void TNetTCPConnection::SetIOHandler(std::unique_ptr<TNetIOHandler> handler) {
  AppliedWriteTimeout = 0;
  base::MutexLock lock(HandlerGuard);
  Handler = handler.get();
  SocketIOHandler = dynamic_cast<TNetIOHandlerSocket*>(Handler);
  // This assignment frees any handler owned before, while the lock is held.
  OwnedHandler = std::move(handler);
}

bool TNetTCPConnection::CheckClosed(bool raiseIfClosed, bool ignoreBuffered) {
  bool closed = false;
  // A peer close or a missing handler counts as closed; the first call that finds an open handler
  // in that state closes the socket and reports the disconnect, later calls do nothing more.
  if (PeerClosed || IOHandler() == nullptr) {
    if (IOHandler() != nullptr && IOHandler()->IsOpen()) {
      CloseSocketOnly();
      ReportStatus(hsDisconnected);
      NotifyDisconnected();
    }
    // With no handler at all closed stays false, so nothing is raised.
    closed = IOHandler() != nullptr;
  } else {
    closed = !IOHandler()->IsOpen();
  }
  // Queued bytes keep a closed connection readable: with 10 bytes queued nothing is raised until a
  // read empties the queue, unless ignoreBuffered.
  if (closed && raiseIfClosed && (InputQueue.Length() == 0 || ignoreBuffered)) {
    throw ENetConnClosedGracefully(kConnectionClosedGracefully);
  }
  return closed;
}

bool TNetTCPConnection::IsConnected() {
  CheckClosed(false, false);
  return IOHandler() != nullptr && IOHandler()->IsOpen();
}

int TNetTCPConnection::ProbeClosed(bool raiseIfClosed) {
  // A 1 ms wait that never raises on timeout: -1 when nothing came, 0 when the connection ended,
  // else the bytes queued.
  return ReceiveIntoBuffer(raiseIfClosed, 1, false);
}

void TNetTCPConnection::CloseSocketOnly() {
  base::MutexLock lock(HandlerGuard);
  if (Handler == nullptr) {
    return;
  }
  // PeerClosed is set before the channel closes, so the owning thread's next CheckClosed treats
  // the connection as closed.
  PeerClosed = true;
  if (Intercept != nullptr) {
    Intercept->Disconnect();
  }
  Handler->CloseChannel();
}

void TNetTCPConnection::CloseConnection() {
  ReportStatus(hsDisconnecting);
  CloseSocketOnly();
  // The owned handler is taken out under the lock and freed after it, so its destructor never runs
  // while HandlerGuard is held.
  std::unique_ptr<TNetIOHandler> freed;
  {
    base::MutexLock lock(HandlerGuard);
    if (OwnedHandler) {
      freed = std::move(OwnedHandler);
      Handler = nullptr;
      SocketIOHandler = nullptr;
    }
  }
  freed.reset();
  NotifyDisconnected();
  ReportStatus(hsDisconnected);
}

void TNetTCPConnection::ResetInput() {
  InputQueue.Clear();
  // Clearing PeerClosed lets the connection be read again after a peer close.
  PeerClosed = false;
}

void TNetTCPConnection::NotifyDisconnected() {
  if (OnDisconnected) {
    OnDisconnected(*this);
  }
}

int TNetTCPConnection::ReceiveIntoBuffer(bool raiseIfClosed, int timeout, bool raiseOnTimeout) {
  // Only reads that use ReadTimeout (-1) are bound by the read deadline; an explicit timeout
  // ignores it.
  const bool bounded = ReadDeadline.has_value() && timeout == -1;
  if (timeout == -1) {
    timeout = ReadTimeout == 0 ? kWaitForever : ReadTimeout;
  }
  CheckClosed(raiseIfClosed, false);
  if (!IsConnected()) {
    if (raiseIfClosed) {
      throw ENetNotConnected(kNotConnected);
    }
    return 0;
  }
  int count = 0;
  do {
    // The loop repeats while a receive brings 0 bytes and the connection still reports open.
    if (!IOHandler()->WaitReadable(bounded ? WaitWithinDeadline(timeout) : timeout)) {
      // An expired wait raises when asked or when the deadline has passed; otherwise -1 leaves the
      // choice to the caller.
      if (raiseOnTimeout || (bounded && DeadlinePassed())) {
        throw ENetReadTimeout(kReadTimeout);
      }
      return -1;
    }
    count = ReceiveOnce(raiseIfClosed);
    CheckClosed(raiseIfClosed, false);
  } while (count == 0 && IsConnected());
  return count;
}

// The wait a read may make: timeout, cut to what is left before the read
// deadline. Raises ENetReadTimeout once the deadline has passed, even when
// bytes are waiting: a client must not keep a request going by trickling.
int TNetTCPConnection::WaitWithinDeadline(int timeout) const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        *ReadDeadline - std::chrono::steady_clock::now())
                        .count();
  if (left <= 0) {
    throw ENetReadTimeout(kReadTimeout);
  }
  // Capped at INT_MAX for the int wait: with 5000 ms left, timeout 2000 waits 2000 and
  // kWaitForever waits 5000.
  const long long capped = std::min<long long>(left, INT_MAX);
  return timeout == kWaitForever ? static_cast<int>(capped)
                                 : static_cast<int>(std::min<long long>(timeout, capped));
}

bool TNetTCPConnection::DeadlinePassed() const {
  return ReadDeadline && std::chrono::steady_clock::now() >= *ReadDeadline;
}

// One receive into ReceiveChunk, appended to InputQueue; returns the count.
int TNetTCPConnection::ReceiveOnce(bool raiseIfClosed) {
  // At least 1, so a RecvBufferSize of 0 or less still receives.
  const int size = std::max(1, RecvBufferSize);
  ReceiveChunk.SetSize(size);
  int count = 0;
  int error = 0;
  if (IOHandler() == nullptr) {
    if (raiseIfClosed) {
      throw ENetNotConnected(kNotConnected);
    }
  } else {
    count = IOHandler()->ReceiveBytes(ReceiveChunk.Memory(), size);
    // Read at once, before other calls can overwrite errno.
    error = count == -1 ? SharedStack().LastSocketError() : 0;
  }
  // Only a receive of 0 marks the peer closed here; a failed receive leaves it false until
  // CloseSocketOnly below sets it.
  PeerClosed = count == 0;
  if (count == -1) {
    // Shutdown and aborted-connection errors end the connection: the socket closes and the error
    // raises only when nothing is queued to read; any other error raises at once.
    if (error != kErrShutdown && error != kErrConnectionAborted) {
      SharedStack().RaiseForError(error);
    }
    count = 0;
    CloseSocketOnly();
    if (InputQueue.Length() == 0) {
      SharedStack().RaiseForError(error);
    }
  }
  if (count > 0) {
    FilterReceived(count);
  }
  return count;
}

// Passes count received bytes through the intercept and the ASCII filter,
// then queues them.
void TNetTCPConnection::FilterReceived(int& count) {
  ReceiveChunk.SetSize(count);
  if (Intercept != nullptr) {
    ReceiveChunk.SetPosition(0);
    Intercept->Receive(ReceiveChunk);
    // The intercept may change the byte count, so it is read back from the chunk.
    count = static_cast<int>(ReceiveChunk.Length());
  }
  if (ASCIIFilter) {
    char* bytes = ReceiveChunk.Memory();
    // Clears the top bit of each byte: 0xC3 becomes 0x43.
    std::transform(bytes, bytes + count, bytes,
                   [](char c) { return static_cast<char>(static_cast<unsigned char>(c) & 0x7F); });
  }
  // Only count bytes are queued, the chunk's length after the intercept.
  InputQueue.Append(ReceiveChunk.Memory(), static_cast<std::size_t>(count));
}

}  // namespace net
