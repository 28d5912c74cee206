// The main window: the tool bar with Add, Remove and About, the grid of
// queued suites and the drop-down activity log. It owns the uploader core
// (queue and log) and shows the core's updates with its widgets.
//
// Threading: constructed, shown and destroyed on the main thread; every
// widget is touched there only. Connection threads reach the window through
// the core, whose updates arrive here as queued calls (RequestDrain).
#pragma once

#include <QElapsedTimer>
#include <QString>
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

class QComboBox;
class QFileDialog;
class QFrame;
class QPushButton;
class QTimer;
class QToolBar;

namespace net {
class TNetPeerThread;
}
namespace http {
class TNetHTTPServer;
class TNetHTTPRequestInfo;
class TNetHTTPResponseInfo;
}  // namespace http

namespace ui {

class TForm2;
class TStringGrid;

class TForm1 : public QWidget, public app::UploaderView {
 public:
  // Runs the open dialog and gives the chosen file name, or nothing when the
  // user cancelled. Tests replace it to answer without a real dialog.
  using DialogRunner = std::function<std::optional<QString>(QFileDialog& dialog)>;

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
  void SetDialogRunner(DialogRunner runner) { RunDialog = std::move(runner); }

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

  // Button handlers. Errors they raise are shown in a message box by the
  // click connections, not here.
  void AddButtonClick(QObject* sender);
  void RemoveButtonClick(QObject* sender);
  void Button1Click(QObject* sender);

  // Queues the suite of a descriptor exactly as the Add button does once a
  // file has been chosen: "Midlet added to file list" and FileAdd when its
  // archive exists, "JAR archive not found" otherwise.
  void AddDescriptor(const std::string& descriptorPath);

  QToolBar* ToolBar1;
  QPushButton* AddButton;
  QPushButton* RemoveButton;
  QFrame* ToolButton1;
  QPushButton* Button1;
  QComboBox* logbox;
  TStringGrid* FileGrid;
  QFileDialog* OpenDialog1;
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
  void BuildToolBar();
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
  DialogRunner RunDialog;
};

}  // namespace ui
