// This computer's network addresses as a handset would use them: the
// addresses the uploader's server answers on (IPv4: it listens on every
// local IPv4 address and on no IPv6 one), each with the URL a handset opens
// to fetch the next suite.
//
// Threading: plain functions without shared state; any thread.
#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace ui {

struct HostAddress {
  QString Interface;  // "eth0", "wlan0", "lo"
  QString Address;    // dotted IPv4 text
  bool Loopback = false;
};

// Where the addresses come from; tests give their own.
using AddressSource = std::function<std::vector<HostAddress>()>;

// The IPv4 addresses of the interfaces that are up, as the system lists
// them.
std::vector<HostAddress> SystemAddresses();

// The order a user wants them in: addresses other devices can reach first,
// in the order given, loopback addresses (useful only on this computer)
// last; an address listed twice appears once.
std::vector<HostAddress> ForHandsets(std::vector<HostAddress> addresses);

// "http://<address>:<port>/test/getNextApp.jad"
QString NextSuiteUrl(const QString& address, int port);

}  // namespace ui
