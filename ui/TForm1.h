// The main window: the tool bar with Add, Remove and About, the grid of
// queued suites and the drop-down activity log. It owns the uploader core
// (queue and log) and shows the core's updates with its widgets. Beyond
// those classic controls: the archives being sent (in the tool bar), the
// Connect a handset window, the request details reached from the log, and
// moving suites in the grid.
//
// Threading: constructed, shown and destroyed on the main thread; every
// widget is touched there only. Connection threads reach the window through
// the core, whose updates arrive here as queued calls (RequestDrain), and
// hand request details over through an inbox (ArrivingRequests).
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DownloadHandler.h"
#include "app/EmptyQueueAnswer.h"
#include "app/Uploader.h"
#include "app/UploaderView.h"
#include "ui/RequestDetails.h"

class QComboBox;
class QFileDialog;
class QFrame;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;

namespace net {
class TNetPeerThread;
}
namespace http {
class TNetHTTPServer;
class TNetHTTPRequestInfo;
class TNetHTTPResponseInfo;
}  // namespace http

namespace ui {

class ConnectWindow;
class TForm2;
class TStringGrid;
class TransferStrip;

class TForm1 : public QWidget, public app::UploaderView {
 public:
  // Runs the open dialog and gives the chosen file name, or nothing when the
  // user cancelled. Tests replace it to answer without a real dialog.
  using DialogRunner = std::function<std::optional<QString>(QFileDialog& dialog)>;
  // The same for a dialog that may give several files: none when the user
  // cancelled.
  using MultiDialogRunner = std::function<QStringList(QFileDialog& dialog)>;

  // The port the handset asks on.
  static constexpr int kServerPort = 888;

  // Builds the window and its HTTP server, which starts listening on
  // serverPort before the create handler runs; a failure to listen raises
  // out of here. Tests pass 0, and the system picks a free port. The server
  // listens on serverAddress alone when one is given (every local address
  // otherwise), and answers requests on an empty queue with whenEmpty.
  explicit TForm1(int serverPort = kServerPort, const std::string& serverAddress = {},
                  app::EmptyQueueAnswer whenEmpty = app::EmptyQueueAnswer::Error);
  // Stops the server (closing open connections) before anything else goes.
  ~TForm1() override;

  // The About window that Button1Click shows; it lives as long as the process.
  void SetAboutWindow(TForm2* about) { AboutWindow = about; }
  void SetDialogRunner(DialogRunner runner);
  void SetDialogRunner(MultiDialogRunner runner) { RunDialog = std::move(runner); }

  // The window's create handler: the grid's header and the empty queue.
  void FormCreate();

  // The operations the queue and the log are known by; see app::Uploader.
  void Log(const std::string& message) { Core.Log(message); }
  void UpdateList() { Core.UpdateList(); }
  void FileAdd(const std::string& archivePath) { Core.FileAdd(archivePath); }
  void FileRemove(int index) { Core.FileRemove(index); }
  app::Uploader& Uploader() { return Core; }

  // The HTTP server's handlers, called on connection threads: a new
  // connection (nothing to do), and each GET, POST or HEAD request, answered
  // from the upload queue.
  void NetHTTPServer1Connect(net::TNetPeerThread& AThread);
  void NetHTTPServer1CommandGet(net::TNetPeerThread& AThread,
                                http::TNetHTTPRequestInfo& ARequestInfo,
                                http::TNetHTTPResponseInfo& AResponseInfo);
  // Called on connection threads once a request's answer is out: its
  // details line goes to the request details (see RequestDetails).
  void NetHTTPServer1RequestDone(const http::TNetHTTPRequestSummary& summary);

  // Button handlers. Errors they raise are shown in a message box by the
  // click connections, not here.
  void AddButtonClick(QObject* sender);
  void RemoveButtonClick(QObject* sender);
  void Button1Click(QObject* sender);
  // Shows the window for connecting a handset (made on first use, then
  // kept), without making it modal.
  void ConnectButtonClick();
  ConnectWindow* Connect() const { return ConnectHelp; }

  // Queues the suite of a descriptor exactly as the Add button does once a
  // file has been chosen: "Midlet added to file list" and FileAdd when its
  // archive exists, "JAR archive not found" otherwise.
  void AddDescriptor(const std::string& descriptorPath);
  // Moves the suite of a grid row to the place of another (rows from 1) and
  // keeps it the current row; see app::Uploader::MoveSuite.
  void MoveSuiteRow(int row, int toRow);

  QToolBar* ToolBar1;
  QPushButton* AddButton;
  QPushButton* RemoveButton;
  QFrame* ToolButton1;
  QPushButton* Button1;
  QComboBox* logbox;
  TStringGrid* FileGrid;
  QFileDialog* OpenDialog1;
  // Beyond the classic controls, in the tool bar's free part: the button
  // that opens the window for connecting a handset, and the transfers.
  QToolButton* ConnectButton;
  TransferStrip* Transfers;
  // Every request's details, a window of its own opened from the log's
  // context menu; the log's tooltip shows the newest.
  RequestDetails* Requests;
  std::unique_ptr<http::TNetHTTPServer> NetHTTPServer1;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Descriptor files dropped on the window are added one by one, as if each
  // had been chosen in the Add dialog; other files are ignored.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // app::UploaderView, on the main thread.
  void AppendLogLine(const std::string& line) override;
  // The whole batch in one insert and one selection: the main thread's cost
  // per line does not depend on how long the log is.
  void AppendLogLines(const std::vector<std::string>& lines) override;
  void SetGridRowCount(int rows) override;
  void SetGridCell(int col, int row, const std::string& text) override;
  void SetGridRowVerdict(int row, const app::SuiteVerdict& verdict) override;
  void ShowTransfer(const app::Transfer& transfer) override;
  // Has the dispatcher drained on the main thread: right away when the last
  // drain is kDrainSpacingMs or more ago, otherwise once it is. A flood of
  // updates then costs the window a bounded number of drains (and repaints)
  // per second, each taking what gathered meanwhile in one go.
  void RequestDrain() override;
  // On the main thread: starts the drain timer unless it runs already.
  void ScheduleDrain();
  void DrainNow();

  void BuildControls();
  void BuildLogBox();
  // The log's ways to the request details: tooltip and context menu.
  void BuildRequestDetails();
  // On the main thread: shows the details lines that arrived meanwhile.
  void ShowArrivedRequests();
  void BuildToolBar();
  // Right of the About button: the Connect a handset button and the
  // transfers, which take the tool bar's width.
  void BuildToolBarExtras();
  void PlaceToolBarExtras();
  // Creates the HTTP server component with its stored settings; setting it
  // active while settings are applied only records the wish.
  void BuildServer(int port, const std::string& address);
  // Called once every stored setting has been applied, before FormCreate:
  // activates what was recorded as active.
  void SettingsApplied();
  // Connects a button to a handler whose errors end up in a message box.
  void OnClick(QPushButton* button, void (TForm1::*handler)(QObject*));

  static constexpr int kDrainSpacingMs = 40;
  QTimer* DrainTimer;  // single shot; owned by the window
  QElapsedTimer SinceDrain;

  app::Uploader Core;
  app::DownloadHandler Handler{Core};
  TForm2* AboutWindow = nullptr;
  ConnectWindow* ConnectHelp = nullptr;  // owned by the window once made
  RequestInbox ArrivingRequests;
  MultiDialogRunner RunDialog;
};

}  // namespace ui
