// What a request gets when no suite is queued. The documented answer is an
// error (status 500, "List index out of bounds (0)"). Emulators in their
// automatic-test mode fetch one descriptor URL over and over: a 404 ends such
// a loop cleanly, and a 503 with "Retry-After" makes it wait for more suites.
//
// Threading: plain values and stateless functions; any thread.
#pragma once

#include <optional>
#include <string>

namespace http {
class TNetHTTPResponseInfo;
}

namespace app {

enum class EmptyQueueAnswer {
  Error,     // 500 with the list index error's message
  NotFound,  // 404
  Wait,      // 503 with "Retry-After: 10"
};

// The answer named by "error", "not-found" or "wait"; none for other text.
std::optional<EmptyQueueAnswer> ParseEmptyQueueAnswer(const std::string& name);

// Seconds a client is asked to wait before asking again (the Wait answer).
inline constexpr int kEmptyQueueRetrySeconds = 10;

// Fills the response with the NotFound or Wait answer: status, reason
// phrase, a short plain-text body, and "Retry-After" for Wait. Not for Error,
// which is the handler's error and is answered by the server.
void AnswerEmptyQueue(EmptyQueueAnswer answer, http::TNetHTTPResponseInfo& response);

}  // namespace app
