// The uploader program: a window that queues MIDlet suites and serves them to
// a handset over HTTP.
#include <QApplication>

#include <clocale>

#include "app/DescriptorLimit.h"
#include "ui/Startup.h"

int main(int argc, char** argv) {
  // Before anything opens descriptors: connections are capped below the
  // limit, and a higher one lets more handsets in at once.
  app::RaiseDescriptorLimit();
  QApplication application(argc, argv);
  // The log's time format and the path comparison follow the user's locale.
  std::setlocale(LC_ALL, "");
  return ui::RunUploader(application);
}
