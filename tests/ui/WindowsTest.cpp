// The two windows on the offscreen platform: layout, the button handlers,
// the error boxes and the hand-off of updates from other threads.
#include <sys/stat.h>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFrame>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <clocale>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>
#include <thread>

#include "http/TNetHTTPServer.h"
#include "net/NetErrors.h"
#include "tests/support/RawClient.h"
#include "tests/support/Sanitized.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowLog.h"
#include "ui/ErrorBox.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"
#include "ui/TStringGrid.h"

using testsupport::LogMessages;
using testsupport::TempDir;
using ui::TForm1;
using ui::TForm2;

namespace {

// The windows' server listens on a port the system picks: no test here
// connects to it, and suites running at the same time never compete.
constexpr int kAnyPort = 0;

// Answers the next modal message box: remembers its title and text, then
// presses OK.
class BoxCatcher {
 public:
  BoxCatcher() {
    Timer.setInterval(10);
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        Title = box->windowTitle();
        Text = box->text();
        Icon = box->icon();
        Buttons = box->standardButtons();
        box->accept();
        Timer.stop();
      }
    });
    Timer.start();
  }
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;

 private:
  QTimer Timer;
};

// The next widget that Tab moves to from w.
QWidget* NextTabStop(QWidget* w) {
  do {
    w = w->nextInFocusChain();
  } while (!(w->focusPolicy() & Qt::TabFocus));
  return w;
}

// The processor time the calling thread has used so far, in seconds.
double ThreadSeconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

}  // namespace

class WindowsTest : public QObject {
  Q_OBJECT

 private:
  // Makes a suite in dir; returns its descriptor path.
  QString Suite(TempDir& dir, const std::string& name, const std::string& version) {
    dir.Write(name + ".jar", "PK");
    return QString::fromStdString(
        dir.Write(name + ".jad", "MIDlet-Name: " + name + "\r\nMIDlet-Version: " + version +
                                     "\r\nMIDlet-Jar-Size: 1" + version + "\r\n"));
  }

  void Choose(TForm1& form, const QString& fileName) {
    form.SetDialogRunner([fileName](QFileDialog&) { return std::optional<QString>(fileName); });
  }

 private slots:
  void initTestCase() { std::setlocale(LC_ALL, "C"); }

  void mainWindowLayout() {
    TForm1 form(kAnyPort);
    QCOMPARE(form.objectName(), QString("Form1"));
    QCOMPARE(form.windowTitle(), QString("Quorvane XXXX Java Uploader"));
    QCOMPARE(form.pos(), QPoint(259, 251));
    QCOMPARE(form.size(), QSize(365, 287));
    QCOMPARE(form.ToolBar1->geometry(), QRect(0, 0, 365, 29));
    QCOMPARE(form.AddButton->text(), QString("Add"));
    QCOMPARE(form.AddButton->geometry(), QRect(0, 2, 75, 22));
    QCOMPARE(form.RemoveButton->text(), QString("Remove"));
    QCOMPARE(form.RemoveButton->geometry(), QRect(75, 2, 75, 22));
    QCOMPARE(form.ToolButton1->geometry(), QRect(150, 2, 8, 22));
    QCOMPARE(form.Button1->text(), QString("About"));
    QCOMPARE(form.Button1->geometry(), QRect(158, 2, 75, 22));
    QCOMPARE(form.logbox->geometry(), QRect(0, 255, 361, 21));
    QCOMPARE(form.logbox->currentText(), QString("View Log"));
    QCOMPARE(form.logbox->count(), 0);
    QCOMPARE(form.FileGrid->geometry(), QRect(0, 28, 361, 225));
    QCOMPARE(form.FileGrid->RowCount(), 2);
    QCOMPARE(form.FileGrid->columnWidth(0), 201);
    QCOMPARE(form.FileGrid->columnWidth(1), 64);
    QCOMPARE(form.FileGrid->columnWidth(2), 64);
    QCOMPARE(form.FileGrid->Cell(0, 0), QString("Midlet Name"));
    QCOMPARE(form.FileGrid->Cell(1, 0), QString("Version"));
    QCOMPARE(form.FileGrid->Cell(2, 0), QString("Size"));
    QCOMPARE(form.FileGrid->Cell(0, 1), QString());
    QCOMPARE(form.OpenDialog1->nameFilters(), QStringList{"Java (*.jad)"});
    for (const char* name : {"ToolBar1", "AddButton", "RemoveButton", "ToolButton1", "Button1",
                             "logbox", "FileGrid", "OpenDialog1"}) {
      QVERIFY2(form.findChild<QObject*>(name) != nullptr, name);
    }
    // Tab order: the tool bar's buttons, then the log list, then the grid.
    QCOMPARE(NextTabStop(form.AddButton), form.RemoveButton);
    QCOMPARE(NextTabStop(form.RemoveButton), form.Button1);
    QWidget* afterAbout = NextTabStop(form.Button1);
    QVERIFY(afterAbout == form.logbox || afterAbout->parentWidget() == form.logbox);
    QWidget* afterLog = NextTabStop(afterAbout);
    if (afterLog->parentWidget() == form.logbox) {
      afterLog = NextTabStop(afterLog);  // the list's own edit field
    }
    QCOMPARE(afterLog, form.FileGrid);

    // Only the tool bar follows the window's width.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.resize(500, 400);
    QCOMPARE(form.ToolBar1->geometry(), QRect(0, 0, 500, 29));
    QCOMPARE(form.FileGrid->geometry(), QRect(0, 28, 361, 225));
  }

