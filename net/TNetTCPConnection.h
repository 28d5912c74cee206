// A buffered, blocking byte channel over an I/O handler: received bytes wait
// in InputQueue until a read takes them as lines, byte blocks, integers or
// streams; writes send text, lines, byte blocks and streams, optionally
// gathered in a write queue first. A peer's orderly close is noticed by a
// receive of 0 bytes: what is already queued stays readable, and a read
// that needs more raises ENetConnClosedGracefully.
//
// Threading: one thread uses a connection at a time (a server's peer thread
// for accepted connections); no read or write takes a lock. The one call
// another thread may make is CloseSocketOnly (server shutdown): it marks the
// connection closed and closes the socket, which makes the owning thread's
// pending or next socket call end. HandlerGuard serialises that call with
// the owner replacing or freeing the handler; ClosedByPeer is atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/Mutex.h"
#include "net/TNetComponent.h"
#include "net/TNetConnectionIntercept.h"
#include "net/TNetIOHandler.h"
#include "net/TNetIOHandlerSocket.h"
#include "net/TNetManagedBuffer.h"
#include "net/TNetRFCReply.h"
#include "net/TNetSimpleBuffer.h"

namespace net {

enum TNetMaxLineAction { maException, maSplit };

class TNetTCPConnection;
using TNetNotifyEvent = std::function<void(TNetTCPConnection& sender)>;

// Where ReadLinesUntil puts the lines: nowhere (only counted), a list, a
// stream (each line followed by CR LF), or a function taking each line.
using TNetLineDestination = std::variant<std::monostate, std::vector<std::string>*, base::TStream*,
                                         std::function<void(const std::string&)>>;

class TNetTCPConnection : public TNetComponent {
 public:
  static constexpr int kDefaultMaxLineLength = 16384;
  static constexpr int kDefaultBufferSize = 32768;

  TNetTCPConnection();
  ~TNetTCPConnection() override;

  // The handler; a handler the connection owns is freed when replaced, on
  // CloseConnection and with the connection. These reads are for the owning
  // thread, the only one that changes the handler, so they need no lock.
  TNetIOHandler* IOHandler() const NO_THREAD_SAFETY_ANALYSIS { return Handler; }
  void SetIOHandler(TNetIOHandler* handler);
  void SetIOHandler(std::unique_ptr<TNetIOHandler> handler);
  bool FreeIOHandlerOnClose() const NO_THREAD_SAFETY_ANALYSIS { return OwnedHandler != nullptr; }
  // The handler when it is a socket handler, else none.
  TNetIOHandlerSocket* SocketHandler() const NO_THREAD_SAFETY_ANALYSIS { return SocketIOHandler; }
  bool ClosedByPeer() const { return PeerClosed; }
  // Bytes the I/O handler has taken for sending over the connection's life:
  // the difference around a send says how far it got, also when it failed.
  std::int64_t BytesSent() const { return SentCount; }

  // A moment by which the reads that use ReadTimeout (a timeout of -1) must
  // have their bytes: their waits end there, and such a read raises
  // ENetReadTimeout once it has passed, however the bytes trickle in. None
  // by default; a server sets one for the time a request may take to arrive.
  void SetReadDeadline(std::chrono::steady_clock::time_point deadline) { ReadDeadline = deadline; }
  void ClearReadDeadline() { ReadDeadline.reset(); }

  // Reading. A timeout of -1 means ReadTimeout (0 there: no limit).
  // One wait and receive into InputQueue: the bytes added, 0 when the
  // connection ended, -1 when the wait expired and raiseOnTimeout is false.
  virtual int ReceiveIntoBuffer(bool raiseIfClosed = true, int timeout = -1,
                                bool raiseOnTimeout = true);
  // The next line without its terminator (with an LF terminator, a CR
  // before it goes too). maxLength -1 means MaxLineLength, 0 no limit.
  virtual std::string ReadLine(const std::string& terminator = "\n", int timeout = -1,
                               int maxLength = -1);
  // Up to attempts lines, trimmed; the first non-empty one or "".
  std::string ReadLineWait(int attempts);
  // Exactly count bytes.
  void ReadBytes(void* buffer, std::int64_t count);
  // Four bytes, from network byte order when convert.
  std::int32_t ReadInt32(bool convert = true);
  // count bytes into stream; -1: a 4-byte big-endian count first; or every
  // byte until the peer closes. The stream's size ends at its position.
  void ReceiveStream(base::TStream* stream, std::int64_t byteCount = -1, bool untilClosed = false);
  std::string ReadAvailable();
  virtual std::string ReadToEnd();
  // Lines until one equals delimiter (not delivered); returns the count.
  int ReadLinesUntil(const TNetLineDestination& destination, const std::string& delimiter,
                     bool dotStuffed);

