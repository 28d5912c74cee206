// The entry point of a fuzz target in the ordinary builds, where libFuzzer's
// driver is not linked: it feeds saved inputs to the target once each, so the
// checked-in corpus (seeds and the reproducers of fixed faults) runs with the
// everyday tests and under their sanitizers.
//
//   <Target> <file or folder> ...
//
// A folder stands for every regular file below it, in name order, so a
// replay is the same on every machine. The target's LLVMFuzzerInitialize runs
// first when it has one. Each input is copied into a buffer of exactly its
// size, so a read past its end is seen by the address sanitizer. A fault
// in the target ends the process (abort, crash or sanitizer report); the
// replay itself fails when a path cannot be read, when a target returns
// something other than 0 or -1, and when there was no input at all.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Weak: only the targets that set something up once define it.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// Adds the file, or every regular file below the folder in name order, to
// the inputs. False, after saying why, when the path cannot be read.
bool Collect(const fs::path& path, std::vector<fs::path>& inputs) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (error) {
    std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), error.message().c_str());
    return false;
  }
  if (fs::is_regular_file(status)) {
    inputs.push_back(path);
    return true;
  }
  if (!fs::is_directory(status)) {
    std::fprintf(stderr, "cannot read %s: neither a file nor a folder\n", path.c_str());
    return false;
  }
  std::vector<fs::path> found;
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code entryError;
    const bool regular = it->is_regular_file(entryError);
    if (entryError) {
      std::fprintf(stderr, "cannot read %s: %s\n", it->path().c_str(),
                   entryError.message().c_str());
      return false;
    }
    if (regular) {
      found.push_back(it->path());
    }
  }
  if (error) {
    std::fprintf(stderr, "cannot read the folder %s: %s\n", path.c_str(), error.message().c_str());
    return false;
  }
  std::sort(found.begin(), found.end());
  inputs.insert(inputs.end(), found.begin(), found.end());
  return true;
}

bool ReadWhole(const fs::path& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <input file or folder> ...\n", argv[0]);
    return 1;
  }
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    if (!Collect(argv[i], inputs)) {
      return 1;
    }
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "no inputs: the folders given hold no files\n");
    return 1;
  }

  if (LLVMFuzzerInitialize != nullptr) {
    LLVMFuzzerInitialize(&argc, &argv);
  }
  std::vector<char> bytes;
  for (const fs::path& input : inputs) {
    if (!ReadWhole(input, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", input.c_str());
      return 1;
    }
    // Named before it runs, so that a crash report shows which input it was.
    std::fprintf(stderr, "Running %s (%zu bytes)\n", input.c_str(), bytes.size());
    const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    const int result = LLVMFuzzerTestOneInput(data.get(), bytes.size());
    if (result != 0 && result != -1) {
      std::fprintf(stderr, "%s: the target returned %d (only 0 and -1 are allowed)\n",
                   input.c_str(), result);
      return 1;
    }
  }
  std::printf("Replayed %zu inputs without a fault\n", inputs.size());
  return 0;
}
