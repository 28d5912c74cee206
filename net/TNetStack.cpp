/*
 * Holds the parts of the stack that do not depend on the platform: the lifetime of the one shared
 * instance, the per-thread error record, and address text conversion. The first TNetStackUser
 * creates the platform stack under StackLock and publishes it through StackPointer, which
 * SharedStack reads without the lock. The last user clears the pointer and frees the instance.
 * CheckSocketResult turns a raw -1 into either a recorded, ignored error or an ENetSocketError.
 */
#include "net/TNetStack.h"

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <memory>

#include "net/NetErrors.h"
#include "net/SocketErrors.h"
#include "net/TNetStackLinux.h"

namespace net {

namespace {

// Kept per thread, so an error recorded on one thread never shows in another thread's
// LastErrorNumber.
thread_local int ThreadLastErrorNumber = 0;

base::Mutex StackLock;
int StackUserCount GUARDED_BY(StackLock) = 0;
std::unique_ptr<TNetStack> StackInstance GUARDED_BY(StackLock);
// Atomic, so SharedStack can read it on any thread without taking StackLock.
std::atomic<TNetStack*> StackPointer{nullptr};

// The next part of a dotted address: the text up to the next "." (or all of
// it), which is removed from rest together with the dot.
std::string NextPart(std::string& rest) {
  std::size_t dot = rest.find('.');
  std::string part = rest.substr(0, dot);
  rest = dot == std::string::npos ? std::string() : rest.substr(dot + 1);
  return part;
}

// Reads a whole text as a decimal integer with an optional sign.
bool ReadInteger(const std::string& text, long long& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  // A leading plus sign is skipped because from_chars alone would reject it; an empty text fails.
  if (first != last && *first == '+') {
    ++first;
  }
  auto [end, error] = std::from_chars(first, last, value);
  return first != last && error == std::errc() && end == last;
}

std::array<std::string, 4> SplitDotted(const std::string& text) {
  std::string rest = text;
  std::array<std::string, 4> parts;
  for (std::size_t i = 0; i < 3; ++i) {
    parts[i] = NextPart(rest);
  }
  // "1.2.3" gives "1", "2", "3" and an empty last part that later fails; "1.2.3.4.5" leaves "4.5"
  // as the last part.
  parts[3] = rest;
  return parts;
}

}  // namespace

std::string TNetStack::FirstLocalAddress() {
  std::vector<std::string> list = LocalAddressList();
  return list.empty() ? std::string() : list.front();
}

std::vector<std::string> TNetStack::LocalAddressList() {
  FillLocalAddresses();
  base::MutexLock lock(CacheGuard);
  return LocalAddressCache;
}

std::string TNetStack::ErrorText(int errorNumber) {
  return "Socket Error # " + std::to_string(errorNumber) + "\r\n" +
         SocketErrorDescription(errorNumber);
}

std::uint16_t TNetStack::HostToNet16(std::uint16_t value) {
  return htons(value);
}
std::uint16_t TNetStack::NetToHost16(std::uint16_t value) {
  return ntohs(value);
}
std::uint32_t TNetStack::HostToNet32(std::uint32_t value) {
  return htonl(value);
}
std::uint32_t TNetStack::NetToHost32(std::uint32_t value) {
  return ntohl(value);
}

std::string TNetStack::AddressToText(const TNetIPv4Bytes& address) {
  return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." +
         std::to_string(address[2]) + "." + std::to_string(address[3]);
}

TNetIPv4Bytes TNetStack::TextToAddress(const std::string& text) {
  TNetIPv4Bytes address{};
  std::array<std::string, 4> parts = SplitDotted(text);
  for (std::size_t i = 0; i < 4; ++i) {
    long long value = 0;
    if (!ReadInteger(parts[i], value)) {
      throw base::EConvertError("'" + parts[i] + "' is not a valid integer value");
    }
    // Values wrap to one byte: "300" becomes 44 and "-1" becomes 255, whereas IsDottedQuad rejects
    // both.
    address[i] = static_cast<std::uint8_t>(value & 0xFF);
  }
  return address;
}

bool TNetStack::IsDottedQuad(const std::string& text) {
  std::array<std::string, 4> parts = SplitDotted(text);
  return std::all_of(parts.begin(), parts.end(), [](const std::string& part) {
    long long value = 0;
    return ReadInteger(part, value) && value >= 0 && value <= 255;
  });
}

std::uint32_t TNetStack::ParseAddress(const std::string& text) {
  TNetIPv4Bytes bytes = TextToAddress(text);
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

bool TNetStack::CheckSocketResult(int result, std::initializer_list<int> ignore) {
  // Only -1 counts as failure; any other result leaves LastErrorNumber as it was.
  if (result != -1) {
    return false;
  }
  ThreadLastErrorNumber = LastSocketError();
  // An error listed in ignore returns true, so the caller treats it as an expected outcome instead
  // of an exception.
  if (std::find(ignore.begin(), ignore.end(), ThreadLastErrorNumber) != ignore.end()) {
    return true;
  }
  RaiseForError(ThreadLastErrorNumber);
}

void TNetStack::RaiseForError(int errorNumber) {
  throw ENetSocketError(errorNumber, ErrorText(errorNumber));
}

int TNetStack::NewSocket(int type, int protocol) {
  int socket = SockSocket(kAddressFamilyIPv4, type, protocol);
  if (socket == -1) {
    throw ENetInvalidSocket(kCannotAllocateSocket);
  }
  return socket;
}

std::string TNetStack::ResolveHostAddress(const std::string& host) {
  std::string upper = host;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The upper-case comparison makes "LocalHost" and similar spellings map to the loopback address
  // without a look-up.
  if (upper == "LOCALHOST") {
    return "127.0.0.1";
  }
  return IsDottedQuad(host) ? host : HostByName(host);
}

int TNetStack::LastErrorNumber() {
  return ThreadLastErrorNumber;
}

TNetStackUser::TNetStackUser() {
  base::MutexLock lock(StackLock);
  if (StackUserCount == 0) {
    StackInstance = MakePlatformStack();
    // The instance is created before its pointer is published, both under StackLock.
    StackPointer = StackInstance.get();
  }
  ++StackUserCount;
}

// Each copy counts as a separate user, so the stack lives as long as any copy does.
TNetStackUser::TNetStackUser(const TNetStackUser&) : TNetStackUser() {}

TNetStackUser::~TNetStackUser() {
  base::MutexLock lock(StackLock);
  if (--StackUserCount == 0) {
    // The pointer is cleared before the instance is freed, so a later SharedStack call raises
    // instead of returning the freed stack.
    StackPointer = nullptr;
    StackInstance.reset();
  }
}

TNetStack& SharedStack() {
  TNetStack* stack = StackPointer.load();
  if (stack == nullptr) {
    // Reached when no TNetStackUser is alive.
    throw ENetStackError("No socket stack is in use");
  }
  return *stack;
}

int StackUsers() {
  base::MutexLock lock(StackLock);
  return StackUserCount;
}

int TNetStack::SockSendFile(int, int, std::int64_t&, int) {
  errno = EOPNOTSUPP;  // what LastSocketError reads
  return -1;
}

}  // namespace net
