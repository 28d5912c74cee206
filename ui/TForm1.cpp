#include "ui/TForm1.h"

#include <QAbstractItemView>
#include <QCollator>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "app/JADinfo.h"
#include "app/ServerSettings.h"
#include "app/SuiteQueueing.h"
#include "base/FileHandle.h"
#include "http/TNetHTTPServer.h"
#include "ui/ConnectWindow.h"
#include "ui/ErrorBox.h"
#include "ui/LocalText.h"
#include "ui/TForm2.h"
#include "ui/TStringGrid.h"
#include "ui/TransferStrip.h"
#include "ui/WindowStyle.h"

namespace ui {

namespace {

// Drop-down list items 13 pixels high.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
  }
};

// The local descriptor files among dropped URLs, in their order.
QStringList DroppedDescriptors(const QMimeData* data) {
  QStringList descriptors;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile() && url.toLocalFile().endsWith(".jad", Qt::CaseInsensitive)) {
      descriptors << url.toLocalFile();
    }
  }
  return descriptors;
}

// A window of the main window's opens over its middle rather than wherever
// the system would put a new window.
void CenterOnWindow(QWidget& window, const QWidget& over) {
  window.move(over.frameGeometry().center() - window.rect().center());
}

// A small QR code: three finder squares and a few modules.
QIcon ConnectIcon() {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  for (const QPoint corner : {QPoint(1, 1), QPoint(10, 1), QPoint(1, 10)}) {
    painter.fillRect(QRect(corner, QSize(5, 5)), Qt::black);
    painter.fillRect(QRect(corner + QPoint(1, 1), QSize(3, 3)), Qt::white);
    painter.fillRect(QRect(corner + QPoint(2, 2), QSize(1, 1)), Qt::black);
  }
  for (const QPoint module : {QPoint(10, 10), QPoint(12, 11), QPoint(14, 13), QPoint(11, 14),
                              QPoint(7, 3), QPoint(7, 8), QPoint(3, 7), QPoint(13, 7)}) {
    painter.fillRect(QRect(module, QSize(2, 2)), Qt::black);
  }
  return QIcon(picture);
}

QStringList RunModally(QFileDialog& dialog) {
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

// Qt's own dialog, alike on every desktop: it accepts a typed name of a file
// that does not exist (a desktop's native dialog may refuse it), and several
// descriptors may be selected at once. The file mode that accepts any name
// selects single files only, so the lists are opened up after it is set.
void AllowSeveralFiles(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::AnyFile);
  for (QAbstractItemView* view : dialog.findChildren<QAbstractItemView*>()) {
    if (view->objectName() == "listView" || view->objectName() == "treeView") {
      view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
  }
}

// The files in the order the dialog lists them: by name, sorted as its list
// sorts (letter case aside, numbers by their value where the platform's
// collation knows them), whatever order they were picked in.
QStringList InListedOrder(QStringList files) {
  QCollator byName;
  byName.setCaseSensitivity(Qt::CaseInsensitive);
  byName.setNumericMode(true);
  std::stable_sort(files.begin(), files.end(), [&](const QString& a, const QString& b) {
    return byName.compare(QFileInfo(a).fileName(), QFileInfo(b).fileName()) < 0;
  });
  return files;
}

}  // namespace

TForm1::TForm1(int serverPort, const std::string& serverAddress,
               app::EmptyQueueAnswer whenEmpty)
    : DrainTimer(new QTimer(this)),  // owned by the window
      Core(*this),
      RunDialog(RunModally) {
  DrainTimer->setSingleShot(true);
  connect(DrainTimer, &QTimer::timeout, this, [this] { DrainNow(); });
  Handler.SetWhenEmpty(whenEmpty);
  BuildControls();
  BuildServer(serverPort, serverAddress);
  SettingsApplied();
  FormCreate();
}

TForm1::~TForm1() {
  // Connection threads log and refresh through this window: they must all
  // have ended before any part of it goes. Archives cut off by the stop
  // count as cancelled, not failed.
  Core.BeginShutdown();
  NetHTTPServer1.reset();
}

