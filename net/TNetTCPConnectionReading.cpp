// The read operations of TNetTCPConnection: lines, byte blocks, integers,
// streams and everything that is left.
#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "net/NetErrors.h"
#include "net/TNetTCPConnection.h"

namespace net {

namespace {

// Begins a progress on construction and ends it on the way out.
class ProgressScope {
 public:
  ProgressScope(TNetComponent& component, TWorkMode mode, std::int64_t maximum)
      : Component(component), Mode(mode) {
    Component.BeginProgress(Mode, maximum);
  }
  ~ProgressScope() { Component.EndProgress(Mode); }
  // Copying is deleted so that each BeginProgress is matched by exactly one EndProgress.
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  TNetComponent& Component;
  TWorkMode Mode;
};

// Strips leading and trailing bytes at or below the space character, so "\r\n OK \t" becomes "OK";
// text made only of such bytes gives an empty string.
std::string TrimControls(const std::string& text) {
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  auto first = std::find_if_not(text.begin(), text.end(), isBlank);
  auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace

// Searches the queued input for the terminator and receives more until it appears; a limit of 0
// turns off the length check.
std::string TNetTCPConnection::ReadLine(const std::string& terminator, int timeout, int maxLength) {
  const std::string term = terminator.empty() ? "\n" : terminator;
  const std::size_t limit = static_cast<std::size_t>(maxLength == -1 ? MaxLineLength : maxLength);
  LineWasSplit = false;
  LineEndedEmpty = false;
  std::size_t found = std::string_view::npos;
  std::size_t scanned = 0;
  for (;;) {
    if (InputQueue.Length() > 0) {
      // Resume the search, but early enough to find a terminator whose first
      // bytes came with the previous receive.
      std::size_t from = scanned >= term.size() - 1 ? scanned - (term.size() - 1) : 0;
      // With terminator "\r\n" and 10 bytes already scanned, the search restarts at 9, so a "\r"
      // at 9 is matched once "\n" arrives.
      found = std::string_view(InputQueue.Memory(), InputQueue.Length()).find(term, from);
      scanned = InputQueue.Length();
    }
    // Once the terminator is found, only the bytes before it count toward the limit; before that,
    // everything scanned counts. With limit 16, a terminator found at 16 passes and one found at
    // 17 does not.
    bool tooLong = found != std::string_view::npos ? found > limit : scanned > limit;
    if (limit != 0 && tooLong) {
      if (MaxLineAction == maException) {
        throw ENetReadLnMaxLineLengthExceeded(kMaxLineLengthExceeded);
      }
      LineWasSplit = true;
      // Returns the first limit bytes as a split line; the rest, terminator included, stays queued
      // for the next read.
      return InputQueue.ExtractText(limit);
    }
    if (found != std::string_view::npos) {
      break;
    }
    CheckClosed(true, true);
    // An explicit time-out that expires ends the read like a close does.
    if (ReceiveIntoBuffer(true, timeout, timeout == -1) <= 0) {
      // Callers can tell this ending apart from a real empty line by this flag.
      LineEndedEmpty = true;
      return {};
    }
  }
  // With queue "AB\r\nC" and terminator "\n", found is 3: four bytes "AB\r\n" are taken, cut to
  // "AB\r", then the "\r" is dropped; "C" stays queued.
  std::string line = InputQueue.ExtractText(found + term.size());
  line.resize(found);
  if (term == "\n" && !line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return line;
}

std::string TNetTCPConnection::ReadLineWait(int attempts) {
  std::string line;
  // Stops at the first line that is not blank after trimming; zero or negative attempts return an
  // empty string.
  for (int i = 0; i < attempts && line.empty(); ++i) {
    line = TrimControls(ReadLine());
  }
  return line;
}

void TNetTCPConnection::ReadBytes(void* buffer, std::int64_t count) {
  if (count <= 0 || buffer == nullptr) {
    return;
  }
  const auto wanted = static_cast<std::size_t>(count);
  // Receives with no time-out until the whole count is queued, so the call blocks until then.
  while (InputQueue.Length() < wanted) {
    ReceiveIntoBuffer(true, -1, true);
    CheckClosed(true, true);
  }
  // Copies first, then consumes, so only the bytes handed out leave the queue.
  std::memcpy(buffer, InputQueue.Memory(), wanted);
  InputQueue.Consume(wanted);
}

std::int32_t TNetTCPConnection::ReadInt32(bool convert) {
  std::uint32_t value = 0;
  ReadBytes(&value, sizeof value);
  if (convert) {
    // With convert set, the four bytes are read in network (big-endian) order.
    value = ntohl(value);
  }
  return static_cast<std::int32_t>(value);
}

void TNetTCPConnection::ReceiveStream(base::TStream* stream, std::int64_t byteCount,
                                      bool untilClosed) {
  if (stream == nullptr) {
    return;
  }
  if (byteCount == -1 && !untilClosed) {
    // A count of -1 without untilClosed means the peer sends the length first, as a 4-byte
    // big-endian integer.
    byteCount = ReadInt32(true);
  }
  // The stream grows only with bytes that have arrived: a count announced
  // by the peer reserves nothing.
  std::int64_t remaining = untilClosed ? 2147483647 : byteCount;
  // Cuts the stream at the write position, so bytes beyond what this read wrote do not remain; it
  // runs on success and on failure.
  auto endAtPosition = [stream] {
    if (stream->Position() < stream->Size()) {
      stream->SetSize(stream->Position());
    }
  };
  try {
    // The progress maximum is 0 when reading until close, because the total is not known.
    ProgressScope progress(*this, wmRead, untilClosed ? 0 : byteCount);
    // Queued bytes go first so the stream keeps the order in which the bytes arrived.
    CopyQueuedTo(*stream, remaining);
    ReceiveBlocks(*stream, remaining, untilClosed);
  } catch (...) {
    endAtPosition();
    throw;
  }
  endAtPosition();
}

void TNetTCPConnection::CopyQueuedTo(base::TStream& stream, std::int64_t& remaining) {
  // With 300 bytes queued and 100 remaining, 100 are written, 200 stay queued and remaining
  // becomes 0.
  auto count = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(InputQueue.Length()), remaining));
  if (remaining > 0 && count > 0) {
    stream.WriteBuffer(InputQueue.Memory(), count);
    InputQueue.Consume(count);
    remaining -= static_cast<std::int64_t>(count);
  }
}

void TNetTCPConnection::ReceiveBlocks(base::TStream& stream, std::int64_t& remaining,
                                      bool untilClosed) {
  if (remaining <= 0) {
    return;
  }
  // With 100 remaining and a receive buffer size of 8192, the block holds 100 bytes; the size is
  // never below 1.
  std::vector<char> block(
      static_cast<std::size_t>(std::min<std::int64_t>(remaining, std::max(1, RecvBufferSize))));
  while (remaining > 0 && IsConnected()) {
    auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(remaining, static_cast<std::int64_t>(block.size())));
    try {
      ReadBytes(block.data(), static_cast<std::int64_t>(wanted));
    } catch (const ENetConnClosedGracefully&) {
      // A close during a counted read is passed on to the caller.
      if (!untilClosed) {
        throw;
      }
      // The end of the input. What arrived before it goes to the stream
      // straight from the queue: when another thread closed the connection
      // right after a receive, that can be more than a block.
      CopyQueuedTo(stream, remaining);
      return;
    }
    stream.WriteBuffer(block.data(), wanted);
    remaining -= static_cast<std::int64_t>(wanted);
  }
}

std::string TNetTCPConnection::ReadAvailable() {
  if (IsConnected()) {
    // Only one receive is made, and only when connected; whatever is queued is returned even after
    // a disconnect.
    ReceiveIntoBuffer(false, -1, true);
  }
  return InputQueue.ExtractText(InputQueue.Length());
}

std::string TNetTCPConnection::ReadToEnd() {
  ProgressScope progress(*this, wmRead, 0);
  std::string text;
  do {
    text += ReadAvailable();
  } while (IsConnected());
  return text;
}

int TNetTCPConnection::ReadLinesUntil(const TNetLineDestination& destination,
                                      const std::string& delimiter, bool dotStuffed) {
  ProgressScope progress(*this, wmRead, 0);
  int count = 0;
  // The delimiter line ends the loop and is neither stored nor counted.
  for (std::string line = ReadLine(); line != delimiter; line = ReadLine()) {
    // With dotStuffed set, "..x" becomes ".x".
    if (dotStuffed && line.starts_with("..")) {
      line.erase(0, 1);
    }
    if (auto* list = std::get_if<std::vector<std::string>*>(&destination); list && *list) {
      (*list)->push_back(line);
    } else if (auto* target = std::get_if<base::TStream*>(&destination); target && *target) {
      (*target)->WriteText(line + "\r\n");
    } else if (auto* sink = std::get_if<3>(&destination); sink && *sink) {
      (*sink)(line);
    }
    // Lines are counted even when the destination holds a null pointer and they go nowhere.
    ++count;
  }
  return count;
}

}  // namespace net
