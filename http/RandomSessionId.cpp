#include "http/RandomSessionId.h"

#include <chrono>
#include <cstdint>
#include <random>

namespace http {

std::string RandomSessionId() {
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  // The clock alone would give equal ids to two calls within one tick, and
  // ids a client could guess; the random device adds what it cannot know.
  std::random_device device;
  std::seed_seq seed{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                     device(), device()};
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> pick(0, kSessionIdPickedCharacters - 1);
  std::string id(kSessionIdLength, ' ');
  for (char& c : id) {
    c = kSessionIdAlphabet[pick(generator)];
  }
  return id;
}

}  // namespace http
