// Base of every networking component (connections, I/O handlers, servers):
// keeps the shared socket stack alive while it exists, reports status
// changes through OnStatus and the progress of reads and writes through
// OnWorkBegin, OnWork and OnWorkEnd.
//
// Progress nests per work mode: only the outermost BeginProgress/EndProgress
// pair fires OnWorkBegin/OnWorkEnd, and AdvanceProgress counts only inside
// such a pair.
//
// Threading: events fire on the thread doing the work. A component is used
// by one thread at a time; the progress state belongs to that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/TNetStack.h"

namespace net {

enum TNetStatus {
  hsResolving,
  hsConnecting,
  hsConnected,
  hsDisconnecting,
  hsDisconnected,
  hsStatusText,
  ftpTransfer,
  ftpReady,
  ftpAborted
};

enum TWorkMode { wmRead, wmWrite };

class TNetComponent;

using TNetStatusEvent =
    std::function<void(TNetComponent& sender, TNetStatus status, const std::string& statusText)>;
using TWorkBeginEvent =
    std::function<void(TNetComponent& sender, TWorkMode mode, std::int64_t workCountMax)>;
using TWorkEvent =
    std::function<void(TNetComponent& sender, TWorkMode mode, std::int64_t workCount)>;
using TWorkEndEvent = std::function<void(TNetComponent& sender, TWorkMode mode)>;

// The status text of a status ("Resolving hostname %s." ...), with %s
// replaced by argument.
std::string StatusText(TNetStatus status, const std::string& argument = {});

class TNetComponent {
 public:
  TNetComponent() = default;
  TNetComponent(const TNetComponent&) = delete;
  TNetComponent& operator=(const TNetComponent&) = delete;
  virtual ~TNetComponent() = default;

  virtual void BeginProgress(TWorkMode mode, std::int64_t maximum);
  virtual void AdvanceProgress(TWorkMode mode, std::int64_t count);
  virtual void EndProgress(TWorkMode mode);
  // Fires OnStatus (when set) with the status's text.
  void ReportStatus(TNetStatus status, const std::string& argument = {});

  TNetStatusEvent OnStatus;
  TWorkBeginEvent OnWorkBegin;
  TWorkEvent OnWork;
  TWorkEndEvent OnWorkEnd;

 private:
  struct Progress {
    int Nesting = 0;
    std::int64_t Maximum = 0;
    std::int64_t Total = 0;
  };

  TNetStackUser StackUser;
  Progress Work[2];
};

}  // namespace net
