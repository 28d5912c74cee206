// Reads what a handset's installer trusts in a MIDlet archive before it runs
// anything: the main section of META-INF/MANIFEST.MF, and the names in the
// archive's central directory. Nothing else is extracted, and the manifest is
// read only up to kMaxManifestBytes, so a hostile archive costs little.
//
// Manifest text: lines end in CR LF, LF or CR; a line that starts with one
// space continues the line before it (the space is dropped); the main section
// ends at the first empty line. An attribute line "Name: value" splits at the
// first ": "; other lines are ignored. Names compare byte for byte; values are
// kept as they stand; a repeated name keeps its first place and its last value.
//
// Threading: ParseManifest and the attribute helpers are stateless. A
// JarManifest belongs to one thread; separate objects may be used on
// separate threads at once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct zip;

namespace app {

// Attributes in the order they first appear.
using AttributeList = std::vector<std::pair<std::string, std::string>>;

// The value of the named attribute, or nullptr when it is absent.
const std::string* FindAttribute(const AttributeList& attributes, std::string_view name);

// Sets the named attribute: a new name goes to the end, a known one keeps its
// place and takes the new value.
void SetAttribute(AttributeList& attributes, std::string name, std::string value);

// The main-section attributes of manifest text.
AttributeList ParseManifest(std::string_view text);

class JarManifest {
 public:
  static constexpr const char* kManifestName = "META-INF/MANIFEST.MF";
  static constexpr std::size_t kMaxManifestBytes = std::size_t{4} << 20;

  // Opens the archive read-only and reads its manifest. Never throws for a
  // bad archive: Problem() then says, in plain words, what is wrong.
  explicit JarManifest(const std::string& archivePath);
  ~JarManifest();
  JarManifest(const JarManifest&) = delete;
  JarManifest& operator=(const JarManifest&) = delete;

  // True when the archive opened as a ZIP file (its manifest may still be
  // missing or unreadable).
  bool IsOpen() const { return Archive != nullptr; }
  // Empty when the archive opened and its manifest was read.
  const std::string& Problem() const { return Trouble; }
  // The manifest's main section; empty when there is a problem.
  const AttributeList& Attributes() const { return Main; }
  // True when the archive's directory lists this exact entry name. Looks at
  // the directory only; false when the archive could not be opened.
  bool HasEntry(const std::string& entryName) const;

 private:
  struct ZipDiscard {
    void operator()(zip* archive) const;
  };

  void Open(const std::string& archivePath);
  void ReadManifest();

  std::unique_ptr<zip, ZipDiscard> Archive;
  std::string Trouble;
  AttributeList Main;
};

}  // namespace app
