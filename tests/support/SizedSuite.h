// A suite written for the end-to-end tests: an archive of a given size with
// bytes that differ from suite to suite, and a descriptor with name,
// version, vendor, a far-away archive URL (which the uploader rewrites) and
// the archive's size, off by wrongBy when a test wants a suite a handset
// would reject.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/TempDir.h"

namespace testsupport {

// Writes name.jar and name.jad into dir; returns the descriptor's path.
inline std::string WriteSizedSuite(const TempDir& dir, const std::string& name, std::size_t size,
                                   int wrongBy = 0) {
  std::string archive(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    archive[i] = static_cast<char>((i * 131 + name.size()) & 0xff);
  }
  dir.Write(name + ".jar", archive);
  return dir.Write(name + ".jad", "MIDlet-Name: " + name +
                                      "\r\nMIDlet-Version: 1.0\r\nMIDlet-Vendor: Test\r\n"
                                      "MIDlet-Jar-URL: http://elsewhere.invalid/apps/" +
                                      name + ".jar\r\nMIDlet-Jar-Size: " +
                                      std::to_string(static_cast<long long>(size) + wrongBy) +
                                      "\r\n");
}

}  // namespace testsupport
