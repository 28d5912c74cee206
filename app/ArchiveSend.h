// The account of one archive answer on its way to a client. The download
// handler opens it when it hands the archive to the response; the body tells
// it how far the sending has got, and the response tells it how the sending
// ended. It reports the transfer to the core when it starts, at most every
// 100 ms while bytes go, and once at the end.
//
// A send that ends before its last byte (the client went, the link broke,
// the archive would not read, the server stopped) gives the suite back to
// the queue when this request took it off, and logs one line that says what
// happened. A send that completes logs nothing. An account closed without
// having heard the end (the answer went another way, so the archive never
// left) counts as a failed send of no bytes.
//
// Threading: the connection thread of its request only; it reaches the
// queue, the log and the window through the core, which makes that safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "app/Transfer.h"

namespace app {

class Uploader;

class ArchiveSend {
 public:
  // transfer holds everything but the counts sent and the outcome.
  // tookSuite: the request took the suite off the queue.
  ArchiveSend(Uploader& core, Transfer transfer, bool tookSuite);
  ~ArchiveSend();
  ArchiveSend(const ArchiveSend&) = delete;
  ArchiveSend& operator=(const ArchiveSend&) = delete;

  // sent bytes have gone out so far.
  void Progress(std::int64_t sent);
  // The sending ended after sent bytes; failure is the error that ended it,
  // none when every byte went. Only the first call counts. Never raises.
  void End(std::int64_t sent, const std::exception_ptr& failure) noexcept;

  static constexpr std::chrono::milliseconds kReportEvery{100};

 private:
  // failure: why the send broke; none when it completed.
  void Finish(std::int64_t sent, const std::optional<std::string>& failure) noexcept;
  void Report();
  void GiveBack();

  Uploader& Core;
  Transfer State;
  bool TookSuite;
  bool Ended = false;
  std::chrono::steady_clock::time_point LastReport;
};

}  // namespace app
