#include "app/ArchiveSend.h"

#include <string>

#include "app/Uploader.h"
#include "base/Exception.h"

namespace app {

ArchiveSend::ArchiveSend(Uploader& core, Transfer transfer, bool tookSuite)
    : Core(core), State(std::move(transfer)), TookSuite(tookSuite) {
  State.BytesSent = 0;
  State.Outcome = TransferOutcome::Sending;
  Report();
}

ArchiveSend::~ArchiveSend() {
  Finish(0, "not sent");
}

void ArchiveSend::Progress(std::int64_t sent) {
  if (Ended || sent == State.BytesSent) {
    return;
  }
  State.BytesSent = sent;
  if (std::chrono::steady_clock::now() - LastReport >= kReportEvery) {
    Report();
  }
}

void ArchiveSend::End(std::int64_t sent, const std::exception_ptr& failure) noexcept {
  std::optional<std::string> reason;
  try {
    if (failure) {
      reason = base::FailureReason(failure);
    }
  } catch (...) {
    reason.emplace();  // no memory for the text: failed all the same
  }
  Finish(sent, reason);
}

void ArchiveSend::Finish(std::int64_t sent, const std::optional<std::string>& failure) noexcept {
  if (Ended) {
    return;
  }
  Ended = true;
  try {
    State.BytesSent = sent;
    if (!failure) {
      State.Outcome = TransferOutcome::Complete;
    } else {
      const bool stopped = Core.ShuttingDown();
      State.Outcome = stopped ? TransferOutcome::Cancelled : TransferOutcome::Failed;
      State.Reason = stopped ? "the server stopped" : *failure;
      GiveBack();
    }
    Report();
  } catch (...) {
    // Out of memory while telling of it: the send has ended all the same.
  }
}

// The log line of a broken send, and the suite back in the queue when this
// request took it.
void ArchiveSend::GiveBack() {
  if (TookSuite) {
    Core.ReturnSuite(State.ArchivePath);
    State.QueuedAgain = true;
  }
  const bool cancelled = State.Outcome == TransferOutcome::Cancelled;
  Core.Log(std::string(cancelled ? "Sending cancelled: " : "Sending failed: ") + State.ArchivePath +
           " (" + State.Reason + ", " + std::to_string(State.BytesSent) + " of " +
           std::to_string(State.BytesTotal) + " bytes)" + (TookSuite ? "; queued again" : ""));
}

void ArchiveSend::Report() {
  LastReport = std::chrono::steady_clock::now();
  Core.ShowTransfer(State);
}

}  // namespace app
