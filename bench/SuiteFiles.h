// The suite files of a benchmark folder, for the benchmark programs.
//
// Threading: stateless.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The regular files in folder whose extension is extension (".jar"), in
// name order: the order the benchmarks queue them in.
inline std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == extension) {
      files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace bench