  void aboutWindowLayout() {
    TForm2 about;
    QCOMPARE(about.objectName(), QString("Form2"));
    QCOMPARE(about.windowTitle(), QString("About"));
    QCOMPARE(about.pos(), QPoint(278, 195));
    QCOMPARE(about.size(), QSize(452, 320));
    QVERIFY(about.isHidden());
    QVERIFY(!(about.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(about.windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(about.Button1->text(), QString("OK"));
    QCOMPARE(about.Button1->geometry(), QRect(200, 288, 75, 25));
    QCOMPARE(about.Memo1->geometry(), QRect(8, 8, 433, 273));
    QVERIFY(!about.Memo1->isReadOnly());
    QStringList lines = about.Memo1->toPlainText().split('\n');
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[2], QString("Some instructions:"));
    QCOMPARE(lines[4], QString("1. First you need to enable Serial Java download - #*481207#"));
    QCOMPARE(lines[6], QString("3. Enter Serial Java menu #*2604918# and select second option  - "
                               "\"2.Serial Download\""));
    QCOMPARE(lines[9], QString("For more information please view the README file"));
  }

  void addQueuesASuiteWhoseArchiveExists() {
    TempDir dir;
    TForm1 form(kAnyPort);
    Choose(form, Suite(dir, "Game", "1.2"));
    form.AddButton->click();
    QCOMPARE(LogMessages(form), QStringList{"Midlet added to file list"});
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d - Midlet added to file list$")
                .match(form.logbox->currentText())
                .hasMatch());
    QCOMPARE(form.FileGrid->RowCount(), 2);
    QCOMPARE(form.FileGrid->Cell(0, 1), QString("Game"));
    QCOMPARE(form.FileGrid->Cell(1, 1), QString("1.2"));
    QCOMPARE(form.FileGrid->Cell(2, 1), QString("11.2"));

    // The same suite again: both lines, and the queue stays as it was.
    form.AddButton->click();
    QCOMPARE(LogMessages(form), (QStringList{"Midlet added to file list",
                                             "Midlet added to file list", "File already in list"}));
    QCOMPARE(form.Uploader().QueueCount(), std::size_t{1});
  }

  void addWithoutArchiveLogsAndQueuesNothing() {
    TempDir dir;
    TForm1 form(kAnyPort);
    Choose(form, QString::fromStdString(dir.Write("Lonely.jad", "MIDlet-Name: L\n")));
    form.AddButton->click();
    QCOMPARE(LogMessages(form), QStringList{"JAR archive not found"});
    QCOMPARE(form.Uploader().QueueCount(), std::size_t{0});
    QCOMPARE(form.FileGrid->Cell(0, 1), QString());
  }

  // A descriptor that is a FIFO neither freezes the window nor gets queued:
  // a box says why, and the log does not claim it was added.
  void addRefusesADescriptorThatIsNotARegularFile() {
    TempDir dir;
    TForm1 form(kAnyPort);
    dir.Write("Pipe.jar", "PK");
    const std::string pipe = dir.Path("Pipe.jad");
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    Choose(form, QString::fromStdString(pipe));
    BoxCatcher box;
    form.AddButton->click();
    QCOMPARE(box.Text,
             QString::fromStdString("Cannot open file \"" + pipe + "\". Not a regular file."));
    QCOMPARE(LogMessages(form), QStringList{});
    QCOMPARE(form.Uploader().QueueCount(), std::size_t{0});
  }

  void addCancelledDoesNothing() {
    TForm1 form(kAnyPort);
    form.SetDialogRunner([](QFileDialog&) { return std::optional<QString>(); });
    form.AddButton->click();
    QCOMPARE(form.logbox->count(), 0);
  }

  void typedNameWithoutExtensionTestsItsLastThreeCharactersReplaced() {
    TempDir dir;
    TForm1 form(kAnyPort);
    dir.Write("gjar", "PK");  // the archive path made from ".../game"
    Choose(form, QString::fromStdString(dir.Path("game")));
    BoxCatcher box;
    form.AddButton->click();
    // The archive exists, so the suite is queued; its descriptor ".../gjad"
    // does not, so the grid refresh fails and the error shows in a box.
    QCOMPARE(LogMessages(form), QStringList{"Midlet added to file list"});
    QCOMPARE(form.Uploader().QueueEntries(), std::vector<std::string>{dir.Path("gjar")});
    QCOMPARE(box.Text, QString("File not found."));
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.Title, QString::fromStdString(ui::ApplicationTitle(
                            QCoreApplication::applicationFilePath().toStdString())));
  }

