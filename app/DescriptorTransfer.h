// How one descriptor answer went to a client: which descriptor, to whom,
// how much of it, when and for how long, and whether it arrived whole.
//
// Threading: a value type, handed from the connection thread to whoever
// follows the descriptors sent.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace app {

struct DescriptorTransfer {
  std::string DescriptorPath;
  std::string ClientAddress;
  std::string UserAgent;  // empty when the client sent none
  std::int64_t BytesSent = 0;
  std::int64_t BytesTotal = 0;
  std::chrono::system_clock::time_point Started;
  std::chrono::steady_clock::duration Duration{};
  // Why the sending broke off; empty when every byte went.
  std::string Failure;
};

}  // namespace app
