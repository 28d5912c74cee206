/*
 * Lists this computer's IPv4 addresses with getifaddrs, orders them for handsets, and builds the
 * URL a handset opens on one of them.
 */
#include "ui/NetworkAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <memory>

namespace ui {

std::vector<HostAddress> SystemAddresses() {
  ifaddrs* first = nullptr;
  if (::getifaddrs(&first) != 0) {
    return {};  // the window then says no address was found
  }
  // The list is freed with freeifaddrs when the function returns.
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> list(first, ::freeifaddrs);
  std::vector<HostAddress> addresses;
  for (const ifaddrs* entry = first; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
        !(entry->ifa_flags & IFF_UP)) {
      continue;
    }
    // INET_ADDRSTRLEN fits the longest dotted IPv4 text with its terminator; an entry whose
    // conversion fails is left out.
    char text[INET_ADDRSTRLEN] = {};
    const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (::inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text) != nullptr) {
      addresses.push_back(HostAddress{QString::fromLocal8Bit(entry->ifa_name),
                                      QString::fromLatin1(text),
                                      (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
  }
  return addresses;
}

std::vector<HostAddress> ForHandsets(std::vector<HostAddress> addresses) {
  std::vector<HostAddress> ordered;
  for (const HostAddress& address : addresses) {
    const bool seen = std::any_of(ordered.begin(), ordered.end(), [&](const HostAddress& a) {
      return a.Address == address.Address;
    });
    if (!seen) {
      ordered.push_back(address);
    }
  }
  std::stable_partition(ordered.begin(), ordered.end(),
                        [](const HostAddress& a) { return !a.Loopback; });
  return ordered;
}

QString NextSuiteUrl(const QString& address, int port) {
  return QStringLiteral("http://%1:%2/test/getNextApp.jad").arg(address).arg(port);
}

}  // namespace ui
