// The built program from the command line, as scripts, build pipelines,
// emulators and file managers run it: without a display for --help,
// --version, --check and --no-window, on ports the system picks (or
// reserves for the test), never on 888.
#include <signal.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/HandsetClient.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/PortReservation.h"
#include "tests/support/RawClient.h"
#include "tests/support/SizedSuite.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

using testsupport::HttpReply;
using testsupport::TempDir;
using testsupport::WriteSizedSuite;

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The real suite's descriptor, its path without "." or ".." parts (as the
// program logs a path it was given).
std::string RealDescriptor() {
  return std::filesystem::path(testsupport::FixturesDir() + "/opentty/OpenTTY-J2ME.jad")
      .lexically_normal()
      .string();
}

// The environment of a machine without a display; log times in the C
// locale's format.
QProcessEnvironment NoDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(name);
  }
  environment.insert("LC_ALL", "C");
  return environment;
}

QStringList Args(const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& argument : arguments) {
    list << QString::fromStdString(argument);
  }
  return list;
}

// The log lines' messages, each line checked for its "<time> - " start.
QStringList Messages(const QString& output) {
  QStringList messages;
  static const QRegularExpression line("^\\d\\d:\\d\\d:\\d\\d - (.*)$");
  for (const QString& text : output.split('\n', Qt::SkipEmptyParts)) {
    const QRegularExpressionMatch match = line.match(text);
    messages << (match.hasMatch() ? match.captured(1) : "not a log line: " + text);
  }
  return messages;
}

// The program under test, with its output kept apart.
class Program {
 public:
  explicit Program(const std::vector<std::string>& arguments,
                   QProcessEnvironment environment = NoDisplay(), const QString& folder = {}) {
    Process.setProcessEnvironment(environment);
    if (!folder.isEmpty()) {
      Process.setWorkingDirectory(folder);
    }
    Process.start(UPLOADER_BINARY, Args(arguments));
  }
  ~Program() {
    if (Process.state() != QProcess::NotRunning) {
      Process.kill();
      Process.waitForFinished();
    }
  }

  // The port of "Listening on <address>:<port>", 0 when it did not come.
  int WaitForListening(const QString& address = "0.0.0.0") {
    const QRegularExpression listening("^Listening on " + QRegularExpression::escape(address) +
                                       ":(\\d+)\\n$");
    for (int waited = 0; waited < 10000 && Process.state() != QProcess::NotRunning; waited += 20) {
      Process.waitForReadyRead(20);
      Err += Process.readAllStandardError();
      const QRegularExpressionMatch match = listening.match(QString::fromLocal8Bit(Err));
      if (match.hasMatch()) {
        return match.captured(1).toInt();
      }
    }
    return 0;
  }
  void Signal(int number) { ::kill(static_cast<pid_t>(Process.processId()), number); }
  // The exit code once it has ended by itself; -1 when it did not.
  int Finish() {
    if (!Process.waitForFinished(20000) || Process.exitStatus() != QProcess::NormalExit) {
      return -1;
    }
    Out += Process.readAllStandardOutput();
    Err += Process.readAllStandardError();
    return Process.exitCode();
  }
  QString Output() const { return QString::fromLocal8Bit(Out); }
  QString Errors() const { return QString::fromLocal8Bit(Err); }

  QProcess Process;

 private:
  QByteArray Out;
  QByteArray Err;
};

