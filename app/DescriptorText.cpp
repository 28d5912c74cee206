/*
 * Reads a descriptor file as lines, then rebuilds it with every archive-location line replaced.
 * ArchiveUrlOf supplies the percent-encoded file name that RewriteDescriptor writes into that
 * line.
 */
#include "app/DescriptorText.h"

#include <string_view>

#include "app/JADinfo.h"
#include "app/TextFileReader.h"
#include "base/TStream.h"
#include "base/TStringList.h"

namespace app {

namespace {

// Only ASCII letters change, so bytes from 0x80 stay the same whatever the locale.
std::string AsciiUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> ReadDescriptorLines(const std::string& descriptorPath) {
  base::TFileStream file(descriptorPath, base::FileShare::DenyWrite);
  RefuseOversizedDescriptor(descriptorPath, file.Size());
  base::TStringStream content;
  content.CopyFrom(file, 0);
  std::string text = content.DataString();
  // When no NUL is present, find returns npos and substr keeps the whole text.
  text = text.substr(0, text.find('\0'));
  base::TStringList lines;
  lines.SetText(text);
  return lines.Strings();
}

std::string ArchiveUrlOf(const std::string& archivePath) {
  static constexpr std::string_view kSafe = "-._~!$&'()*+,;=@";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url;
  for (const char c : BareFileName(archivePath)) {
    const auto byte = static_cast<unsigned char>(c);
    const bool letterOrDigit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (letterOrDigit || kSafe.find(c) != std::string_view::npos) {
      url += c;
    } else {
      url += '%';
      // Example: a blank (0x20) has high nibble 2 and low nibble 0, so it becomes %20.
      url += kHex[byte >> 4];
      url += kHex[byte & 0x0F];
    }
  }
  return url;
}

std::string RewriteDescriptor(const std::vector<std::string>& lines,
                              const std::string& archivePath) {
  const std::string replacement = "MIDlet-Jar-URL: " + ArchiveUrlOf(archivePath);
  std::string text;
  for (const std::string& line : lines) {
    // The key may appear anywhere in the line, not only at its start, and the replacement drops
    // whatever else the line held.
    text += AsciiUpper(line).find("MIDLET-JAR-URL:") != std::string::npos ? replacement : line;
    text += "\r\n";
  }
  return text;
}

}  // namespace app
