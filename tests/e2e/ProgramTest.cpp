// The program end to end on the handset's port 888: the real main window
// with its server, suites queued through the Add handler, and clients that
// behave like a handset (one of them curl). Run alone: it needs port 888.
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/JADinfo.h"
#include "net/NetErrors.h"
#include "tests/support/HandsetClient.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/SizedSuite.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowLog.h"
#include "ui/Startup.h"
#include "ui/TForm1.h"
#include "ui/TStringGrid.h"

using testsupport::HttpReply;
using testsupport::LogMessages;
using testsupport::TempDir;
using testsupport::WriteSizedSuite;

namespace {

constexpr int kPort = ui::TForm1::kServerPort;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The same GET through curl, a client nobody on this project wrote.
HttpReply CurlGet(const std::string& path) {
  std::string command = "curl -s -i --max-time 10 http://127.0.0.1:" + std::to_string(kPort) + path;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) {
    return {};
  }
  std::string bytes;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, pipe.get())) > 0;) {
    bytes.append(block, got);
  }
  return testsupport::ParseReply(bytes);
}

// The main window on port 888, or nothing when this user may not listen
// there (no root, no capability): such a run skips these tests.
std::unique_ptr<ui::TForm1> OpenWindowOnPort888(bool& notPermitted) {
  notPermitted = false;
  try {
    return std::make_unique<ui::TForm1>();
  } catch (const net::ENetSocketError& error) {
    notPermitted = error.ErrorNumber == 10013;
    if (!notPermitted) {
      throw;
    }
    return nullptr;
  }
}

