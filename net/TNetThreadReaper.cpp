#include "net/TNetThreadReaper.h"

#include <utility>

namespace net {

const std::shared_ptr<TNetThreadReaper>& TNetThreadReaper::Process() {
  static const auto* reaper = new std::shared_ptr<TNetThreadReaper>(new TNetThreadReaper);
  return *reaper;
}

std::vector<TNetNativeThread> TNetThreadReaper::TakeFinished() {
  std::lock_guard lock(Guard);
  return std::exchange(Finishers, {});
}

void TNetThreadReaper::Started() {
  JoinFinished();
  std::lock_guard lock(Guard);
  ++Live;
}

void TNetThreadReaper::Finished(TNetNativeThread handle) {
  std::lock_guard lock(Guard);
  Finishers.push_back(std::move(handle));
  --Live;
  AllEnded.notify_all();
}

void TNetThreadReaper::Ended() {
  std::lock_guard lock(Guard);
  --Live;
  AllEnded.notify_all();
}

void TNetThreadReaper::JoinFinished() {
  for (TNetNativeThread& handle : TakeFinished()) {
    handle.Join();
  }
}

void TNetThreadReaper::WaitIdle() {
  {
    std::unique_lock lock(Guard);
    AllEnded.wait(lock, [this] { return Live == 0; });
  }
  JoinFinished();
}

int TNetThreadReaper::Running() {
  std::lock_guard lock(Guard);
  return Live;
}

}  // namespace net
