// The ways a peer's input can reach a reader: whole in one receive, cut in
// two at every offset (input[0,k) and input[k,end)), and one byte per
// receive. A reader must give the same result for each; SplitsThatDiffer
// runs it for every way and names those that do not.
//
// Threading: runs on the calling thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// Calls each(chunks, name) for every way the input can arrive.
inline void ForEachSplit(
    const std::string& input,
    const std::function<void(const std::vector<std::string>&, const std::string&)>& each) {
  each({input}, "whole");
  for (std::size_t k = 1; k < input.size(); ++k) {
    each({input.substr(0, k), input.substr(k)}, "cut at " + std::to_string(k));
  }
  if (input.size() > 2) {
    std::vector<std::string> bytes;
    for (char c : input) {
      bytes.emplace_back(1, c);
    }
    each(bytes, "one byte per receive");
  }
}

// A long text shortened for a failure message.
inline std::string Abbreviated(const std::string& text) {
  if (text.size() <= 300) {
    return text;
  }
  return text.substr(0, 60) + "... (" + std::to_string(text.size()) + " bytes)";
}

// "" when outcome(chunks) equals expected for every way the input can
// arrive; else how many ways differ, and the first few with their outcome.
inline std::string SplitsThatDiffer(
    const std::string& input, const std::string& expected,
    const std::function<std::string(const std::vector<std::string>&)>& outcome) {
  int ways = 0;
  int differ = 0;
  std::string first;
  ForEachSplit(input, [&](const std::vector<std::string>& chunks, const std::string& name) {
    ++ways;
    const std::string got = outcome(chunks);
    if (got != expected && ++differ <= 3) {
      first += "\n  " + name + ": " + Abbreviated(got);
    }
  });
  if (differ == 0) {
    return {};
  }
  return std::to_string(differ) + " of " + std::to_string(ways) + " ways differ from " +
         Abbreviated(expected) + first;
}

}  // namespace testsupport
