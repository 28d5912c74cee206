// The uploader program: a window that queues MIDlet suites and serves them to
// a handset over HTTP.
#include <QApplication>

#include <clocale>

#include "ui/Startup.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  // The log's time format and the path comparison follow the user's locale.
  std::setlocale(LC_ALL, "");
  return ui::RunUploader(application);
}
