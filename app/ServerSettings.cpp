#include "app/ServerSettings.h"

#include "http/TNetHTTPServer.h"

namespace app {

void ApplyServerSettings(http::TNetHTTPServer& server) {
  server.AutoStartSession = true;
  server.Greeting.SetNumericCode(0);
  server.MaxConnectionReply.SetNumericCode(0);
  server.ReplyUnknownCommand.SetNumericCode(0);
  server.ReplyExceptionCode = 0;
}

}  // namespace app
