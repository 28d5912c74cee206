// Helpers shared by the fuzz targets: the input as a byte string, and one
// scratch file per process that targets reading files write each input to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fuzzsupport {

inline std::string AsText(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// A private folder made on first use and removed when the process ends.
class ScratchFolder {
 public:
  static ScratchFolder& Get() {
    static ScratchFolder folder;
    return folder;
  }
  std::string Path(const std::string& name) const { return (Root / name).string(); }

  // Replaces the file's content by the bytes and returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::fprintf(stderr, "cannot write the scratch file %s\n", path.c_str());
      std::abort();
    }
    return path;
  }

  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "uploader-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    Root = pattern;
  }

  std::filesystem::path Root;
};

}  // namespace fuzzsupport
