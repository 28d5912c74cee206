// Renders the README's pictures of the windows: the main window with a
// queue holding a suite a handset would reject and an archive on its way to
// a slow client, the same once that client has gone, the window for
// connecting a handset (with example addresses), and the request details. scripts/screenshots.sh
// runs it under a virtual X display.
//
//   window_shots <folder>   writes main-window.png, transfer-failed.png,
//                           connect-window.png and request-details.png
//
// The server listens on a port the system picks; nothing is left running.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http/TNetHTTPServer.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/TempDir.h"
#include "ui/ConnectWindow.h"
#include "ui/RequestDetails.h"
#include "ui/TForm1.h"
#include "ui/TStringGrid.h"

namespace {

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Save(QWidget& window, const QString& path) {
  if (!window.grab().save(path)) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
  std::cout << "wrote " << path.toStdString() << "\n";
}

// A handset that asks for the descriptor, then takes the archive a block at
// a time (about 3 MB/s, so that the picture catches it half-way once the
// sockets' buffers are full) until told to go, and then resets.
class SlowHandset {
 public:
  explicit SlowHandset(int port)
      : Reader([this, port] {
          {
            testsupport::LoopbackSocket ask(port);
            Request(ask, "/test/getNextApp.jad");
            Drain(ask, false);
          }
          testsupport::LoopbackSocket link(port);
          Request(link, "/test/Maps.jar");
          Drain(link, true);
          link.Reset();
        }) {}
  ~SlowHandset() {
    Stop = true;
    Reader.join();
  }

 private:
  static void Request(testsupport::LoopbackSocket& socket, const std::string& path) {
    const std::string request = "GET " + path +
                                " HTTP/1.1\r\nUser-Agent: Nokia6300/4.0 Profile/MIDP-2.0 "
                                "Configuration/CLDC-1.1\r\n\r\n";
    ::send(socket.Fd(), request.data(), request.size(), MSG_NOSIGNAL);
  }
  void Drain(testsupport::LoopbackSocket& socket, bool slowly) {
    char block[32768];
    while (!Stop && ::recv(socket.Fd(), block, sizeof block, 0) > 0) {
      if (slowly) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }

  std::atomic<bool> Stop{false};
  std::thread Reader;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 2) {
    std::cerr << "usage: window_shots <folder>\n";
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  try {
    testsupport::TempDir dir;
    const std::string fixtures = std::string(FIXTURES_DIR) + "/opentty/";
    const std::string jar = ReadFile(fixtures + "OpenTTY-J2ME.jar");
    dir.Write("OpenTTY-J2ME.jar", jar);
    dir.Write("OpenTTY-J2ME.jad", ReadFile(fixtures + "OpenTTY-J2ME.jad"));
    // The same archive under a descriptor that states another size: a
    // handset would refuse it (904), so its row is tinted.
    dir.Write("Snake.jar", jar);
    dir.Write("Snake.jad",
              "MIDlet-Name: OpenTTY\r\nMIDlet-Vendor: Mr Lima\r\nMIDlet-Version: 1.9.1\r\n"
              "MIDlet-Jar-URL: Snake.jar\r\nMIDlet-Jar-Size: 60000\r\n");
    // Large enough that the sockets' buffers hold only a part of it.
    dir.Write("Maps.jar", std::string(48 * 1024 * 1024, 'm'));
    dir.Write("Maps.jad", "MIDlet-Name: Maps\r\nMIDlet-Version: 2.0\r\n");

    ui::TForm1 form(0);
    for (const char* name : {"Maps.jad", "OpenTTY-J2ME.jad", "Snake.jad"}) {
      form.AddDescriptor(dir.Path(name));
    }
    form.show();
    Wait(300);
    {
      SlowHandset handset(form.NetHTTPServer1->Bindings().Item(0).Port);
      Wait(4000);
      form.FileGrid->clearSelection();
      Save(form, folder + "/main-window.png");
    }  // the handset resets the connection: the send fails
    Wait(700);
    Save(form, folder + "/transfer-failed.png");

    // The window as on a laptop in a home network, with the program's port
    // (this run's server listens on another).
    ui::ConnectWindow connect(
        nullptr,
        [] {
          return ui::ConnectWindow::ServerState{ui::TForm1::kServerPort, true};
        },
        [] {
          return std::vector<ui::HostAddress>{{"lo", "127.0.0.1", true},
                                              {"wlan0", "192.168.1.20", false}};
        });
    connect.show();
    Wait(300);
    Save(connect, folder + "/connect-window.png");
    form.Requests->show();
    Wait(300);
    Save(*form.Requests, folder + "/request-details.png");
  } catch (const std::exception& error) {
    std::cerr << "window_shots: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
