// Descriptors opened from the desktop while a window already serves the
// port: the new process hands them to that window instead of failing on the
// busy port, and the window queues them as if added with Add.
//
// The window listens on a local socket named by the port, in the user's
// runtime folder (XDG_RUNTIME_DIR, readable by that user alone), so only the
// same user's processes that would use the same port reach it. The message
// is the list of absolute descriptor paths; the window answers one byte once
// it has taken them, and queues them from its event loop.
//
// Threading: main thread only; the receiver's handler runs there. Handing
// over needs no application object (the socket is used with blocking waits).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace ui {

// The socket's path for a port.
std::string HandOverSocketPath(int port);

// Hands the descriptors to the window serving port; true once that window
// has taken them, false when none answers (none runs, or it went away).
bool HandOverToRunningWindow(int port, const std::vector<std::string>& descriptors);

class HandOverReceiver {
 public:
  using Handler = std::function<void(const std::vector<std::string>& descriptors)>;

  // Listens for the port's hand-overs; a socket file left by a window that
  // is gone is replaced (the caller serves the port, so no live window can
  // own it). Listening may fail (no runtime folder): the window then works
  // without hand-overs.
  HandOverReceiver(int port, Handler onDescriptors);
  ~HandOverReceiver();
  HandOverReceiver(const HandOverReceiver&) = delete;
  HandOverReceiver& operator=(const HandOverReceiver&) = delete;

  bool Listening() const;

 private:
  void Accept();
  void ReadFrom(QLocalSocket* socket);

  Handler OnDescriptors;
  std::unique_ptr<QLocalServer> Server;
};

}  // namespace ui