void TForm1::BuildControls() {
  setObjectName("Form1");
  setAcceptDrops(true);
  setWindowTitle("Quorvane XXXX Java Uploader");
  ApplyClassicLook(*this);
  // Outer frame 373 x 314 at (259, 251): a sizeable frame of 4 pixels on each
  // side and a 19-pixel caption leave a client area of 365 x 287.
  move(259, 251);
  resize(365, 287);

  BuildToolBar();

  BuildLogBox();
  BuildRequestDetails();

  FileGrid = new TStringGrid(this);  // owned by the window
  FileGrid->setObjectName("FileGrid");
  FileGrid->setGeometry(0, 28, 361, 225);

  OpenDialog1 = new QFileDialog(this);  // owned by the window
  OpenDialog1->setObjectName("OpenDialog1");
  OpenDialog1->setNameFilter("Java (*.jad)");
  OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
  AllowSeveralFiles(*OpenDialog1);
  FileGrid->OnMoveRow = [this](int row, int toRow) {
    try {
      MoveSuiteRow(row, toRow);
    } catch (const std::exception& error) {
      ShowHandlerError(this, error);
    }
  };

  setTabOrder(AddButton, RemoveButton);
  setTabOrder(RemoveButton, Button1);
  setTabOrder(Button1, logbox);
  setTabOrder(logbox, FileGrid);
}

void TForm1::BuildLogBox() {
  logbox = new QComboBox(this);  // owned by the window
  logbox->setObjectName("logbox");
  logbox->setGeometry(0, 255, 361, 21);
  logbox->setEditable(true);
  logbox->setInsertPolicy(QComboBox::NoInsert);
  // The edit field's completer matched its text against every line each
  // time a line was added or selected, so each line cost more the longer
  // the log grew; a log has nothing to complete, so it goes (the list
  // deletes the completer it made).
  logbox->setCompleter(nullptr);
  logbox->setItemDelegate(new FixedHeightDelegate(logbox));
  // Every item is 13 pixels high: the open list lays its items out from one
  // item's size instead of measuring each line's text again whenever lines
  // are added.
  if (auto* list = qobject_cast<QListView*>(logbox->view())) {
    list->setUniformItemSizes(true);
  }
  logbox->setEditText("View Log");
}

void TForm1::BuildRequestDetails() {
  Requests = new RequestDetails(this);  // owned by the window
  // The edit field keeps its own menu (copying a line); the details come
  // after it.
  const auto offerDetails = [this](QWidget* source, const QPoint& at, QMenu* menu) {
    std::unique_ptr<QMenu> owned(menu ? menu : new QMenu(source));
    if (!owned->isEmpty()) {
      owned->addSeparator();
    }
    owned->addAction("Request details...", this, [this] {
      if (!Requests->isVisible()) {
        CenterOnWindow(*Requests, *this);
      }
      Requests->show();
      Requests->raise();
    });
    owned->exec(source->mapToGlobal(at));
  };
  QLineEdit* edit = logbox->lineEdit();
  edit->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edit, &QWidget::customContextMenuRequested, this, [edit, offerDetails](QPoint at) {
    offerDetails(edit, at, edit->createStandardContextMenu());
  });
  logbox->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(logbox, &QWidget::customContextMenuRequested, this,
          [this, offerDetails](QPoint at) { offerDetails(logbox, at, nullptr); });
}

void TForm1::BuildToolBar() {
  ToolBar1 = new QToolBar(this);  // owned by the window
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setGeometry(0, 0, width(), 29);

  // The buttons sit at fixed places inside the bar rather than in its layout.
  auto makeButton = [this](const char* name, const char* caption, int left) {
    auto* button = new QPushButton(caption, ToolBar1);  // owned by the tool bar
    button->setObjectName(name);
    button->setGeometry(left, 2, 75, 22);
    return button;
  };
  AddButton = makeButton("AddButton", "Add", 0);
  RemoveButton = makeButton("RemoveButton", "Remove", 75);
  ToolButton1 = new QFrame(ToolBar1);  // owned by the tool bar
  ToolButton1->setObjectName("ToolButton1");
  ToolButton1->setFrameShape(QFrame::VLine);
  ToolButton1->setFrameShadow(QFrame::Sunken);
  ToolButton1->setGeometry(150, 2, 8, 22);
  Button1 = makeButton("Button1", "About", 158);

  OnClick(AddButton, &TForm1::AddButtonClick);
  OnClick(RemoveButton, &TForm1::RemoveButtonClick);
  OnClick(Button1, &TForm1::Button1Click);
  BuildToolBarExtras();
}

