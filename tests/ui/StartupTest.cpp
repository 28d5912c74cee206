// The window's start with a command line, on the offscreen platform:
// descriptors named are queued once the window shows, a failing one gets
// its message box and the rest still load, and the server takes the
// command line's settings.
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <clocale>

#include "http/TNetHTTPServer.h"
#include "tests/support/HandsetClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowLog.h"
#include "ui/CommandLine.h"
#include "ui/Startup.h"
#include "ui/TForm1.h"
#include "ui/TStringGrid.h"

using testsupport::LogMessages;
using testsupport::TempDir;

namespace {

// Returns the first visible TForm1 among the top-level widgets, or null while RunUploader has not
// yet shown one; the watcher polls it because the window is made inside RunUploader.
ui::TForm1* RunningWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* form = dynamic_cast<ui::TForm1*>(widget); form && form->isVisible()) {
      return form;
    }
  }
  return nullptr;
}

// The descriptor's Jar-URL is the bare archive name; the return value is the descriptor's full
// path.
std::string WriteSuite(const TempDir& dir, const std::string& name) {
  dir.Write(name + ".jar", "archive of " + name);
  return dir.Write(name + ".jad", "MIDlet-Name: " + name + "\nMIDlet-Jar-URL: " + name + ".jar\n");
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { std::setlocale(LC_ALL, "C"); }

  void namedDescriptorsLoadInOrderPastAFailingOne() {
    TempDir dir;
    ui::CommandLine line;
    line.Port = 0;
    line.BindAddress = "127.0.0.1";
    line.WhenEmpty = app::EmptyQueueAnswer::NotFound;
    dir.Write("Huge.jar", "x");
    // Two MiB of descriptor, over the 1 MiB limit that the expected message box names.
    dir.Write("Huge.jad", std::string(2 * 1024 * 1024, 'x'));
    line.Descriptors = {WriteSuite(dir, "Alpha"), dir.Path("Huge.jad"), dir.Path("Lost.jad"),
                        WriteSuite(dir, "Beta")};
    QStringList boxes;
    QStringList log;
    // Counts the grid rows holding the expected names, so 2 means Alpha in row 1 and Beta in row
    // 2.
    int firstRow = 0;
    QTimer watcher;
    watcher.setInterval(10);
    // Every 10 ms: an open modal box is recorded and accepted first, so loading can go on; only
    // then is the window inspected.
    connect(&watcher, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes << box->text();
        box->accept();
        return;
      }
      ui::TForm1* form = RunningWindow();
      // Only the two good suites reach the queue, so a count of 2 means loading has finished.
      if (form && form->Uploader().QueueCount() == 2) {
        log = LogMessages(*form);
        const auto& bindings = form->NetHTTPServer1->Bindings();
        QCOMPARE(bindings.Count(), 1);
        QCOMPARE(bindings.Item(0).IP, std::string("127.0.0.1"));
        firstRow = static_cast<int>(form->FileGrid->Cell(0, 1) == "Alpha") +
                   static_cast<int>(form->FileGrid->Cell(0, 2) == "Beta");
        // Taken off the queue, so the next request finds it empty.
        form->Uploader().FileRemove(0);
        // After the first removal Beta has moved to index 0, so index 0 is removed again.
        form->Uploader().FileRemove(0);
        // With WhenEmpty set to NotFound, the empty queue answers 404.
        QCOMPARE(testsupport::HttpGet(bindings.Item(0).Port, "/test/getNextApp.jad").Status, 404);
        form->close();
      }
    });
    watcher.start();
    // RunUploader runs the event loop until the window closes, so every check inside the timer
    // runs before this call returns.
    QCOMPARE(ui::RunUploader(*qApp, line), 0);
    QCOMPARE(boxes,
             QStringList{"Cannot open file \"" + QString::fromStdString(dir.Path("Huge.jad")) +
                         "\". Larger than 1 MiB, more than any descriptor."});
    QCOMPARE(log, (QStringList{"Midlet added to file list", "JAR archive not found",
                               "Midlet added to file list"}));
    QCOMPARE(firstRow, 2);
  }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
