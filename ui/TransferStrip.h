// The archives on their way to handsets, at a glance: for each one its name,
// a progress bar, the bytes sent of the total, the rate and the time left.
// It lives in the free part of the tool bar, right of the buttons. Several
// transfers share its width side by side; those that do not fit are counted
// ("+2") and all of them are listed in full in its tooltip.
//
// A transfer that completes stays a moment as full, then goes. One that
// failed or was cancelled turns red with the reason and stays for a few
// seconds, so the user sees why the suite is back in the grid.
//
// Updates arrive as often as the core reports (at most ten a second per
// transfer); the strip repaints on a 100 ms tick whatever their number, and
// the tick runs only while there is something to show.
//
// Threading: main thread only, like every widget.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "app/Transfer.h"

class QTimer;

namespace ui {

// "30.0 of 60.0 KB, 3.0 KB/s, 0:10 left" (sizes in the unit of the total);
// without a rate yet, just the bytes.
QString TransferProgressText(const app::Transfer& transfer, double bytesPerSecond);
// What the strip says of a transfer: the progress while it goes, "sent" once
// complete, "failed: <reason>" or "cancelled: <reason>" (with "; queued
// again" when the suite went back to the queue) once it broke.
QString TransferStateText(const app::Transfer& transfer, double bytesPerSecond);

// How long an ended transfer stays in view.
struct TransferLingers {
  std::chrono::milliseconds Complete{1500};
  std::chrono::milliseconds Broken{6000};
};

class TransferStrip : public QWidget {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TransferStrip(QWidget* parent, TransferLingers lingers = {});

  // Takes the newest state of a transfer (a new one is added at the right).
  void Show(const app::Transfer& transfer);

  // One line per transfer in view, oldest first: "<name>: <state text>".
  QStringList Lines() const;
  // Whether the transfer in view at index shows as broken (red).
  bool Broken(int index) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Shown {
    app::Transfer Latest;
    // Bytes sent at the times the updates arrived, for the rate.
    std::deque<std::pair<Clock::time_point, std::int64_t>> Samples;
    Clock::time_point EndedAt{};
  };

  // The rate over the last few seconds; 0 when unknown or stalled.
  static double RateOf(const Shown& shown);
  QString LineOf(const Shown& shown) const;
  // Drops ended transfers whose time is up, renews the tooltip and asks
  // for a repaint; stops the tick when nothing is left.
  void Tick();
  void PaintCell(QPainter& painter, const QRect& cell, const Shown& shown, int hidden) const;

  TransferLingers Linger;
  QTimer* Ticker;  // owned by the strip
  std::vector<Shown> InView;
};

}  // namespace ui