void TForm1::BuildToolBarExtras() {
  ConnectButton = new QToolButton(ToolBar1);  // owned by the tool bar
  ConnectButton->setObjectName("ConnectButton");
  ConnectButton->setIcon(ConnectIcon());
  ConnectButton->setToolTip("Connect a handset: this computer's addresses and a QR code");
  ConnectButton->setAccessibleName("Connect a handset");
  ConnectButton->setGeometry(236, 2, 24, 22);
  connect(ConnectButton, &QToolButton::clicked, this, [this] { ConnectButtonClick(); });
  Transfers = new TransferStrip(ToolBar1);  // owned by the tool bar
  Transfers->setObjectName("Transfers");
  PlaceToolBarExtras();
}

// The transfers take what the tool bar has right of the extra button, as
// wide as it is.
void TForm1::PlaceToolBarExtras() {
  constexpr int kStripLeft = 264;
  Transfers->setGeometry(kStripLeft, 0, std::max(0, ToolBar1->width() - kStripLeft - 2), 29);
}

void TForm1::ConnectButtonClick() {
  if (!ConnectHelp) {
    ConnectHelp = new ConnectWindow(this, [this] {  // owned by the window
      const bool listening = NetHTTPServer1->Active() && NetHTTPServer1->Bindings().Count() > 0;
      return ConnectWindow::ServerState{
          listening ? NetHTTPServer1->Bindings().Item(0).Port : NetHTTPServer1->DefaultPort(),
          listening};
    });
    CenterOnWindow(*ConnectHelp, *this);
  }
  ConnectHelp->show();
  ConnectHelp->raise();
  ConnectHelp->activateWindow();
}

void TForm1::BuildServer(int port, const std::string& address) {
  NetHTTPServer1 = std::make_unique<http::TNetHTTPServer>();
  http::TNetHTTPServer& server = *NetHTTPServer1;
  server.BeginLoading();
  server.SetDefaultPort(port);
  if (!address.empty()) {
    net::TNetSocketHandle& binding = server.Bindings().Add();
    binding.IP = address;
    binding.Port = port;
  }
  app::ApplyServerSettings(server);
  server.OnConnect = [this](net::TNetPeerThread& thread) { NetHTTPServer1Connect(thread); };
  server.OnCommandGet = [this](net::TNetPeerThread& thread, http::TNetHTTPRequestInfo& request,
                               http::TNetHTTPResponseInfo& response) {
    NetHTTPServer1CommandGet(thread, request, response);
  };
  server.OnRequestDone = [this](const http::TNetHTTPRequestSummary& summary) {
    NetHTTPServer1RequestDone(summary);
  };
  server.SetActive(true);  // recorded while the settings are applied
}

void TForm1::SettingsApplied() {
  // Binds the port on every local address and starts accepting. Requests
  // that arrive before FormCreate find an empty queue.
  NetHTTPServer1->Loaded();
}

void TForm1::NetHTTPServer1Connect(net::TNetPeerThread&) {}

void TForm1::NetHTTPServer1CommandGet(net::TNetPeerThread&, http::TNetHTTPRequestInfo& ARequestInfo,
                                      http::TNetHTTPResponseInfo& AResponseInfo) {
  Handler.CommandGet(ARequestInfo, AResponseInfo);
}

void TForm1::NetHTTPServer1RequestDone(const http::TNetHTTPRequestSummary& summary) {
  if (ArrivingRequests.Put(RequestArrival{summary, FromBytes(Core.LogTime())})) {
    QMetaObject::invokeMethod(
        this, [this] { ShowArrivedRequests(); }, Qt::QueuedConnection);
  }
}

void TForm1::ShowArrivedRequests() {
  constexpr int kRequestsInToolTip = 8;
  const std::vector<RequestArrival> arrived = ArrivingRequests.Take();
  if (arrived.empty()) {
    return;
  }
  Requests->Append(arrived);
  logbox->setToolTip("Newest requests:\n" + Requests->Newest(kRequestsInToolTip) +
                     "\n(Right-click the log for every request.)");
}

