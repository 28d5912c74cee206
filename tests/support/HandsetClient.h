// A client that behaves like a handset in serial download mode: it asks the
// uploader for the next descriptor, follows its MIDlet-Jar-URL relative to
// the descriptor's own URL, and fetches the archive.
//
// Threading: no shared state; any number of threads may fetch at once.
#pragma once

#include <string>

#include "tests/support/HttpReply.h"
#include "tests/support/RawClient.h"

namespace testsupport {

// A GET as a handset sends it.
inline std::string GetRequest(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Handset\r\n\r\n";
}

// One GET on a new connection; the server closes it after the response.
inline HttpReply HttpGet(int port, const std::string& path) {
  RawClient client(port);
  if (!client.Send(GetRequest(path))) {
    return {};
  }
  return ParseReply(client.Read());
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
