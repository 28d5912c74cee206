// The write operations of TNetTCPConnection: text, lines, byte blocks,
// integers, streams and files, and the write queue.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <vector>

#include "base/FileHandle.h"
#include "net/NetErrors.h"
#include "net/SocketErrors.h"
#include "net/TNetTCPConnection.h"

namespace net {

void TNetTCPConnection::WriteText(const std::string& text) {
  if (!text.empty()) {
    WriteBytes(text.data(), static_cast<std::int64_t>(text.size()));
  }
}

void TNetTCPConnection::WriteLine(const std::string& text) {
  WriteText(text + "\r\n");
}

void TNetTCPConnection::WriteReply(const TNetRFCReply& reply) {
  if (reply.IsSet()) {
    WriteText(reply.WireForm());
  }
}

void TNetTCPConnection::WriteInt32(std::int32_t value, bool convert) {
  auto bytes = static_cast<std::uint32_t>(value);
  if (convert) {
    bytes = htonl(bytes);
  }
  WriteBytes(&bytes, sizeof bytes);
}

void TNetTCPConnection::WriteBytes(const void* buffer, std::int64_t count, bool now) {
  if (count <= 0 || buffer == nullptr) {
    return;
  }
  CheckClosed(true, true);
  if (!IsConnected()) {
    throw ENetNotConnected(kNotConnected);
  }
  const auto size = static_cast<std::size_t>(count);
  if (WriteQueue && !now) {
    WriteQueue->Append(buffer, size);
    if (WriteQueueThreshold > 0 &&
        WriteQueue->Length() >= static_cast<std::size_t>(WriteQueueThreshold)) {
      FlushWriteQueue(WriteQueueThreshold);
    }
    return;
  }
  if (Intercept == nullptr && !now) {
    // Nothing changes the bytes on their way, and they are the caller's, not
    // the write queue's (which a progress handler might grow while they are
    // sent): send them where they are.
    SendAll(static_cast<const char*>(buffer), count);
    return;
  }
  TNetSimpleBuffer block;
  block.Append(buffer, size);
  if (Intercept != nullptr) {
    block.SetPosition(0);
    Intercept->Send(block);
  }
  SendAll(block.Memory(), static_cast<std::int64_t>(block.Length()));
}

// Offers the unsent rest to the handler until every byte is sent.
void TNetTCPConnection::SendAll(const char* bytes, std::int64_t count) {
  ApplyWriteTimeout();
  std::int64_t done = 0;
  while (done < count) {
    int offered = static_cast<int>(std::min<std::int64_t>(count - done, INT_MAX));
    int sent = IOHandler()->SendBytes(bytes + done, offered);
    int error = sent == -1 ? SharedStack().LastSocketError() : 0;
    PeerClosed = sent == 0;
    CheckClosed(true, false);
    if (sent == -1) {
      RaiseSendError(error);
    }
    SentCount += sent;
    AdvanceProgress(wmWrite, sent);
    done += sent;
  }
}

void TNetTCPConnection::RaiseSendError(int error) {
  if (error == kErrShutdown || error == kErrConnectionAborted || error == kErrConnectionReset) {
    CloseSocketOnly();
  }
  if (error == kErrWouldBlock && WriteTimeout > 0) {
    throw ENetWriteTimeout(kWriteTimeout);  // the peer took nothing for that long
  }
  SharedStack().RaiseForError(error);
}

// Tells the socket how long a send may wait, when that changed.
void TNetTCPConnection::ApplyWriteTimeout() {
  if (WriteTimeout == AppliedWriteTimeout) {
    return;
  }
  TNetIOHandlerSocket* handler = SocketHandler();
  if (handler != nullptr && handler->Binding() != nullptr && handler->Binding()->HasSocket()) {
    const int limit = std::max(0, WriteTimeout);
    timeval wait{limit / 1000, static_cast<suseconds_t>(limit % 1000) * 1000};
    handler->Binding()->SetOption(SOL_SOCKET, SO_SNDTIMEO, &wait, static_cast<int>(sizeof wait));
  }
  AppliedWriteTimeout = WriteTimeout;
}

void TNetTCPConnection::SendStream(base::TStream& stream, bool fromStart, bool countPrefix,
                                   std::int64_t size) {
  SendStreamFrom(stream, fromStart, countPrefix, size, true);
}

void TNetTCPConnection::SendStreamFrom(base::TStream& stream, bool fromStart, bool countPrefix,
                                       std::int64_t size, bool direct) {
  if (fromStart) {
    stream.SetPosition(0);
  }
  const std::int64_t end = size != 0 ? stream.Position() + size : stream.Size();
  if (countPrefix) {
    WriteInt32(static_cast<std::int32_t>(end - stream.Position()), true);
  }
  BeginProgress(wmWrite, end - stream.Position());
  try {
    if (direct) {
      SendDirect(stream, end - stream.Position());
    }
    std::vector<char> block;
    for (;;) {
      std::int64_t n = std::min<std::int64_t>(
          end - stream.Position(), static_cast<std::int64_t>(std::max(1, SendBufferSize)));
      if (n <= 0) {
        break;
      }
      block.resize(static_cast<std::size_t>(n));
      std::size_t got = stream.Read(block.data(), static_cast<std::size_t>(n));
      if (got == 0) {
        throw ENetNoDataToRead(kNoDataToRead);
      }
      WriteBytes(block.data(), static_cast<std::int64_t>(got));
    }
  } catch (...) {
    EndProgress(wmWrite);
    throw;
  }
  EndProgress(wmWrite);
}

std::int64_t TNetTCPConnection::SendDirect(base::TStream& stream, std::int64_t count) {
  // The first part is one block, as a copy would send; parts double while
  // the peer takes each within kQuickPart, and halve when one takes longer
  // than kSlowPart, so a slow link still reports progress every few blocks.
  constexpr std::int64_t kSmallestPart = 64 * 1024;
  constexpr std::int64_t kLargestPart = 8 * 1024 * 1024;
  constexpr auto kQuickPart = std::chrono::milliseconds(10);
  constexpr auto kSlowPart = std::chrono::milliseconds(100);
  TNetIOHandler* channel = IOHandler();
  if (count <= 0 || Intercept != nullptr || WriteQueue || channel == nullptr ||
      !channel->SendsFiles()) {
    return 0;
  }
  CheckClosed(true, true);
  if (!IsConnected()) {
    throw ENetNotConnected(kNotConnected);
  }
  ApplyWriteTimeout();
  std::int64_t part = std::max<std::int64_t>(kSmallestPart, SendBufferSize);
  std::int64_t done = 0;
  while (done < count) {
    std::int64_t offset = 0;
    const int file = stream.DirectSource(offset);
    if (file < 0) {
      break;  // the rest is copied
    }
    const auto started = std::chrono::steady_clock::now();
    const int offered = static_cast<int>(std::min(count - done, part));
    const int sent = channel->SendFileBytes(file, offset, offered);
    const int error = sent == -1 ? SharedStack().LastSocketError() : 0;
    if (sent == -1 && done == 0 &&
        (error == kErrInvalidArgument || error == kErrOperationNotSupported)) {
      return 0;  // this file cannot be sent from the kernel: it is copied
    }
    CheckClosed(true, false);
    if (sent == -1) {
      RaiseSendError(error);
    }
    if (sent == 0) {
      throw ENetNoDataToRead(kNoDataToRead);  // the file ended early
    }
    stream.Seek(sent, base::SeekOrigin::Current);
    SentCount += sent;
    AdvanceProgress(wmWrite, sent);
    done += sent;
    const auto took = std::chrono::steady_clock::now() - started;
    if (took < kQuickPart) {
      part = std::min(part * 2, kLargestPart);
    } else if (took > kSlowPart) {
      part = std::max(part / 2, kSmallestPart);
    }
  }
  return done;
}

std::int64_t TNetTCPConnection::SendFile(const std::string& fileName, bool allowDirect) {
  if (!base::FileExists(fileName)) {
    throw ENetFileNotFound(FileNotFoundText(fileName));
  }
  base::TFileStream file(fileName, base::FileShare::DenyWrite);
  SendStreamFrom(file, true, false, 0, allowDirect);
  return file.Size();
}

void TNetTCPConnection::BeginWriteQueue(int threshold) {
  // A queue that is already open keeps what it holds.
  if (!WriteQueue) {
    WriteQueue = std::make_unique<TNetSimpleBuffer>();
  }
  WriteQueueThreshold = threshold;
}

void TNetTCPConnection::EndWriteQueue() {
  try {
    FlushWriteQueue(-1);
  } catch (...) {
    WriteQueue.reset();
    throw;
  }
  WriteQueue.reset();
}

void TNetTCPConnection::FlushWriteQueue(std::int64_t count) {
  if (!WriteQueue || WriteQueue->Length() == 0) {
    return;
  }
  const auto held = static_cast<std::int64_t>(WriteQueue->Length());
  if (count == -1 || held < count) {
    count = held;
  }
  WriteBytes(WriteQueue->Memory(), count, true);
  WriteQueue->Consume(static_cast<std::size_t>(count));
}

void TNetTCPConnection::DiscardWriteQueue() {
  if (WriteQueue) {
    WriteQueue->Clear();
  }
}

}  // namespace net