  void removeTakesTheCurrentRowsSuite() {
    TempDir dir;
    TForm1 form(kAnyPort);
    for (const char* name : {"One", "Two", "Three"}) {
      Choose(form, Suite(dir, name, "1"));
      form.AddButton->click();
    }
    QCOMPARE(form.FileGrid->RowCount(), 4);
    form.FileGrid->SetRow(2);
    form.RemoveButton->click();
    QCOMPARE(form.FileGrid->RowCount(), 3);
    QCOMPARE(form.FileGrid->Cell(0, 1), QString("One"));
    QCOMPARE(form.FileGrid->Cell(0, 2), QString("Three"));
    QCOMPARE(LogMessages(form).last(), QString("Midlet removed"));
  }

  // Remove takes the suite the selected row shows: after a refresh that met
  // a descriptor it could not read (the broken suite has its own row), and
  // when a download has moved the queue since the grid was drawn.
  void removeTakesTheSelectedRowsSuiteAfterABrokenRefreshAndADownload() {
    TempDir dir;
    TForm1 form(kAnyPort);
    for (const char* name : {"One", "Two", "Three", "Four"}) {
      Choose(form, Suite(dir, name, "1"));
      form.AddButton->click();
    }
    std::filesystem::remove(dir.Path("Two.jad"));
    std::thread download([&form] {  // a handset takes "One"; its refresh meets "Two"
      bool empty = false;
      form.Uploader().AfterTaking((form.Uploader().TakeHeadArchive(empty), empty));
    });
    download.join();
    QTRY_COMPARE(form.FileGrid->RowCount(), 4);
    QCOMPARE(form.FileGrid->Cell(0, 1), QString("Two.jad"));
    QVERIFY(form.FileGrid->RowTinted(1));
    QCOMPARE(
        form.FileGrid->RowToolTip(1),
        QString("Handset would reject it: 906, the descriptor cannot be read (File not found)"));
    QCOMPARE(form.FileGrid->Cell(0, 2), QString("Three"));

    std::thread another([&form] {  // takes "Three", the first that opens; the grid is not redrawn
      bool empty = false;
      form.Uploader().TakeHeadArchive(empty);
    });
    another.join();
    form.FileGrid->SetRow(3);  // "Four", as the user sees it
    BoxCatcher box;            // the refresh after Remove still meets "Two"
    form.RemoveButton->click();
    QCOMPARE(box.Text, QString("File not found."));
    QCOMPARE(form.Uploader().QueueEntries(), std::vector<std::string>{dir.Path("Two.jar")});
    QCOMPARE(form.FileGrid->Cell(0, 1), QString("Two.jad"));
  }

