// Line commands for the base server: a handler accepts a line that is its
// Command (ignoring case), or its Command followed by CmdDelimiter and
// parameters (with CmdDelimiter NUL: any line that begins with Command).
// For an accepted line it builds a TNetCommand, fires OnCommand, sends the
// reply (ReplyNormal unless OnCommand sent or changed it), then the
// response lines (dot-stuffed, ended by "."), and closes the connection
// when Disconnect is set.
//
// Threading: handlers are set up before the server is activated; Check
// runs on peer threads, several at once, and changes nothing in the
// handler: each command gets its own TNetCommand.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/TNetRFCReply.h"

namespace net {

class TNetCommandHandler;
class TNetPeerThread;
class TNetTCPServerConnection;

// One accepted command line on its way through its handler.
class TNetCommand {
 public:
  TNetCommand(TNetCommandHandler& handler, TNetPeerThread& thread, std::string rawLine,
              std::string unparsedParams);

  // Fills the reply's text in from the server's ReplyTexts and sends it.
  void SendReply();
  TNetTCPServerConnection& Connection() const;

  std::string RawLine;
  TNetCommandHandler& CommandHandler;
  TNetPeerThread& Thread;
  std::string UnparsedParams;
  std::vector<std::string> Params;
  TNetRFCReply Reply;
  std::vector<std::string> Response;
  bool PerformReply = true;
};

using TNetCommandEvent = std::function<void(TNetCommand& sender)>;

class TNetCommandHandler {
 public:
  explicit TNetCommandHandler(int id);

  // Handles line when it is this handler's command; false otherwise.
  bool Check(const std::string& line, TNetPeerThread& thread);
  int ID() const { return Identifier; }

  char CmdDelimiter = ' ';
  std::string Command;
  bool Disconnect = false;
  bool Enabled = true;
  std::string Name;
  TNetCommandEvent OnCommand;
  char ParamDelimiter = ' ';
  bool ParseParams = true;
  int ReplyExceptionCode = 0;
  TNetRFCReply ReplyNormal;
  std::vector<std::string> Response;
  int Tag = 0;

 private:
  // Whether line is this command; the parameters go to params.
  bool Matches(const std::string& line, std::string& params) const;
  std::vector<std::string> SplitParams(const std::string& params) const;
  void Run(TNetCommand& command);
  void SendResponse(TNetCommand& command);
  // The reply for an error OnCommand raised; false when none is to be sent.
  bool ReplyToError(TNetCommand& command, const std::exception& error);

  int Identifier;
};

// The server's handlers, in the order they are offered a line.
class TNetCommandHandlers {
 public:
  TNetCommandHandler& Add();
  int Count() const { return static_cast<int>(Items.size()); }
  // The handler at index; another index raises EListError.
  TNetCommandHandler& Item(int index) const;
  void Clear() { Items.clear(); }

 private:
  std::vector<std::unique_ptr<TNetCommandHandler>> Items;
  int NextID = 0;
};

}  // namespace net
