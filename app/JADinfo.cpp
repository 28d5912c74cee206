/*
 * Reads a suite's descriptor line by line and keeps three grid attributes. Helpers split "Key:
 * value" lines, derive sibling paths and take bare file names, all as plain text.
 */
#include "app/JADinfo.h"

#include "app/TextFileReader.h"

namespace app {

namespace {

constexpr std::string_view kSeparator = ": ";

// The path without its last three characters (whatever they are), then ending.
std::string WithLastThreeReplaced(const std::string& path, const char* ending) {
  // A path of three characters or fewer loses all of them: "x.jar" becomes "x.jad", but "a.j"
  // becomes just "jad".
  return path.substr(0, path.size() > 3 ? path.size() - 3 : 0) + ending;
}

}  // namespace

std::string DescriptorPathOf(const std::string& archivePath) {
  return WithLastThreeReplaced(archivePath, "jad");
}

std::string ArchivePathOf(const std::string& descriptorPath) {
  return WithLastThreeReplaced(descriptorPath, "jar");
}

JADinfo ReadJADinfo(const std::string& archivePath) {
  JADinfo info;
  if (archivePath.empty()) {
    return info;
  }
  TextFileReader reader(DescriptorPathOf(archivePath));
  std::string line;
  // Every line is checked against all three keys; a key that appears twice keeps its last value.
  while (reader.ReadLine(line)) {
    std::string key = LineKey(line);
    if (key == "MIDlet-Name") {
      info.Name = LineValue(line);
    }
    if (key == "MIDlet-Jar-Size") {
      info.Size = LineValue(line);
    }
    if (key == "MIDlet-Version") {
      info.Version = LineValue(line);
    }
  }
  return info;
}

std::string LineKey(const std::string& line) {
  std::size_t at = line.find(kSeparator);
  // The split is at the first ": ", so "MIDlet-Name: A: B" gives the key "MIDlet-Name" and the
  // value "A: B".
  return at == std::string::npos ? std::string() : line.substr(0, at);
}

std::string LineValue(const std::string& line) {
  std::size_t at = line.find(kSeparator);
  return at == std::string::npos ? std::string() : line.substr(at + kSeparator.size());
}

std::string BareFileName(const std::string& path) {
  std::size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace app