  void removeOnAnEmptyQueueDoesNothing() {
    TForm1 form(kAnyPort);
    form.RemoveButton->click();
    QCOMPARE(form.logbox->count(), 0);
    QCOMPARE(form.FileGrid->RowCount(), 2);
  }

  void aboutShowsOneWindowAndKeepsTypedText() {
    TForm1 form(kAnyPort);
    TForm2 about;
    form.SetAboutWindow(&about);
    form.Button1->click();
    form.Button1->click();
    QVERIFY(about.isVisible());
    QCOMPARE(QApplication::topLevelWidgets().count(&about), 1);
    about.Memo1->appendPlainText("typed by the user");
    about.Button1->click();
    QVERIFY(about.isHidden());
    form.Button1->click();
    QVERIFY(about.isVisible());
    QVERIFY(about.Memo1->toPlainText().endsWith("typed by the user"));
  }

  void updatesFromOtherThreadsArriveThroughTheEventLoop() {
    TempDir dir;
    TForm1 form(kAnyPort);
    Choose(form, Suite(dir, "Game", "1"));
    form.AddButton->click();
    std::thread peer([&form] {
      form.Log("Sending x");
      bool empty = false;
      form.Uploader().TakeHeadArchive(empty);
      form.Uploader().AfterRemoval(empty);
    });
    peer.join();
    QCOMPARE(form.logbox->count(), 1);  // nothing touched the widgets off the main thread
    QTRY_COMPARE(form.logbox->count(), 4);
    QCOMPARE(LogMessages(form), (QStringList{"Midlet added to file list", "Sending x",
                                             "Midlet removed", "Midlet list is empty!"}));
    QCOMPARE(form.FileGrid->Cell(0, 1), QString());
    QCOMPARE(form.logbox->currentIndex(), 3);
  }

