/*
 * Matches a received line against one handler's command, splits its parameters and runs it. Check
 * builds a fresh TNetCommand for each line and Run fires OnCommand. Run then sends the reply
 * unless it was already sent, writes the response block and may close the connection. An exception
 * from OnCommand becomes a numeric error reply when a code is configured; otherwise it propagates
 * to the caller. TNetCommandHandlers owns the handlers and numbers them from a counter that Clear
 * does not reset.
 */
#include "net/TNetCommandHandler.h"

#include <algorithm>
#include <cctype>

#include "base/Exception.h"
#include "base/TextHelpers.h"
#include "net/TNetPeerThread.h"
#include "net/TNetTCPServer.h"

namespace net {

namespace {

bool StartsIgnoringCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && base::SameText(text.substr(0, prefix.size()), prefix);
}

// The lines of a message (an error text may hold CR LF pairs).
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each LF ends a line and a trailing CR is dropped; the text after the last LF is always added,
  // so "a\r\nb" gives "a","b" and "a\n" gives "a","".
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

TNetCommand::TNetCommand(TNetCommandHandler& handler, TNetPeerThread& thread, std::string rawLine,
                         std::string unparsedParams)
    : RawLine(std::move(rawLine)),
      CommandHandler(handler),
      Thread(thread),
      UnparsedParams(std::move(unparsedParams)),
      Reply(handler.ReplyNormal) {}

TNetTCPServerConnection& TNetCommand::Connection() const {
  return *Thread.PeerConnection();
}

void TNetCommand::SendReply() {
  // Cleared first so that Run and ReplyToError see the reply as sent and do not send it a second
  // time.
  PerformReply = false;
  Connection().Server->ReplyTexts.FillIn(Reply);
  Connection().WriteReply(Reply);
}

TNetCommandHandler::TNetCommandHandler(int id)
    : Name("TNetCommandHandler" + std::to_string(id)), Identifier(id) {}

// An exact match gives empty params. Otherwise, with CmdDelimiter NUL, any remainder is the params
// (Command "USER", line "USERX" gives "X"). With a delimiter, the character after Command must be
// that delimiter: "USER bob" gives "bob" and "USERS" is rejected.
bool TNetCommandHandler::Matches(const std::string& line, std::string& params) const {
  if (base::SameText(line, Command)) {
    params.clear();
    return true;
  }
  if (!StartsIgnoringCase(line, Command)) {
    return false;
  }
  if (CmdDelimiter == '\0') {
    params = line.substr(Command.size());
    return true;
  }
  if (line.size() > Command.size() && line[Command.size()] == CmdDelimiter) {
    params = line.substr(Command.size() + 1);
    return true;
  }
  return false;
}

std::vector<std::string> TNetCommandHandler::SplitParams(const std::string& params) const {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = params.find(ParamDelimiter, start);
    // With a space delimiter, empty pieces are skipped, so "a  b" gives "a","b" and empty params
    // give no pieces. Any other delimiter trims and keeps every piece, so "a,,b" gives "a","","b"
    // and empty params give one empty piece.
    std::string piece = params.substr(start, end == std::string::npos ? end : end - start);
    if (ParamDelimiter != ' ') {
      pieces.push_back(base::Trim(piece));
    } else if (!piece.empty()) {
      pieces.push_back(piece);
    }
    if (end == std::string::npos) {
      return pieces;
    }
    start = end + 1;
  }
}

bool TNetCommandHandler::Check(const std::string& line, TNetPeerThread& thread) {
  std::string params;
  if (!Matches(line, params)) {
    return false;
  }
  // UnparsedParams always keeps the raw remainder; Params is filled only when ParseParams is set.
  TNetCommand command(*this, thread, line, params);
  if (ParseParams) {
    command.Params = SplitParams(params);
  }
  Run(command);
  return true;
}

bool TNetCommandHandler::ReplyToError(TNetCommand& command, const std::exception& error) {
  if (!command.PerformReply) {
    return false;
  }
  // The handler's own code wins when positive, else the server's; a result below 1 means no error
  // reply, and Run rethrows.
  int code =
      ReplyExceptionCode > 0 ? ReplyExceptionCode : command.Connection().Server->ReplyExceptionCode;
  if (code < 1) {
    return false;
  }
  command.Reply.SetNumericCode(code);
  // An error text may span several lines; each becomes one line of the reply's text.
  command.Reply.Text = LinesOf(error.what());
  command.SendReply();
  return true;
}

void TNetCommandHandler::Run(TNetCommand& command) {
  try {
    if (OnCommand) {
      OnCommand(command);
    }
  } catch (const std::exception& error) {
    // Once the error reply is sent, the exception ends here and the response block is skipped, but
    // Disconnect still applies; without a reply the exception propagates and the connection stays
    // open.
    if (!ReplyToError(command, error)) {
      throw;
    }
    if (Disconnect) {
      command.Connection().CloseConnection();
    }
    return;
  }
  // OnCommand may already have sent the reply through SendReply or cleared PerformReply to
  // suppress it.
  if (command.PerformReply) {
    command.SendReply();
  }
  SendResponse(command);
  if (Disconnect) {
    command.Connection().CloseConnection();
  }
}

void TNetCommandHandler::SendResponse(TNetCommand& command) {
  // The command's own Response, when not empty, replaces the handler's fixed one.
  const std::vector<std::string>& lines = command.Response.empty() ? Response : command.Response;
  if (lines.empty()) {
    return;
  }
  TNetTCPServerConnection& connection = command.Connection();
  for (const std::string& line : lines) {
    // A line that is a lone "." is sent as "..", so the client does not take it for the
    // terminating "." written after the loop.
    connection.WriteLine(line == "." ? ".." : line);
  }
  connection.WriteLine(".");
}

TNetCommandHandler& TNetCommandHandlers::Add() {
  // IDs come from a counter that only grows, so a handler added after Clear does not reuse an
  // earlier ID.
  Items.push_back(std::make_unique<TNetCommandHandler>(NextID++));
  return *Items.back();
}

TNetCommandHandler& TNetCommandHandlers::Item(int index) const {
  if (index < 0 || index >= Count()) {
    throw base::EListError(index);
  }
  return *Items[static_cast<std::size_t>(index)];
}

}  // namespace net
