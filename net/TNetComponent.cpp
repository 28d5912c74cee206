/*
 * Builds status texts and counts nested read and write progress. Each work mode has its own
 * counter. Only the outermost Begin/End pair fires the begin and end events, and advances outside
 * a pair are dropped.
 */
#include "net/TNetComponent.h"

namespace net {

std::string StatusText(TNetStatus status, const std::string& argument) {
  static const char* const kTexts[] = {"Resolving hostname %s.",
                                       "Connecting to %s.",
                                       "Connected.",
                                       "Disconnecting.",
                                       "Disconnected.",
                                       "%s",
                                       "%s",
                                       "%s",
                                       "%s"};
  // status indexes the table directly, so it must be one of the nine TNetStatus values. Only the
  // first "%s" is replaced, so hsConnecting with "host" gives "Connecting to host.".
  std::string text = kTexts[status];
  if (std::size_t at = text.find("%s"); at != std::string::npos) {
    text.replace(at, 2, argument);
  }
  return text;
}

void TNetComponent::BeginProgress(TWorkMode mode, std::int64_t maximum) {
  Progress& work = Work[mode];
  // Inner Begin calls keep the outer maximum and running total.
  if (++work.Nesting == 1) {
    work.Maximum = maximum;
    work.Total = 0;
    if (OnWorkBegin) {
      OnWorkBegin(*this, mode, maximum);
    }
  }
}

void TNetComponent::AdvanceProgress(TWorkMode mode, std::int64_t count) {
  Progress& work = Work[mode];
  if (work.Nesting > 0) {
    work.Total += count;
    if (OnWork) {
      OnWork(*this, mode, work.Total);
    }
  }
}

void TNetComponent::EndProgress(TWorkMode mode) {
  Progress& work = Work[mode];
  // The end event fires before the count drops and only for the outermost pair; an End without a
  // Begin does nothing, so Nesting never goes negative.
  if (work.Nesting == 1 && OnWorkEnd) {
    OnWorkEnd(*this, mode);
  }
  if (work.Nesting > 0) {
    --work.Nesting;
  }
}

void TNetComponent::ReportStatus(TNetStatus status, const std::string& argument) {
  if (OnStatus) {
    OnStatus(*this, status, StatusText(status, argument));
  }
}

}  // namespace net
