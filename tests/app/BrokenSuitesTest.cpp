// Suites whose descriptor breaks while they are queued (deleted, locked by
// another program, replaced by a folder or a FIFO, grown beyond any
// descriptor, or vanishing between a handset's two requests): the handsets
// still get every good suite exactly once with its own bytes, and the broken
// one waits in the queue with its own row and reason, named in the log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/Uploader.h"
#include "app/UploaderHost.h"
#include "tests/support/FakeView.h"
#include "tests/support/HandsetClient.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HttpGet;
using testsupport::HttpReply;

constexpr const char* kNextApp = "/test/getNextApp.jad";
const std::vector<std::string> kNames = {"A", "B", "C", "D", "E"};

// Five suites served by the uploader's host over a fake window.
class FiveSuites {
 public:
  FiveSuites() {
    std::setlocale(LC_ALL, "C");
    for (const std::string& name : kNames) {
      Dir.Write(name + ".jar", ArchiveOf(name));
      Dir.Write(name + ".jad", "MIDlet-Name: " + name + "\nMIDlet-Jar-URL: " + name + ".jar\n");
      Core.FileAdd(Dir.Path(name + ".jar"));
    }
    Core.Dispatcher().Drain();
    Host.Start("127.0.0.1", 0);
  }
  ~FiveSuites() {
    if (Locked >= 0) {
      ::close(Locked);
    }
  }

  static std::string ArchiveOf(const std::string& name) {
    return "PK archive of " + name + std::string(100 + name[0], name[0]);
  }
  std::string Descriptor(const std::string& name) const { return Dir.Path(name + ".jad"); }

  // One handset round: the descriptor, then the archive it names. The
  // archive's bytes, or none when the descriptor request failed.
  std::optional<std::string> Handset() {
    const HttpReply descriptor = HttpGet(Host.Port(), kNextApp);
    if (descriptor.Status != 200) {
      return std::nullopt;
    }
    const std::string url = testsupport::DescriptorValue(descriptor.Body, "MIDlet-Jar-URL");
    if (BeforeArchive) {
      std::exchange(BeforeArchive, nullptr)();
    }
    const HttpReply archive = HttpGet(Host.Port(), testsupport::ResolveAgainst(kNextApp, url));
    return archive.Status == 200 ? std::optional<std::string>(archive.Body) : std::nullopt;
  }

  testsupport::TempDir Dir;
  testsupport::FakeView View;
  app::UploaderHost Host{View};
  app::Uploader& Core = Host.Core();
  int Locked = -1;                      // a descriptor another program holds
  std::function<void()> BeforeArchive;  // runs once between a round's requests
};

struct Breakage {
  const char* Kind;
  std::function<void(FiveSuites&, const std::string& name)> Break;
  std::string Reason;  // how the row's reason ends
};

TEST(BrokenSuites, EveryGoodSuiteIsDeliveredOnceAndTheBrokenOneWaitsWithItsReason) {
  const std::vector<Breakage> kinds = {
      {"Missing", [](FiveSuites& s, const std::string& n) { fs::remove(s.Descriptor(n)); },
       "(File not found)"},
      {"LockedByAnotherProgram",
       [](FiveSuites& s, const std::string& n) {
         s.Locked = ::open(s.Descriptor(n).c_str(), O_RDONLY | O_CLOEXEC);
         ::flock(s.Locked, LOCK_EX);
       },
       "(I/O error 32)"},
      {"Folder",
       [](FiveSuites& s, const std::string& n) {
         fs::remove(s.Descriptor(n));
         fs::create_directory(s.Descriptor(n));
       },
       "(File access denied)"},
      {"Fifo",
       [](FiveSuites& s, const std::string& n) {
         fs::remove(s.Descriptor(n));
         ::mkfifo(s.Descriptor(n).c_str(), 0600);
       },
       "Not a regular file)"},
      {"Oversized",
       [](FiveSuites& s, const std::string& n) {
         s.Dir.Write(n + ".jad", "MIDlet-Name: " + n + "\n" + std::string(1024 * 1024, '#'));
       },
       "Larger than 1 MiB, more than any descriptor)"},
      {"VanishesBetweenAHandsetsTwoRequests",
       [](FiveSuites& s, const std::string& n) { fs::remove(s.Descriptor(n)); }, ""},
  };
  for (const Breakage& kind : kinds) {
    for (const std::size_t at : {std::size_t{0}, std::size_t{2}, std::size_t{4}}) {
      SCOPED_TRACE(std::string(kind.Kind) + " at " + std::to_string(at));
      const std::string broken = kNames[at];
      const bool vanishes = std::string(kind.Kind).starts_with("Vanishes");
      FiveSuites served;
      if (!vanishes) {
        kind.Break(served, broken);
      }
      std::vector<std::string> delivered;
      for (std::size_t round = 0; round < 6; ++round) {
        if (vanishes && round == at) {
          // The handset has its descriptor when it goes.
          served.BeforeArchive = [&] { kind.Break(served, broken); };
        }
        const std::optional<std::string> archive = served.Handset();
        if (!archive) {
          break;
        }
        delivered.push_back(*archive);
      }

      // A suite whose descriptor vanished after a handset had it is still
      // delivered to that handset, which asks for its archive by name.
      std::vector<std::string> expected;
      for (const std::string& name : kNames) {
        if (name != broken || vanishes) {
          expected.push_back(FiveSuites::ArchiveOf(name));
        }
      }
      EXPECT_EQ(delivered, expected);
      served.Core.Dispatcher().Drain();
      if (vanishes) {
        EXPECT_EQ(served.Core.QueueCount(), 0u);
        continue;
      }
      EXPECT_EQ(served.Core.QueueEntries(),
                std::vector<std::string>{served.Dir.Path(broken + ".jar")});
      EXPECT_EQ(served.View.Rows(), std::vector<std::string>{broken + ".jad||"});
      EXPECT_EQ(served.View.Verdicts.at(1).Code, 906);
      EXPECT_TRUE(served.View.Verdicts.at(1).Reason.ends_with(kind.Reason))
          << served.View.Verdicts.at(1).Reason;
      int named = 0;
      for (const std::string& message : served.View.Messages()) {
        named +=
            message.starts_with("Descriptor not readable: " + served.Descriptor(broken)) ? 1 : 0;
      }
      EXPECT_GT(named, 0);
    }
  }
}

}  // namespace
