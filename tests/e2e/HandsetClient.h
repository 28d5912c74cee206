// A client that behaves like a handset in serial download mode: it asks the
// uploader for the next descriptor, follows its MIDlet-Jar-URL relative to
// the descriptor's own URL, and fetches the archive.
#pragma once

#include <string>

#include "tests/net/TestClient.h"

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

// One GET on a new connection; the server closes it after the response.
inline HttpReply HttpGet(int port, const std::string& path) {
  TestClient client(port);
  client.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Handset\r\n\r\n");
  client.ReadToClose();
  return ParseReply(client.Take());
}

// A descriptor attribute's value ("Name: value" line, CR LF ends), or "".
inline std::string DescriptorValue(const std::string& descriptor, const std::string& name) {
  std::size_t at = descriptor.find(name + ": ");
  if (at == std::string::npos) {
    return {};
  }
  at += name.size() + 2;
  return descriptor.substr(at, descriptor.find("\r\n", at) - at);
}

// The archive URL resolved against the descriptor's path: a relative name
// replaces the last path segment.
inline std::string ResolveAgainst(const std::string& descriptorPath, const std::string& url) {
  if (!url.empty() && url[0] == '/') {
    return url;
  }
  return descriptorPath.substr(0, descriptorPath.rfind('/') + 1) + url;
}

}  // namespace testsupport
