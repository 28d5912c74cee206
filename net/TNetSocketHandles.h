// The bindings of a server: an owned, ordered collection of TNetSocketHandle
// with the port that new bindings start with (DefaultPort).
//
// Threading: belongs to the server's owner thread; the listener threads use
// the bindings' sockets only through TNetSocketHandle's own contract.
#pragma once

#include <memory>
#include <vector>

#include "base/Exception.h"
#include "net/TNetSocketHandle.h"

namespace net {

class TNetSocketHandles {
 public:
  TNetSocketHandle& Add() {
    Items.push_back(std::make_unique<TNetSocketHandle>(DefaultPort));
    return *Items.back();
  }
  int Count() const { return static_cast<int>(Items.size()); }
  // The binding at index; another index raises EListError.
  TNetSocketHandle& Item(int index) const {
    if (index < 0 || index >= Count()) {
      throw base::EListError(index);
    }
    return *Items[static_cast<std::size_t>(index)];
  }
  void Clear() { Items.clear(); }
  // Replaces the items by copies of source's (addresses and ports).
  void Assign(const TNetSocketHandles& source) {
    Clear();
    for (const auto& item : source.Items) {
      Add().Assign(*item);
    }
  }

  int DefaultPort = 0;

 private:
  std::vector<std::unique_ptr<TNetSocketHandle>> Items;
};

}  // namespace net
