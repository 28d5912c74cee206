// What the window may show of one archive being sent: which suite, to whom,
// how far, since when, and how it ended.
//
// Threading: a value type, copied to the main thread with each update.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace app {

enum class TransferOutcome {
  Sending,    // still going
  Complete,   // every byte went out
  Failed,     // the client went, the link broke, or the archive would not read
  Cancelled,  // the server stopped in the middle
};

struct Transfer {
  // Tells the updates of one transfer from another's; counts up from 1.
  std::uint64_t Id = 0;
  std::string ArchivePath;
  std::string ClientAddress;
  std::string UserAgent;  // empty when the client sent none
  // The first byte sent of the archive: 0 unless a range was asked for.
  std::int64_t FirstByte = 0;
  std::int64_t BytesSent = 0;
  std::int64_t BytesTotal = 0;  // of this answer (the range's length for a range)
  std::chrono::system_clock::time_point Started;
  TransferOutcome Outcome = TransferOutcome::Sending;
  // Why a transfer failed or was cancelled; empty otherwise.
  std::string Reason;
  // The suite went back to the queue because its send failed.
  bool QueuedAgain = false;
};

}  // namespace app