  // A flood of log lines from a connection thread: every line arrives, in
  // order, the newest is the current one, and the main thread's work for
  // all of them stays small however long the log grows.
  void floodOfLogLinesArrivesWholeAndCheaply() {
    constexpr int kLines = 100000;
    TForm1 form(kAnyPort);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const double before = ThreadSeconds();
    std::jthread peer([&form] {
      for (int i = 0; i < kLines; ++i) {
        form.Log("line " + std::to_string(i));
      }
    });
    QTRY_COMPARE_WITH_TIMEOUT(form.logbox->count(), kLines, 60000);
    const double spent = ThreadSeconds() - before;

    for (int i = 0; i < kLines; ++i) {
      if (testsupport::LogMessage(form.logbox->itemText(i)) != QString("line %1").arg(i)) {
        QFAIL(qPrintable("line " + QString::number(i) + " reads " + form.logbox->itemText(i)));
      }
    }
    QCOMPARE(form.logbox->currentIndex(), kLines - 1);
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d - line 99999$")
                .match(form.logbox->currentText())
                .hasMatch());
    if (!testsupport::kSanitized) {
      QVERIFY2(spent < 1.0, qPrintable(QString("main thread busy %1 s").arg(spent)));
    }
  }

  // While a connection thread keeps logging, with the log list open, the
  // window gets to its own events (here a queued call from another thread,
  // as a click reaches it through the event loop) within 100 ms.
  void windowAnswersWhileLinesKeepArriving() {
    using Clock = std::chrono::steady_clock;
    TForm1 form(kAnyPort);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Log("first");
    form.logbox->showPopup();
    std::atomic<bool> stop{false};
    std::atomic<int> logged{0};
    std::jthread peer([&] {
      // About a second of lines, in bursts as a flood of requests brings them.
      for (; logged < 50000 && !stop; ++logged) {
        form.Log("line " + std::to_string(logged));
        if (logged % 50 == 49) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      }
      stop = true;
    });
    qint64 worstMs = 0;
    int answered = 0;
    std::jthread prober([&] {
      while (!stop) {
        const Clock::time_point asked = Clock::now();
        QMetaObject::invokeMethod(
            &form,
            [&, asked] {
              const auto waited =
                  std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
              worstMs = std::max<qint64>(worstMs, waited.count());
              ++answered;
            },
            Qt::QueuedConnection);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    const bool ended = QTest::qWaitFor([&] { return stop.load(); }, 60000);
    stop = true;
    prober.join();
    peer.join();
    QTRY_COMPARE(form.logbox->count(), logged + 1);
    QCoreApplication::processEvents();  // the probes still queued
    // Opened again, the list holds every line, 13 pixels high, and shows the
    // newest selected.
    form.logbox->hidePopup();
    form.logbox->showPopup();
    QAbstractItemView* list = form.logbox->view();
    const QModelIndex newest = list->currentIndex();
    QCOMPARE(newest.row(), logged.load());
    QCOMPARE(list->visualRect(newest).height(), 13);
    QVERIFY(list->viewport()->rect().contains(list->visualRect(newest)));
    form.logbox->hidePopup();
    QVERIFY(ended);
    QVERIFY(answered > 10);
    if (!testsupport::kSanitized) {
      QVERIFY2(worstMs < 100, qPrintable(QString("waited %1 ms").arg(worstMs)));
    }
  }

  void rowsShowWhatAHandsetWouldSay() {
    TempDir dir;
    TForm1 form(kAnyPort);
    std::string fixtures = testsupport::FixturesDir() + "/opentty/";
    form.AddDescriptor(fixtures + "OpenTTY-J2ME.jad");
    // The same real suite with a descriptor that states one byte more.
    std::string jad = dir.Write("Off.jad", "");
    std::filesystem::copy_file(fixtures + "OpenTTY-J2ME.jar", dir.Path("Off.jar"));
    std::ifstream original(fixtures + "OpenTTY-J2ME.jad", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(original)), {});
    text.replace(text.find("61705"), 5, "61706");
    dir.Write("Off.jad", text);
    form.AddDescriptor(jad);

    QCOMPARE(form.FileGrid->Cell(0, 1), QString("OpenTTY"));
    QCOMPARE(form.FileGrid->Cell(2, 2), QString("61706"));
    QVERIFY(!form.FileGrid->RowTinted(1));
    QVERIFY(form.FileGrid->RowToolTip(1).startsWith("Handset should accept it"));
    QVERIFY(form.FileGrid->RowTinted(2));
    QCOMPARE(form.FileGrid->RowToolTip(2),
             QString("Handset would reject it: 904, the archive has 61705 bytes but the "
                     "descriptor says 61706"));
    QCOMPARE(LogMessages(form),
             (QStringList{"Midlet added to file list", "Midlet added to file list"}));

    // Removing the good suite moves the rejected one up, with its note.
    form.FileGrid->SetRow(1);
    form.RemoveButton->click();
    QVERIFY(form.FileGrid->RowTinted(1));
    form.RemoveButton->click();
    QVERIFY(!form.FileGrid->RowTinted(1));
    QCOMPARE(form.FileGrid->RowToolTip(1), QString());
  }

  void droppedDescriptorsAreAddedOneByOne() {
    TempDir dir;
    TForm1 form(kAnyPort);
    QString first = Suite(dir, "First", "1");
    QString second = Suite(dir, "Second", "2");
    QString other = QString::fromStdString(dir.Write("notes.txt", "hello"));
    QMimeData data;
    data.setUrls(
        {QUrl::fromLocalFile(first), QUrl::fromLocalFile(other), QUrl::fromLocalFile(second)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QCOMPARE(LogMessages(form),
             (QStringList{"Midlet added to file list", "Midlet added to file list"}));
    QCOMPARE(form.FileGrid->Cell(0, 1), QString("First"));
    QCOMPARE(form.FileGrid->Cell(0, 2), QString("Second"));

    // A drop of other files only is refused.
    QMimeData text;
    text.setUrls({QUrl::fromLocalFile(other)});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    refused.setAccepted(false);
    QApplication::sendEvent(&form, &refused);
    QVERIFY(!refused.isAccepted());
  }

  // Closing the window while a handset is half-way through an archive ends
  // the transfer as cancelled and the window goes without waiting on it.
  void closingTheWindowInTheMiddleOfAnArchiveEndsPromptly() {
    TempDir dir;
    dir.Write("Big.jar", std::string(8 * 1024 * 1024, 'b'));
    dir.Write("Big.jad", "MIDlet-Name: Big\r\n");
    auto form = std::make_unique<TForm1>(kAnyPort);
    form->AddDescriptor(dir.Path("Big.jad"));
    testsupport::RawClient client(form->NetHTTPServer1->Bindings().Item(0).Port);
    client.Send("GET /test/Big.jar HTTP/1.1\r\n\r\n");
    QVERIFY(client.Read(65536).starts_with("HTTP/1.1 200 OK\r\n"));
    QCOMPARE(form->Uploader().QueueCount(), std::size_t{0});

    form->Uploader().Dispatcher().Drain();
    const int allowed = form->NetHTTPServer1->TerminateWaitTime + 1000;
    QElapsedTimer closing;
    closing.start();
    form.reset();  // the client still holds the connection, reading nothing
    QVERIFY(closing.elapsed() < allowed);
    client.Read();
    QVERIFY(client.ServerClosed());
  }

  void errorTexts() {
    QCOMPARE(ui::WithFullStop("File not found"), std::string("File not found."));
    QCOMPARE(ui::WithFullStop("List index out of bounds (3)"),
             std::string("List index out of bounds (3)"));
    QCOMPARE(ui::WithFullStop("Midlet list is empty!"), std::string("Midlet list is empty!"));
    QCOMPARE(ui::WithFullStop("Done."), std::string("Done."));
    QCOMPARE(ui::WithFullStop("I/O error 32"), std::string("I/O error 32."));
    QCOMPARE(ui::WithFullStop(""), std::string(""));

    QCOMPARE(ui::ApplicationTitle("/usr/bin/Uploader"), std::string("Uploader"));
    QCOMPARE(ui::ApplicationTitle("C:PROJECT1.EXE"), std::string("C:project1"));
    QCOMPARE(ui::ApplicationTitle("/opt/my.tool.bin"), std::string("my"));

    std::string text = ui::StartupErrorText(
        net::ENetException("Could not bind socket. Address and port are already in use."),
        "Uploader");
    QVERIFY2(std::regex_match(text, std::regex("Exception ENetException in module Uploader at "
                                               "[0-9A-F]{16}\\.\r\nCould not bind socket\\. "
                                               "Address and port are already in use\\.\r\n")),
             text.c_str());
    std::string standard = ui::StartupErrorText(std::runtime_error("boom"), "Uploader");
    QVERIFY2(standard.starts_with("Exception std::runtime_error in module Uploader at ") &&
                 standard.ends_with(".\r\nboom.\r\n"),
             standard.c_str());
  }
};

QTEST_MAIN(WindowsTest)
#include "WindowsTest.moc"