  // Writing.
  virtual void WriteText(const std::string& text);
  virtual void WriteLine(const std::string& text);
  void WriteBytes(const void* buffer, std::int64_t count, bool now = false);
  void WriteInt32(std::int32_t value, bool convert = true);
  // Writes the reply's wire form when the reply is set; else nothing.
  void WriteReply(const TNetRFCReply& reply);
  // Sends from the position (or the start) to the end, or size bytes; in
  // SendBufferSize blocks; with countPrefix a 4-byte big-endian count first.
  // A stream that is a window on a file (DirectSource) goes from the file to
  // the socket inside the kernel when nothing needs to see its bytes (no
  // intercept, no write queue) and the channel can (a socket), in parts
  // that grow while the peer takes them quickly, so progress is still
  // reported often on a slow link.
  virtual void SendStream(base::TStream& stream, bool fromStart = true, bool countPrefix = false,
                          std::int64_t size = 0);
  // Sends a whole file; returns its size. Without allowDirect every byte is
  // copied through the process.
  virtual std::int64_t SendFile(const std::string& fileName, bool allowDirect = true);
  // Gathers writes until EndWriteQueue; a threshold above 0 sends whenever
  // that many bytes have gathered.
  void BeginWriteQueue(int threshold);
  void EndWriteQueue();
  void FlushWriteQueue(std::int64_t count = -1);
  void DiscardWriteQueue();

  // State.
  virtual bool IsConnected();
  // Whether the connection is closed, noticing a peer's close; raises
  // ENetConnClosedGracefully when closed, raiseIfClosed and nothing queued
  // (or ignoreBuffered).
  virtual bool CheckClosed(bool raiseIfClosed, bool ignoreBuffered);
  virtual int ProbeClosed(bool raiseIfClosed);
  virtual void CloseConnection();
  // Marks the connection closed and closes the socket. Any thread.
  virtual void CloseSocketOnly();
  virtual void ResetInput();
  virtual void NotifyDisconnected();

  bool ASCIIFilter = false;
  // The server's greeting and the reply to the last command, as a client
  // protocol reads them.
  TNetRFCReply GreetingReply;
  TNetRFCReply LastCommandReply;
  TNetManagedBuffer InputQueue;
  TNetConnectionIntercept* Intercept = nullptr;  // not owned; must outlive the connection
  TNetMaxLineAction MaxLineAction = maException;
  int MaxLineLength = kDefaultMaxLineLength;
  TNetNotifyEvent OnDisconnected;
  bool LineWasSplit = false;
  bool LineEndedEmpty = false;
  int ReadTimeout = 0;
  int RecvBufferSize = kDefaultBufferSize;
  TNetSimpleBuffer ReceiveChunk;
  int SendBufferSize = kDefaultBufferSize;
  // The longest a send on a socket may wait without the peer taking a byte,
  // in ms (0: no limit); past it the write raises ENetWriteTimeout.
  int WriteTimeout = 0;
  std::unique_ptr<TNetSimpleBuffer> WriteQueue;
  int WriteQueueThreshold = 0;

 private:
  int ReceiveOnce(bool raiseIfClosed);
  int WaitWithinDeadline(int timeout) const;
  bool DeadlinePassed() const;
  void ApplyWriteTimeout();
  void FilterReceived(int& count);
  void SendAll(const char* bytes, std::int64_t count);
  // After a send that failed with the error: closes a socket the peer has
  // gone from and raises (ENetWriteTimeout for a send that waited out
  // WriteTimeout).
  [[noreturn]] void RaiseSendError(int error);
  void SendStreamFrom(base::TStream& stream, bool fromStart, bool countPrefix, std::int64_t size,
                      bool direct);
  // Sends up to count bytes of the stream from its file inside the kernel;
  // returns how many went (0 when this stream, channel or connection
  // cannot send that way).
  std::int64_t SendDirect(base::TStream& stream, std::int64_t count);
  void CopyQueuedTo(base::TStream& stream, std::int64_t& remaining);
  void ReceiveBlocks(base::TStream& stream, std::int64_t& remaining, bool untilClosed);

  // The owning thread changes the handler under HandlerGuard and reads it
  // through the accessors above; any other thread reads it under the lock.
  base::Mutex HandlerGuard;
  TNetIOHandler* Handler GUARDED_BY(HandlerGuard) = nullptr;
  std::unique_ptr<TNetIOHandler> OwnedHandler GUARDED_BY(HandlerGuard);
  TNetIOHandlerSocket* SocketIOHandler GUARDED_BY(HandlerGuard) = nullptr;
  std::atomic<bool> PeerClosed{false};
  std::int64_t SentCount = 0;  // the owning thread's
  std::optional<std::chrono::steady_clock::time_point> ReadDeadline;
  int AppliedWriteTimeout = 0;  // what the socket was last told
};

}  // namespace net