void TForm1::FormCreate() {
  for (const char* caption : {"Midlet Name", "Version", "Size"}) {
    for (int col = 0; col < FileGrid->columnCount(); ++col) {
      if (FileGrid->Cell(col, 0).isEmpty()) {
        FileGrid->SetCell(col, 0, caption);
        break;
      }
    }
  }
  Core.CreateQueue();
}

void TForm1::OnClick(QPushButton* button, void (TForm1::*handler)(QObject*)) {
  connect(button, &QPushButton::clicked, this, [this, button, handler] {
    try {
      (this->*handler)(button);
    } catch (const std::exception& error) {
      ShowHandlerError(this, error);
    }
  });
}

void TForm1::SetDialogRunner(DialogRunner runner) {
  RunDialog = [runner = std::move(runner)](QFileDialog& dialog) {
    const std::optional<QString> chosen = runner(dialog);
    return chosen ? QStringList{*chosen} : QStringList();
  };
}

// One chosen file is added as it always was, its errors ending the handler.
// Of several, each is added as if chosen alone: one that fails shows its
// error and the others are still added.
void TForm1::AddButtonClick(QObject*) {
  const QStringList chosen = InListedOrder(RunDialog(*OpenDialog1));
  if (chosen.size() == 1) {
    AddDescriptor(QFile::encodeName(chosen.first()).toStdString());
    return;
  }
  for (const QString& descriptor : chosen) {
    try {
      AddDescriptor(QFile::encodeName(descriptor).toStdString());
    } catch (const std::exception& error) {
      ShowHandlerError(this, error);
    }
  }
}

void TForm1::MoveSuiteRow(int row, int toRow) {
  if (Core.MoveSuite(row, toRow)) {
    FileGrid->SetRow(toRow);
  }
}

void TForm1::AddDescriptor(const std::string& descriptorPath) {
  app::QueueDescriptor(Core, descriptorPath);
}

// Removes the suite of the selected row: the one the user sees there, even
// when a download has changed the queue since the grid was drawn.
void TForm1::RemoveButtonClick(QObject*) {
  if (Core.QueueCount() > 0) {
    Core.RemoveShownRow(FileGrid->Row());
  }
}

void TForm1::Button1Click(QObject*) {
  if (AboutWindow) {
    AboutWindow->show();
    AboutWindow->raise();
    AboutWindow->activateWindow();
  }
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedDescriptors(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void TForm1::dropEvent(QDropEvent* event) {
  for (const QString& descriptor : DroppedDescriptors(event->mimeData())) {
    try {
      AddDescriptor(QFile::encodeName(descriptor).toStdString());
    } catch (const std::exception& error) {
      ShowHandlerError(this, error);
    }
  }
  event->acceptProposedAction();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ToolBar1->setGeometry(0, 0, width(), 29);
  PlaceToolBarExtras();
}

void TForm1::AppendLogLine(const std::string& line) {
  AppendLogLines({line});
}

void TForm1::AppendLogLines(const std::vector<std::string>& lines) {
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines.size()));
  for (const std::string& line : lines) {
    texts << FromBytes(line);
  }
  logbox->insertItems(logbox->count(), texts);
  logbox->setCurrentIndex(logbox->count() - 1);
}

void TForm1::SetGridRowCount(int rows) {
  FileGrid->SetRowCount(rows);
}

void TForm1::SetGridCell(int col, int row, const std::string& text) {
  FileGrid->SetCell(col, row, FromBytes(text));
}

void TForm1::SetGridRowVerdict(int row, const app::SuiteVerdict& verdict) {
  FileGrid->SetRowNote(row, verdict.Rejected(), FromBytes(verdict.Text()));
}

void TForm1::ShowTransfer(const app::Transfer& transfer) {
  Transfers->Show(transfer);
}

void TForm1::RequestDrain() {
  // Timers belong to the main thread: the request travels there first.
  QMetaObject::invokeMethod(
      this, [this] { ScheduleDrain(); }, Qt::QueuedConnection);
}

void TForm1::ScheduleDrain() {
  if (DrainTimer->isActive()) {
    return;
  }
  const qint64 since = SinceDrain.isValid() ? SinceDrain.elapsed() : kDrainSpacingMs;
  DrainTimer->start(static_cast<int>(std::max<qint64>(0, kDrainSpacingMs - since)));
}

void TForm1::DrainNow() {
  SinceDrain.start();
  Core.Dispatcher().Drain();
}

}  // namespace ui
