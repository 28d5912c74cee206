// What the main window shows and offers beyond its classic controls, on the
// offscreen platform: the transfers in the tool bar, arranging the queue,
// adding several descriptors at once.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <clocale>
#include <memory>
#include <string>

#include "http/TNetHTTPServer.h"
#include "tests/support/RawClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/WindowLog.h"
#include "ui/ConnectWindow.h"
#include "ui/QrCode.h"
#include "ui/RequestDetails.h"
#include "ui/TForm1.h"
#include "ui/TStringGrid.h"
#include "ui/TransferStrip.h"

using testsupport::LogMessages;
using testsupport::TempDir;
using ui::TForm1;

namespace {

constexpr int kAnyPort = 0;

int PortOf(TForm1& form) {
  return form.NetHTTPServer1->Bindings().Item(0).Port;
}

// The names the grid shows, row 1 first.
QStringList GridNames(TForm1& form) {
  QStringList names;
  for (int row = 1; row < form.FileGrid->RowCount(); ++row) {
    names << form.FileGrid->Cell(0, row);
  }
  return names;
}

}  // namespace

class WindowFeaturesTest : public QObject {
  Q_OBJECT

 private:
  // Makes a suite in dir; returns its descriptor path.
  static QString Suite(TempDir& dir, const std::string& name, const std::string& archive = "PK") {
    dir.Write(name + ".jar", archive);
    return QString::fromStdString(
        dir.Write(name + ".jad", "MIDlet-Name: " + name + "\r\nMIDlet-Version: 1.0\r\n"));
  }

 private slots:
  void initTestCase() { std::setlocale(LC_ALL, "C"); }