QJsonObject ReadReport(const std::string& path) {
  const QByteArray text = QByteArray::fromStdString(ReadFile(path));
  return QJsonDocument::fromJson(text).object();
}

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void helpAndVersionNeedNoDisplay() {
    Program help({"--help"});
    QCOMPARE(help.Finish(), 0);
    QVERIFY(help.Output().startsWith("Usage: Uploader [OPTION]... [DESCRIPTOR.jad]...\n"));
    // Every option the help explains, the README's section names too.
    const std::string readme = ReadFile(SOURCE_DIR "/README.md");
    const std::size_t section = readme.find("## Without a window");
    QVERIFY(section != std::string::npos);
    const std::string sectionText =
        readme.substr(section, readme.find("\n## ", section + 1) - section);
    for (const char* option : {"--no-window", "--port", "--bind", "--when-empty",
                               "--exit-when-empty", "--report", "--check", "--help", "--version"}) {
      QVERIFY2(help.Output().contains(option), option);
      QVERIFY2(sectionText.find(option) != std::string::npos, option);
    }
    Program version({"--version"});
    QCOMPARE(version.Finish(), 0);
    QCOMPARE(version.Output(), QString("Uploader (Java Uploader) 1.0\n"));
  }

  // A bad command line is refused with one line naming the option, before
  // anything starts (no display is needed to say so).
  void aBadCommandLineIsRefusedWithOneLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown option") << QStringList{"--colour"} << "Unknown option 'colour'.";
    QTest::newRow("missing value")
        << QStringList{"--no-window", "--port"} << "Missing value after '--port'.";
    QTest::newRow("port not a number")
        << QStringList{"--no-window", "--port", "88x"}
        << "invalid value '88x' for --port: give a number from 0 to 65535";
    QTest::newRow("port too high")
        << QStringList{"--port=65536"}
        << "invalid value '65536' for --port: give a number from 0 to 65535";
    QTest::newRow("port negative")
        << QStringList{"--no-window", "--port", "-1"}
        << "invalid value '-1' for --port: give a number from 0 to 65535";
    QTest::newRow("address")
        << QStringList{"--no-window", "--bind", "localhost"}
        << "invalid value 'localhost' for --bind: give a local IPv4 address such as 127.0.0.1";
    QTest::newRow("empty answer")
        << QStringList{"--no-window", "--when-empty=sometimes"}
        << "invalid value 'sometimes' for --when-empty: give error, not-found or wait";
    QTest::newRow("report in the window")
        << QStringList{"--report", "r.json"} << "option '--report' needs '--no-window'";
    QTest::newRow("exit in the window")
        << QStringList{"--exit-when-empty"} << "option '--exit-when-empty' needs '--no-window'";
    QTest::newRow("check with a server option")
        << QStringList{"--check", "--port", "8888", "Game.jad"}
        << "option '--port' cannot be used with '--check', which starts no server";
    QTest::newRow("check of nothing")
        << QStringList{"--check"} << "option '--check' needs at least one descriptor";
  }
  void aBadCommandLineIsRefusedWithOneLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    std::vector<std::string> list;
    for (const QString& argument : arguments) {
      list.push_back(argument.toStdString());
    }
    Program program(list);
    QCOMPARE(program.Finish(), 1);
    QCOMPARE(program.Errors(), "Uploader: " + error + "\n");
    QCOMPARE(program.Output(), QString());
  }

  void checkSaysWhatAHandsetWouldDo_data() {
    QTest::addColumn<QStringList>("suites");  // good, wrong size, missing
    QTest::addColumn<int>("exitCode");
    QTest::newRow("good") << QStringList{"good"} << 0;
    QTest::newRow("good and 904") << QStringList{"good", "904"} << 2;
    QTest::newRow("missing") << QStringList{"missing"} << 1;
    QTest::newRow("904 and missing") << QStringList{"904", "missing", "good"} << 1;
  }
  void checkSaysWhatAHandsetWouldDo() {
    QFETCH(QStringList, suites);
    QFETCH(int, exitCode);
    TempDir dir;
    const std::string wrongSize = WriteSizedSuite(dir, "WrongSize", 1000, 5);
    std::vector<std::string> arguments{"--check"};
    QString out;
    QString err;
    for (const QString& suite : suites) {
      if (suite == "good") {
        arguments.push_back(RealDescriptor());
        out += QString::fromStdString(RealDescriptor()) +
               ": Handset should accept it: name, version, vendor and size match the archive\n";
      } else if (suite == "904") {
        arguments.push_back(wrongSize);
        out += QString::fromStdString(wrongSize) +
               ": Handset would reject it: 904, the archive has 1000 bytes but the descriptor "
               "says 1005\n";
      } else {
        arguments.push_back(dir.Path("Missing.jad"));
        err += QString::fromStdString(dir.Path("Missing.jad")) + ": File not found\n";
      }
    }
    Program program(arguments);
    QCOMPARE(program.Finish(), exitCode);
    QCOMPARE(program.Output(), out);
    QCOMPARE(program.Errors(), err);
  }

  // Two suites to the test's handset client, the log on standard output
  // line by line, and the end once the queue is empty. A descriptor named
  // relative to the working folder is logged with its full path, as Add
  // logs a chosen file.
  void servesTwoSuitesAndExitsOnceTheQueueIsEmpty() {
    TempDir dir;
    const std::string alpha = WriteSizedSuite(dir, "Alpha", 3000);
    Program program(
        {"--no-window", "--port", "0", "--exit-when-empty", "Alpha.jad", RealDescriptor()},
        NoDisplay(), QString::fromStdString(dir.Path("")));
    const int port = program.WaitForListening();
    QVERIFY(port > 0);
    const std::vector<std::string> descriptors = {alpha, RealDescriptor()};
    for (const std::string& descriptor : descriptors) {
      const HttpReply served = testsupport::HttpGet(port, "/test/getNextApp.jad");
      QCOMPARE(served.Status, 200);
      const std::string archivePath =
          "/test/" + testsupport::DescriptorValue(served.Body, "MIDlet-Jar-URL");
      const HttpReply archive = testsupport::HttpGet(port, archivePath);
      QCOMPARE(archive.Status, 200);
      QVERIFY(archive.Body == ReadFile(descriptor.substr(0, descriptor.size() - 3) + "jar"));
    }
    QCOMPARE(program.Finish(), 0);
    QStringList expected{"Midlet added to file list", "Midlet added to file list"};
    for (const std::string& descriptor : descriptors) {
      const QString path = QString::fromStdString(descriptor);
      expected << "Sending " + path << "Sending " + path.chopped(3) + "jar"
               << "Midlet removed";
    }
    expected << "Midlet list is empty!";
    QCOMPARE(Messages(program.Output()), expected);
    QCOMPARE(program.Errors(), "Listening on 0.0.0.0:" + QString::number(port) + "\n");
  }

  // What a request on the empty queue gets, and a clean end on either
  // signal with nothing on standard output.
  void anEmptyQueueGetsTheChosenAnswer_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("retryAfter");
    QTest::addColumn<int>("signal");
    QTest::newRow("default") << QStringList{} << 500 << "" << SIGTERM;
    QTest::newRow("error") << QStringList{"--when-empty=error"} << 500 << "" << SIGINT;
    QTest::newRow("not-found") << QStringList{"--when-empty", "not-found"} << 404 << "" << SIGTERM;
    QTest::newRow("wait") << QStringList{"--when-empty=wait"} << 503 << "10" << SIGINT;
  }
  void anEmptyQueueGetsTheChosenAnswer() {
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, retryAfter);
    QFETCH(int, signal);
    std::vector<std::string> arguments{"--no-window", "--port", "0", "--bind", "127.0.0.1"};
    for (const QString& option : options) {
      arguments.push_back(option.toStdString());
    }
    Program program(arguments);
    const int port = program.WaitForListening("127.0.0.1");
    QVERIFY(port > 0);
    const HttpReply reply = testsupport::HttpGet(port, "/test/getNextApp.jad");
    QCOMPARE(reply.Status, status);
    QCOMPARE(QString::fromStdString(reply.Header("Retry-After")), retryAfter);
    if (status == 500) {
      QCOMPARE(reply.Body, std::string("List index out of bounds (0)"));
    }
    program.Signal(signal);
    QCOMPARE(program.Finish(), 0);
    QCOMPARE(program.Output(), QString());
  }

  // SIGTERM while an archive is on its way: the send is cancelled, its
  // suite counts as queued again, and the report holds every transfer.
  void sigtermMidArchiveCancelsTheSendAndWritesTheReport() {
    TempDir dir;
    const std::string small = WriteSizedSuite(dir, "Small", 2000);
    const std::string big = WriteSizedSuite(dir, "Big", 32 * 1024 * 1024);
    const std::string report = dir.Path("report.json");
    Program program({"--no-window", "--port", "0", "--exit-when-empty", "--report", report, small,
                     big, dir.Path("Missing.jad")});
    const int port = program.WaitForListening();
    QVERIFY(port > 0);
    QCOMPARE(testsupport::HttpGet(port, "/test/getNextApp.jad").Status, 200);
    QCOMPARE(testsupport::HttpGet(port, "/test/Small.jar").Body.size(), std::size_t{2000});
    testsupport::RawClient stalled(port);
    stalled.Send(testsupport::GetRequest("/test/Big.jar"));
    stalled.Read(65536);  // then it reads no more
    // The queue is empty, but an archive is still on its way.
    QTest::qWait(300);
    QCOMPARE(program.Process.state(), QProcess::Running);
    program.Signal(SIGTERM);
    QCOMPARE(program.Finish(), 0);

    const QStringList messages = Messages(program.Output());
    QCOMPARE(messages.size(), 10);
    QCOMPARE(messages[2], QString("JAR archive not found"));
    QCOMPARE(messages[8], QString("Midlet list is empty!"));
    QVERIFY2(QRegularExpression("^Sending cancelled: " +
                                QRegularExpression::escape(QString::fromStdString(big)).chopped(3) +
                                "jar \\(the server stopped, \\d+ of 33554432 bytes\\); queued "
                                "again$")
                 .match(messages[9])
                 .hasMatch(),
             qPrintable(messages[9]));

    const QJsonArray suites = ReadReport(report)["suites"].toArray();
    QCOMPARE(suites.size(), 2);  // the missing one was never queued
    const QJsonObject first = suites[0].toObject();
    QCOMPARE(first["descriptor"].toString(), QString::fromStdString(small));
    QCOMPARE(first["name"].toString(), QString("Small"));
    QCOMPARE(first["version"].toString(), QString("1.0"));
    QCOMPARE(first["verdict"].toObject()["code"].toInt(), 907);  // not a real JAR
    const QJsonArray sent = first["transfers"].toArray();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].toObject()["file"].toString(), QString("descriptor"));
    QCOMPARE(sent[0].toObject()["userAgent"].toString(), QString("Handset"));
    QCOMPARE(sent[0].toObject()["result"].toString(), QString("complete"));
    QCOMPARE(sent[1].toObject()["file"].toString(), QString("archive"));
    QCOMPARE(sent[1].toObject()["client"].toString(), QString("127.0.0.1"));
    QCOMPARE(sent[1].toObject()["bytesSent"].toInt(), 2000);
    QCOMPARE(sent[1].toObject()["bytesTotal"].toInt(), 2000);
    QCOMPARE(sent[1].toObject()["result"].toString(), QString("complete"));
    QVERIFY(sent[1].toObject()["start"].toString().endsWith('Z'));
    QVERIFY(sent[1].toObject().contains("durationMs"));
    const QJsonArray cut = suites[1].toObject()["transfers"].toArray();
    QCOMPARE(cut.size(), 1);
    const QJsonObject cancelled = cut[0].toObject();
    QCOMPARE(cancelled["result"].toString(), QString("cancelled"));
    QCOMPARE(cancelled["reason"].toString(), QString("the server stopped"));
    QCOMPARE(cancelled["queuedAgain"].toBool(), true);
    QVERIFY(cancelled["bytesSent"].toDouble() < cancelled["bytesTotal"].toDouble());
  }

  // A port in use ends the program with the start-up error's text and 1.
  void aBusyPortEndsWithTheStartupError() {
    TempDir dir;
    const std::string alpha = WriteSizedSuite(dir, "Alpha", 100);
    Program first({"--no-window", "--port", "0"});
    const int port = first.WaitForListening();
    QVERIFY(port > 0);
    Program second({"--no-window", "--port", std::to_string(port), alpha});
    QCOMPARE(second.Finish(), 1);
    QVERIFY2(QRegularExpression("^Exception ENetCouldNotBindSocket in module Uploader at "
                                "[0-9A-F]{16}\\.\\nCould not bind socket\\. Address and port are "
                                "already in use\\.\\n$")
                 .match(second.Errors())
                 .hasMatch(),
             qPrintable(second.Errors()));
    QCOMPARE(Messages(second.Output()), QStringList{"Midlet added to file list"});
    first.Signal(SIGTERM);
    QCOMPARE(first.Finish(), 0);
  }

  // "Open with" on a descriptor while a window serves the port: the new
  // process hands it over and exits 0, the window queues it behind the one
  // it was started with. Handing over needs no display (the new process has
  // neither a display nor a platform, only a Qt option it never uses). A
  // window-less start never hands over. Qt's own options (here the
  // platform) still reach the window's application.
  void aWindowTakesDescriptorsOpenedLater() {
    TempDir dir;
    const std::string alpha = WriteSizedSuite(dir, "Alpha", 100);
    const std::string beta = WriteSizedSuite(dir, "Beta", 200);
    QProcessEnvironment environment = NoDisplay();
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.Path("")));
    testsupport::PortReservation reserved;
    const std::string port = std::to_string(reserved.Port());
    Program window({"-platform", "offscreen", "--port", port, alpha}, environment);
    QVERIFY(testsupport::WaitUntil(
        [&] { return std::filesystem::exists(dir.Path("java-uploader-" + port)); }, 10000));

    Program opened({"--port", port, beta, "-style", "Fusion"}, environment);
    QCOMPARE(opened.Finish(), 0);
    QCOMPARE(opened.Errors(), QString());
    Program windowless({"--no-window", "--port", port, beta}, environment);
    QCOMPARE(windowless.Finish(), 1);
    QVERIFY(windowless.Errors().contains("Could not bind socket"));

    for (const char* name : {"Alpha", "Beta"}) {
      const HttpReply served = testsupport::HttpGet(reserved.Port(), "/test/getNextApp.jad");
      QCOMPARE(testsupport::DescriptorValue(served.Body, "MIDlet-Name"), std::string(name));
      QCOMPARE(testsupport::HttpGet(reserved.Port(), std::string("/test/") + name + ".jar").Status,
               200);
    }
    window.Signal(SIGTERM);
    QCOMPARE(window.Finish(), 0);
    QVERIFY(!std::filesystem::exists(dir.Path("java-uploader-" + port)));
  }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
