// The load tests' entry: hundreds of connections need more descriptors
// than the usual soft limit of 1024, so the soft limit goes up to the hard
// one first. Log lines carry the C locale's time format.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <clocale>

int main(int argc, char** argv) {
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  std::setlocale(LC_ALL, "C");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