  // Ctrl+Up and Ctrl+Down move the current suite and keep it current; a row
  // dragged onto another takes its place. The queue follows the grid.
  void keysAndDraggingArrangeTheQueue() {
    TempDir dir;
    TForm1 form(kAnyPort);
    for (const char* name : {"A", "B", "C"}) {
      form.AddDescriptor(Suite(dir, name).toStdString());
    }
    form.FileGrid->SetRow(3);
    QTest::keyClick(form.FileGrid, Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(GridNames(form), (QStringList{"A", "C", "B"}));
    QCOMPARE(form.FileGrid->Row(), 2);
    QTest::keyClick(form.FileGrid, Qt::Key_Up, Qt::ControlModifier);
    QTest::keyClick(form.FileGrid, Qt::Key_Up, Qt::ControlModifier);  // at the top already
    QCOMPARE(GridNames(form), (QStringList{"C", "A", "B"}));
    QCOMPARE(form.FileGrid->Row(), 1);
    QTest::keyClick(form.FileGrid, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(GridNames(form), (QStringList{"A", "C", "B"}));

    // Row 3 (B) dragged onto row 1, then row 1 (B) dropped below the last row.
    QAbstractItemModel* model = form.FileGrid->model();
    form.FileGrid->SetRow(3);
    std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(2, 0)}));
    QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model->index(0, 1)));
    QCOMPARE(GridNames(form), (QStringList{"B", "A", "C"}));
    form.FileGrid->SetRow(1);
    dragged.reset(model->mimeData({model->index(0, 0)}));
    QVERIFY(model->dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    QCOMPARE(GridNames(form), (QStringList{"A", "C", "B"}));
    const auto entries = form.Uploader().QueueEntries();
    QCOMPARE(QString::fromStdString(entries.back()), QString::fromStdString(dir.Path("B.jar")));
    QCOMPARE(LogMessages(form).count("Midlet added to file list"), 3);
    QCOMPARE(form.logbox->count(), 3);  // moving logs nothing
  }

  // The real dialog: Qt's own, several files selected in its list, queued in
  // the order the list shows them whatever order they were picked in.
  void addQueuesSeveralChosenDescriptorsInListedOrder() {
    TempDir dir;
    for (const char* name : {"Game10", "game2", "Alpha"}) {
      Suite(dir, name);
    }
    TForm1 form(kAnyPort);
    QVERIFY(form.OpenDialog1->testOption(QFileDialog::DontUseNativeDialog));
    form.OpenDialog1->setDirectory(QString::fromStdString(dir.Path("")));
    QStringList listed;
    QTimer::singleShot(0, [&] {
      auto* list = form.OpenDialog1->findChild<QAbstractItemView*>("listView");
      // A failed check returns from here: the dialog is closed all the same.
      auto closeAnyway = qScopeGuard([&] { form.OpenDialog1->reject(); });
      QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 3);
      for (int row : {2, 0, 1}) {
        const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
        list->selectionModel()->select(index,
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
      }
      listed = QStringList(3);
      for (int row = 0; row < 3; ++row) {
        listed[row] = list->model()->index(row, 0, list->rootIndex()).data().toString();
        listed[row].chop(4);  // ".jad"
      }
      closeAnyway.dismiss();
      form.OpenDialog1->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    });
    form.AddButton->click();
    QCOMPARE(listed.first(), QString("Alpha"));
    QCOMPARE(GridNames(form), listed);
    QCOMPARE(LogMessages(form), QStringList(3, "Midlet added to file list"));
  }

  // A download shows its name and progress while it goes and leaves the
  // strip a moment after its last byte.
  void transferProgressIsShownThenCleared() {
    TempDir dir;
    TForm1 form(kAnyPort);
    const std::string archive(4 * 1024 * 1024, 'b');
    form.AddDescriptor(Suite(dir, "Big", archive).toStdString());
    form.show();
    testsupport::RawClient client(PortOf(form));
    client.Send("GET /test/Big.jar HTTP/1.1\r\n\r\n");
    QVERIFY(client.Read(65536).size() >= 65536);
    QTRY_COMPARE(form.Transfers->Lines().size(), qsizetype{1});
    QVERIFY2(form.Transfers->Lines()[0].startsWith("Big.jar: "),
             qPrintable(form.Transfers->Lines()[0]));
    QVERIFY2(form.Transfers->Lines()[0].contains(" of 4.0 MB"),
             qPrintable(form.Transfers->Lines()[0]));
    QVERIFY(!form.Transfers->Broken(0));
    QVERIFY(form.Transfers->toolTip().contains("to 127.0.0.1"));

    QVERIFY(client.ReadToClose());
    QTRY_VERIFY(form.Transfers->Lines().value(0).startsWith("Big.jar: sent, 4.0 of 4.0 MB"));
    QTRY_VERIFY_WITH_TIMEOUT(form.Transfers->Lines().isEmpty(), 4000);
  }

  void transferTextsSayBytesRateAndTimeLeft_data() {
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("text");
    const int sending = static_cast<int>(app::TransferOutcome::Sending);
    QTest::newRow("kilobytes") << qint64{30720} << qint64{61440} << 3072.0 << sending
                               << "30.0 of 60.0 KB, 3.0 KB/s, 0:10 left";
    QTest::newRow("no rate yet") << qint64{0} << qint64{900} << 0.0 << sending << "0 of 900 B";
    QTest::newRow("a part of a second left counts as a second")
        << qint64{1000} << qint64{1500} << 1000.0 << sending
        << "1.0 of 1.5 KB, 1000 B/s, 0:01 left";
    QTest::newRow("hours") << qint64{0} << qint64{64} * 1024 * 1024 << 10240.0 << sending
                           << "0.0 of 64.0 MB, 10.0 KB/s, 1:49:14 left";
    QTest::newRow("complete") << qint64{900} << qint64{900} << 500.0
                              << static_cast<int>(app::TransferOutcome::Complete)
                              << "sent, 900 of 900 B";
    QTest::newRow("failed") << qint64{300} << qint64{900} << 500.0
                            << static_cast<int>(app::TransferOutcome::Failed)
                            << "failed: Socket Error # 10054; queued again";
  }
  void transferTextsSayBytesRateAndTimeLeft() {
    QFETCH(qint64, sent);
    QFETCH(qint64, total);
    QFETCH(double, rate);
    QFETCH(int, outcome);
    QFETCH(QString, text);
    app::Transfer transfer;
    transfer.BytesSent = sent;
    transfer.BytesTotal = total;
    transfer.Outcome = static_cast<app::TransferOutcome>(outcome);
    transfer.Reason = "Socket Error # 10054";
    transfer.QueuedAgain = true;
    QCOMPARE(ui::TransferStateText(transfer, rate), text);
  }

  // A client that goes in the middle: the strip turns red with the reason,
  // and the suite is back in row 1 of the grid.
  void failedTransferIsShownInRedAndTheSuiteIsBackInItsRow() {
    TempDir dir;
    TForm1 form(kAnyPort);
    form.AddDescriptor(Suite(dir, "Big", std::string(32 * 1024 * 1024, 'b')).toStdString());
    form.AddDescriptor(Suite(dir, "Next").toStdString());
    {
      testsupport::RawClient client(PortOf(form));
      client.Send("GET /test/Big.jar HTTP/1.1\r\n\r\n");
      QVERIFY(client.Read(65536).size() >= 65536);
      QTRY_COMPARE(GridNames(form), QStringList{"Next"});
      client.Reset();
    }
    QTRY_VERIFY(form.Transfers->Lines().size() == 1 && form.Transfers->Broken(0));
    const QString line = form.Transfers->Lines()[0];
    QVERIFY2(line.startsWith("Big.jar: failed: ") && line.endsWith("; queued again"),
             qPrintable(line));
    QTRY_COMPARE(GridNames(form), (QStringList{"Big", "Next"}));
  }

  // Each request gets its details line (who, what, status, bytes, time,
  // User-Agent), in the details view and the log's tooltip; the log keeps
  // exactly its own lines.
  void requestDetailsTellWhoAskedAndWhatTheyGot() {
    TempDir dir;
    TForm1 form(kAnyPort);
    form.AddDescriptor(Suite(dir, "Game").toStdString());
    const std::string descriptor =
        testsupport::Exchange(
            PortOf(form), "GET /test/getNextApp.jad HTTP/1.1\r\nUser-Agent: Nokia6300/2.0\r\n\r\n")
            .Bytes;
    const std::string archive =
        testsupport::Exchange(PortOf(form), "GET /test/Game.jar HTTP/1.0\r\n\r\n").Bytes;
    QTRY_COMPARE(form.Requests->Lines().size(), qsizetype{2});
    const QString first = form.Requests->Lines()[0];
    const QString second = form.Requests->Lines()[1];
    QVERIFY2(first.contains(QString("  127.0.0.1  GET /test/getNextApp.jad  200  %1 bytes  ")
                                .arg(descriptor.size())) &&
                 first.endsWith(" ms  User-Agent: Nokia6300/2.0"),
             qPrintable(first));
    QVERIFY2(
        second.contains(QString("  GET /test/Game.jar  200  %1 bytes  ").arg(archive.size())) &&
            second.endsWith("User-Agent: (none)"),
        qPrintable(second));
    QVERIFY(form.logbox->toolTip().contains(first + "\n" + second));
    QCOMPARE(LogMessages(form),
             (QStringList{"Midlet added to file list",
                          "Sending " + QString::fromStdString(dir.Path("Game.jad")),
                          "Sending " + QString::fromStdString(dir.Path("Game.jar")),
                          "Midlet removed", "Midlet list is empty!"}));
  }

  // Reachable addresses first in the order given, loopback last, each
  // once, with its URL; the QR code and the copy follow the selection.
  void connectWindowListsAddressesWithTheirUrlsAndCodes() {
    ui::ConnectWindow::ServerState server{888, true};
    const auto interfaces = [] {
      return std::vector<ui::HostAddress>{{"lo", "127.0.0.1", true},
                                          {"eth0", "192.168.1.20", false},
                                          {"wlan0", "10.0.0.7", false},
                                          {"eth0:1", "192.168.1.20", false}};
    };
    ui::ConnectWindow window(
        nullptr, [&] { return server; }, interfaces);
    QCOMPARE(window.Addresses->count(), 3);
    const QString first = "http://192.168.1.20:888/test/getNextApp.jad";
    QCOMPARE(window.Addresses->item(0)->text(), "192.168.1.20  (eth0)\n" + first);
    QVERIFY(window.Addresses->item(1)->text().startsWith("10.0.0.7  (wlan0)\n"));
    QCOMPARE(window.Addresses->item(2)->text(),
             QString("127.0.0.1  (lo, this computer only)\n"
                     "http://127.0.0.1:888/test/getNextApp.jad"));
    QCOMPARE(window.SelectedUrl(), first);
    QCOMPARE(window.Code->Text(), first);
    // 43 bytes at level M need version 4: 33 modules and the quiet zones.
    const QImage& code = window.Code->Image();
    QCOMPARE(code.size(), QSize(41, 41));
    QCOMPARE(code.pixelIndex(4, 4), 1);  // the finder square's dark ring
    QCOMPARE(code.pixelIndex(5, 5), 0);  // its light ring
    QCOMPARE(code.pixelIndex(6, 6), 1);  // its dark core
    QCOMPARE(code.pixelIndex(3, 3), 0);  // the quiet zone
    QVERIFY(!window.Status->text().contains("not listening"));

    window.Addresses->setCurrentRow(1);
    QCOMPARE(window.Code->Text(), QString("http://10.0.0.7:888/test/getNextApp.jad"));
    window.CopyButton->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), window.SelectedUrl());

    server.Listening = false;
    window.Refresh();
    QVERIFY2(window.Status->text().contains("not listening"), qPrintable(window.Status->text()));
  }

  // The tool bar button opens the window on this computer's addresses and
  // the port the server listens on.
  void connectButtonOpensTheWindowOnTheServersPort() {
    TForm1 form(kAnyPort);
    form.ConnectButton->click();
    QVERIFY(form.Connect() != nullptr && form.Connect()->isVisible());
    const QString loopbackUrl = ui::NextSuiteUrl("127.0.0.1", PortOf(form));
    const QListWidget* list = form.Connect()->Addresses;
    QVERIFY(list->count() > 0);
    QVERIFY2(list->item(list->count() - 1)->text().endsWith(loopbackUrl),
             qPrintable(list->item(list->count() - 1)->text()));
    form.ConnectButton->click();  // shown again, not made twice
    QCOMPARE(form.findChildren<QWidget*>("ConnectWindow").size(), qsizetype{1});
  }
};

QTEST_MAIN(WindowFeaturesTest)
#include "WindowFeaturesTest.moc"
