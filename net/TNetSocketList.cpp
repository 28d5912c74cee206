/*
 * Keeps socket identifiers in a fixed 64-slot array with a count of the slots in use. Remove fills
 * the gap with the last entry, so insertion order holds only until the first removal.
 */
#include "net/TNetSocketList.h"

#include "net/NetErrors.h"

namespace net {

void TNetSocketList::Add(int socket) {
  if (Used >= kMaxSockets) {
    throw ENetStackSetSizeExceeded(kSetSizeExceeded);
  }
  // Duplicates are not checked, so a socket can be added twice; Remove then takes out only its
  // first occurrence.
  Sockets[static_cast<std::size_t>(Used++)] = socket;
}

void TNetSocketList::Remove(int socket) {
  for (int i = 0; i < Used; ++i) {
    if (Sockets[static_cast<std::size_t>(i)] == socket) {
      Sockets[static_cast<std::size_t>(i)] = Sockets[static_cast<std::size_t>(Used - 1)];
      --Used;
      return;
    }
  }
}

int TNetSocketList::Items(int index) const {
  if (index < 0 || index >= Used) {
    throw ENetStackSetSizeExceeded(kSetSizeExceeded);
  }
  return Sockets[static_cast<std::size_t>(index)];
}

bool TNetSocketList::Contains(int socket) const {
  for (int i = 0; i < Used; ++i) {
    if (Sockets[static_cast<std::size_t>(i)] == socket) {
      return true;
    }
  }
  return false;
}

}  // namespace net
