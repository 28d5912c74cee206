// The MIDlet descriptor reader: derives a suite's descriptor path from its
// archive path, reads the three attributes the grid shows, and offers the
// small line and path operations that the request handler shares.
//
// A descriptor line "Name: value" splits at the first ": "; keys compare byte
// for byte, values are kept exactly as they stand.
//
// Threading: stateless; any thread may call any function.
#pragma once

#include <string>

namespace app {

// What the grid shows of a suite: the texts of "MIDlet-Name",
// "MIDlet-Version" and "MIDlet-Jar-Size" (empty when absent).
struct JADinfo {
  std::string Name;
  std::string Version;
  std::string Size;

  bool operator==(const JADinfo&) const = default;
};

// The archive path without its last three characters, then "jad".
std::string DescriptorPathOf(const std::string& archivePath);

// The descriptor path without its last three characters, then "jar": the
// archive that the Add button queues for a chosen descriptor.
std::string ArchivePathOf(const std::string& descriptorPath);

// Reads the descriptor of the archive path. An empty path gives an empty
// record without touching the disk. Raises base::EInOutError when the
// descriptor cannot be opened or read.
JADinfo ReadJADinfo(const std::string& archivePath);

// The text before the first ": " of the line; empty when there is none.
std::string LineKey(const std::string& line);

// The text after the first ": " of the line.
std::string LineValue(const std::string& line);

// The file name at the end of a path: what follows the last backslash or the
// last "/", whichever comes later; the whole path when it has neither.
std::string BareFileName(const std::string& path);

}  // namespace app
