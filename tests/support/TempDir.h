// A temporary folder for one test, removed with everything in it when the
// test ends, and small helpers to write files into it; also the folder of
// the shared fixtures (FIXTURES_DIR, set by the test_support library).
//
// Threading: make and remove it on the test's thread; the paths may be used
// from any thread while it exists.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace testsupport {

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "uploader-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    Root = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The full path of a name inside the folder.
  std::string Path(const std::string& name) const { return (Root / name).string(); }

  // Writes bytes to a file in the folder and returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string path = Path(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

 private:
  std::filesystem::path Root;
};

// The folder of the shared, read-only test fixtures.
inline std::string FixturesDir() {
  return FIXTURES_DIR;
}

}  // namespace testsupport
