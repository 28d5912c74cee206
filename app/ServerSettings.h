// The settings the uploader gives its HTTP server: sessions start by
// themselves, and the TCP-level greeting, "too many connections" and
// unknown-command replies are switched off (code 0), as is the exception
// reply code, so a handset only ever sees HTTP answers.
//
// Threading: call before the server is activated, on the thread that owns it.
#pragma once

namespace http {
class TNetHTTPServer;
}

namespace app {

void ApplyServerSettings(http::TNetHTTPServer& server);

}  // namespace app
