// An HTTP response as a client received it: the status, the head and the
// body, parsed from the raw bytes, with a check that the body is as long
// as the response says.
//
// Threading: plain values; no shared state.
#pragma once

#include <cstddef>
#include <string>

namespace testsupport {

struct HttpReply {
  int Status = 0;
  std::string Head;  // status line and header lines
  std::string Body;

  // The value of a header line, or "".
  std::string Header(const std::string& name) const {
    std::string key = "\r\n" + name + ": ";
    std::size_t at = Head.find(key);
    if (at == std::string::npos) {
      return {};
    }
    at += key.size();
    return Head.substr(at, Head.find("\r\n", at) - at);
  }
};

// The response in the bytes; Status 0 when they do not hold one.
inline HttpReply ParseReply(const std::string& bytes) {
  HttpReply reply;
  const std::size_t end = bytes.find("\r\n\r\n");
  if (bytes.rfind("HTTP/1.1 ", 0) != 0 || end == std::string::npos) {
    return reply;
  }
  reply.Status = std::stoi(bytes.substr(9, 3));
  reply.Head = bytes.substr(0, end + 2);
  reply.Body = bytes.substr(end + 4);
  return reply;
}

// A response that arrived whole: its body is as long as its header says.
inline bool Whole(const HttpReply& reply) {
  return reply.Status != 0 && reply.Header("Content-Length") == std::to_string(reply.Body.size());
}

}  // namespace testsupport
