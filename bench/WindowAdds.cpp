// How long the window's main thread is busy at a time while suites are
// added one by one, in the real window (run it on the offscreen platform):
//
//   bench_window SUITES_DIR
//
// Adds every *.jad of SUITES_DIR (name order) as the Add button does, and
// after each one lets the window handle what the add asked of it (log
// line, grid rows, painting). Prints "window_add_total_ms" and
// "window_add_max_ms": the longest single add with that handling, which is
// how long the window could not answer the user.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/SuiteFiles.h"
#include "ui/TForm1.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SUITES_DIR\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  ui::TForm1 window(0);  // a port the system picks
  window.show();
  const std::vector<std::string> descriptors = bench::FilesIn(argv[1], ".jad");
  QApplication::processEvents();
  double longest = 0;
  QElapsedTimer all;
  all.start();
  for (const std::string& descriptor : descriptors) {
    QElapsedTimer one;
    one.start();
    window.AddDescriptor(descriptor);
    QApplication::processEvents();
    longest = std::max(longest, static_cast<double>(one.nsecsElapsed()) / 1e6);
  }
  std::printf("window_add_total_ms %.1f\nwindow_add_max_ms %.2f\n",
              static_cast<double>(all.nsecsElapsed()) / 1e6, longest);
  return 0;
}
