// A set of at most 64 socket identifiers, as handed to TNetStack::SockSelect:
// the sockets to wait on go in, the ready ones come back out in set order.
//
// Threading: a list belongs to the thread that fills it.
#pragma once

#include <array>

namespace net {

class TNetSocketList {
 public:
  static constexpr int kMaxSockets = 64;

  // Adds a socket; a 65th raises ENetStackSetSizeExceeded "Set Size Exceeded.".
  void Add(int socket);
  // Removes a socket if present; the last entry moves into its slot.
  void Remove(int socket);
  // The socket at index 0..Count()-1; another index raises
  // ENetStackSetSizeExceeded.
  int Items(int index) const;
  int Count() const { return Used; }
  bool Contains(int socket) const;
  void Clear() { Used = 0; }

 private:
  int Used = 0;
  std::array<int, kMaxSockets> Sockets{};
};

}  // namespace net