// One install as a handset does it: descriptor, then the archive its
// MIDlet-Jar-URL names relative to the descriptor's URL.
struct Install {
  HttpReply Descriptor;
  std::string ArchivePath;
  HttpReply Archive;
};

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private:
  void Add(ui::TForm1& form, const std::string& descriptor) {
    QString chosen = QString::fromStdString(descriptor);
    form.SetDialogRunner([chosen](QFileDialog&) { return std::optional<QString>(chosen); });
    form.AddButton->click();
  }

 private slots:
  void initTestCase() { std::setlocale(LC_ALL, "C"); }

  void handsetInstallsTheQueuedSuitesInOrder() {
    bool notPermitted = false;
    std::unique_ptr<ui::TForm1> form = OpenWindowOnPort888(notPermitted);
    if (notPermitted) {
      QSKIP("this user may not listen on port 888 (run as root or grant cap_net_bind_service)");
    }
    TempDir dir;
    std::string fixtures = testsupport::FixturesDir() + "/opentty/";
    const std::vector<std::string> descriptors = {
        WriteSizedSuite(dir, "Alpha", 1000), fixtures + "OpenTTY-J2ME.jad",
        WriteSizedSuite(dir, "Gamma", 3 * 1024 * 1024 + 7)};
    for (const std::string& descriptor : descriptors) {
      Add(*form, descriptor);
    }
    QCOMPARE(form->FileGrid->RowCount(), 4);
    QCOMPARE(form->FileGrid->Cell(0, 2), QString("OpenTTY"));

    std::vector<Install> installs(3);
    std::atomic<bool> done{false};
    std::thread handset([&] {
      for (std::size_t i = 0; i < installs.size(); ++i) {
        Install& install = installs[i];
        install.Descriptor = i == 1 ? CurlGet("/test/getNextApp.jad")
                                    : testsupport::HttpGet(kPort, "/test/getNextApp.jad");
        install.ArchivePath = testsupport::ResolveAgainst(
            "/test/getNextApp.jad",
            testsupport::DescriptorValue(install.Descriptor.Body, "MIDlet-Jar-URL"));
        install.Archive = i == 1 ? CurlGet(install.ArchivePath)
                                 : testsupport::HttpGet(kPort, install.ArchivePath);
      }
      done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
    handset.join();

    const std::vector<std::string> names = {"Alpha.jar", "OpenTTY-J2ME.jar", "Gamma.jar"};
    QStringList expectedLog = {"Midlet added to file list", "Midlet added to file list",
                               "Midlet added to file list"};
    for (std::size_t i = 0; i < installs.size(); ++i) {
      const Install& install = installs[i];
      std::string archivePath = app::ArchivePathOf(descriptors[i]);
      QCOMPARE(install.Descriptor.Status, 200);
      QCOMPARE(install.Descriptor.Header("Content-Type"),
               std::string("text/vnd.sun.j2me.app-descriptor"));
      QCOMPARE(testsupport::DescriptorValue(install.Descriptor.Body, "MIDlet-Jar-URL"), names[i]);
      QCOMPARE(install.ArchivePath, "/test/" + names[i]);
      QCOMPARE(install.Archive.Status, 200);
      QCOMPARE(install.Archive.Header("Content-Type"), std::string("application/java-archive"));
      QCOMPARE(install.Archive.Header("Connection"), std::string("close"));
      std::string bytes = ReadFile(archivePath);
      QVERIFY(install.Archive.Body == bytes);
      QCOMPARE(std::to_string(install.Archive.Body.size()),
               testsupport::DescriptorValue(install.Descriptor.Body, "MIDlet-Jar-Size"));
      expectedLog << QString::fromStdString("Sending " + descriptors[i])
                  << QString::fromStdString("Sending " + archivePath) << "Midlet removed";
    }
    expectedLog << "Midlet list is empty!";
    QTRY_COMPARE(LogMessages(*form), expectedLog);
    QCOMPARE(form->FileGrid->RowCount(), 2);
    QCOMPARE(form->FileGrid->Cell(0, 1), QString());

    // With the queue empty every request is refused.
    for (const char* path : {"/test/getNextApp.jad", "/test/Alpha.jar"}) {
      HttpReply refused = testsupport::HttpGet(kPort, path);
      QCOMPARE(refused.Status, 500);
      QCOMPARE(refused.Body, std::string("List index out of bounds (0)"));
      QCOMPARE(refused.Header("Content-Type"), std::string("text/html"));
    }
    QCOMPARE(CurlGet("/test/getNextApp.jad").Body, std::string("List index out of bounds (0)"));
  }

  void secondCopyFailsAtStartupWithTheErrorBox() {
    bool notPermitted = false;
    std::unique_ptr<ui::TForm1> first = OpenWindowOnPort888(notPermitted);
    if (notPermitted) {
      QSKIP("this user may not listen on port 888");
    }
    QString title;
    QString text;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        title = box->windowTitle();
        text = box->text();
        box->accept();
      }
    });
    closer.start();
    int exitCode = ui::RunUploader(*qApp);
    closer.stop();
    QCOMPARE(exitCode, 1);
    QCOMPARE(title, QString("Application Error"));
    QVERIFY2(QRegularExpression("^Exception ENetCouldNotBindSocket in module e2e_tests at "
                                "[0-9A-F]{16}\\.\nCould not bind socket\\. Address and port are "
                                "already in use\\.\n$")
                 .match(text)
                 .hasMatch(),
             qPrintable(text));
    // The first copy goes on serving.
    QCOMPARE(testsupport::HttpGet(kPort, "/x.jar").Status, 500);
  }

  void theBuiltProgramServesOnPort888() {
    QProcess program;
    program.start(UPLOADER_BINARY, {});
    QVERIFY(program.waitForStarted());
    bool listening = testsupport::WaitUntil([] {
      try {
        testsupport::LoopbackSocket probe(kPort);
        return true;
      } catch (const std::exception&) {
        return false;
      }
    });
    if (!listening && program.state() != QProcess::Running) {
      QSKIP("the program could not listen on port 888 (not permitted for this user)");
    }
    QVERIFY(listening);
    HttpReply reply = CurlGet("/test/getNextApp.jad");
    QCOMPARE(reply.Status, 500);
    QCOMPARE(reply.Body, std::string("List index out of bounds (0)"));
    QCOMPARE(reply.Header("Server"), std::string("NetLibrary/1.0"));
    program.kill();
    program.waitForFinished();
  }
};

QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
