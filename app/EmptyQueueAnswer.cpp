/*
 * Maps the names "error", "not-found" and "wait" to an empty-queue answer, and fills an HTTP
 * response with the status and plain-text body for that answer.
 */
#include "app/EmptyQueueAnswer.h"

#include "http/TNetHTTPResponseInfo.h"

namespace app {

std::optional<EmptyQueueAnswer> ParseEmptyQueueAnswer(const std::string& name) {
  if (name == "error") {
    return EmptyQueueAnswer::Error;
  }
  if (name == "not-found") {
    return EmptyQueueAnswer::NotFound;
  }
  if (name == "wait") {
    return EmptyQueueAnswer::Wait;
  }
  // Names compare exactly, so "Wait" or " wait" give no value.
  return std::nullopt;
}

void AnswerEmptyQueue(EmptyQueueAnswer answer, http::TNetHTTPResponseInfo& response) {
  if (answer == EmptyQueueAnswer::Wait) {
    response.SetResponseCode(503);
    // The header value is kEmptyQueueRetrySeconds as decimal text, "10" with the current constant.
    response.CustomHeaders.SetHeaderValue("Retry-After", std::to_string(kEmptyQueueRetrySeconds));
  } else {
    response.SetResponseCode(404);
  }
  response.ContentType = "text/plain";
  response.BodyText = "No MIDlet suite is queued";
}

}  // namespace app
