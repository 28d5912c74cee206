// What TNetTCPServer does on its peer and listener threads: greeting and
// notifications, and the base ExecutePeer with its command handlers.
#include "net/NetErrors.h"
#include "net/TNetTCPServer.h"

namespace net {

// The greeting is written before OnConnect runs, so the client receives it before any user code
// acts on the connection.
void TNetTCPServer::NotifyConnect(TNetPeerThread& thread) {
  // A copy: several peers greet at once, and the setting stays unchanged.
  TNetRFCReply greeting = Greeting;
  ReplyTexts.FillIn(greeting);
  thread.PeerConnection()->WriteReply(greeting);
  if (OnConnect) {
    OnConnect(thread);
  }
}

void TNetTCPServer::NotifyDisconnect(TNetPeerThread& thread) {
  if (OnDisconnect) {
    OnDisconnect(thread);
  }
}

void TNetTCPServer::NotifyPeerException(TNetPeerThread& thread, const std::exception& error) {
  if (OnException) {
    OnException(thread, error);
  }
}

void TNetTCPServer::NotifyListenException(TNetListenerThread& thread, const std::exception& error) {
  if (OnListenException) {
    OnListenException(thread, error);
  }
}

// Enabled command handlers take precedence over OnExecute, and only when at least one is
// registered; false means neither path applied.
bool TNetTCPServer::ExecutePeer(TNetPeerThread& thread) {
  if (CommandHandlersEnabled && CommandHandlers.Count() > 0) {
    ExecuteCommandLine(thread);
    return true;
  }
  if (OnExecute) {
    OnExecute(thread);
    return true;
  }
  return false;
}

void TNetTCPServer::ExecuteCommandLine(TNetPeerThread& thread) {
  TNetTCPServerConnection& connection = *thread.PeerConnection();
  if (!connection.IsConnected()) {
    return;
  }
  const std::string line = connection.ReadLine();
  // An empty line runs no hook and no handler.
  if (line.empty()) {
    return;
  }
  if (OnBeforeCommandHandler) {
    OnBeforeCommandHandler(*this, line, thread);
  }
  // OnAfterCommandHandler runs exactly once, whether the handlers return or throw; a thrown
  // exception still reaches the peer thread.
  try {
    if (!RunCommandHandlers(line, thread)) {
      DispatchUnknownCommand(line, thread);
    }
  } catch (...) {
    if (OnAfterCommandHandler) {
      OnAfterCommandHandler(*this, thread);
    }
    throw;
  }
  if (OnAfterCommandHandler) {
    OnAfterCommandHandler(*this, thread);
  }
}

// Handlers are tried in list order, and disabled ones are skipped; the first whose Check accepts
// the line ends the search.
bool TNetTCPServer::RunCommandHandlers(const std::string& line, TNetPeerThread& thread) {
  for (int i = 0; i < CommandHandlers.Count(); ++i) {
    TNetCommandHandler& handler = CommandHandlers.Item(i);
    if (handler.Enabled && handler.Check(line, thread)) {
      return true;
    }
  }
  return false;
}

// An unmatched line goes to OnNoCommandHandler when set, else gets ReplyUnknownCommand when set;
// otherwise it raises kNoCommandHandlerFound.
void TNetTCPServer::DispatchUnknownCommand(const std::string& line, TNetPeerThread& thread) {
  if (OnNoCommandHandler) {
    OnNoCommandHandler(*this, line, thread);
  } else if (ReplyUnknownCommand.IsSet()) {
    thread.PeerConnection()->WriteReply(ReplyUnknownCommand);
  } else {
    throw ENetTCPServerError(kNoCommandHandlerFound);
  }
}

}  // namespace net
