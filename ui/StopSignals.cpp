/*
 * Takes the blocked stop signals from a signalfd and hands each one to the handler from the main
 * loop.
 */
#include "ui/StopSignals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <system_error>

#include "base/StopSignalSet.h"

namespace ui {

StopSignals::StopSignals(std::function<void(int)> onStop) : OnStop(std::move(onStop)) {
  const sigset_t set = base::StopSignalSet();
  Fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (Fd < 0) {
    throw std::system_error(errno, std::generic_category(), "signalfd");
  }
  Notifier = std::make_unique<QSocketNotifier>(Fd, QSocketNotifier::Read);
  QObject::connect(Notifier.get(), &QSocketNotifier::activated, [this] { ReadSignals(); });
}

StopSignals::~StopSignals() {
  Notifier.reset();
  ::close(Fd);
}

void StopSignals::ReadSignals() {
  signalfd_siginfo info{};
  // The descriptor is non-blocking, so reading until a short read drains every pending signal and
  // each is handled once.
  while (::read(Fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    OnStop(static_cast<int>(info.ssi_signo));
  }
}

}  // namespace ui
