/*
 * Predicts whether a handset would install a descriptor and archive pair by following the
 * handset's own order: read the descriptor, check its mandatory attributes and declared size, read
 * the archive's size, open its manifest, then compare identity attributes. CheckSuiteFiles runs
 * these steps in order and returns at the first rejection. Warnings from WarnAboutVersion and
 * WarnAboutClasses gather in the same verdict, so a rejected suite still carries the warnings
 * found before it. SuiteCheck::Check wraps CheckSuiteFiles in a cache keyed by the path pair and
 * checked against both files' stamps, so unchanged files are not read again.
 */
#include "app/SuiteCheck.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>

#include "app/JADinfo.h"
#include "app/TextFileReader.h"
#include "base/Exception.h"
#include "base/FileHandle.h"
#include "base/TextHelpers.h"

namespace app {

namespace {

// 4 MiB (4 << 20 = 4194304 bytes); a descriptor larger than this is rejected before any of it is
// read.
constexpr std::uintmax_t kMaxDescriptorBytes = std::uintmax_t{4} << 20;
// MissingMandatory walks these in this order, so its reason names the missing attributes in this
// order.
constexpr const char* kMandatory[] = {"MIDlet-Name", "MIDlet-Version", "MIDlet-Vendor",
                                      "MIDlet-Jar-URL", "MIDlet-Jar-Size"};
// These are compared between descriptor and manifest for every suite, signed or not.
constexpr const char* kIdentity[] = {"MIDlet-Name", "MIDlet-Version", "MIDlet-Vendor"};
constexpr const char* kAccepted =
    "Handset should accept it: name, version, vendor and size match the archive";

// The value without surrounding blanks and tabs, as a handset reads it.
std::string Trimmed(const std::string& value) {
  return base::TrimChars(value, " \t");
}

// The trimmed value of the named attribute; empty when absent.
std::string ValueOf(const AttributeList& attributes, std::string_view name) {
  // An absent name and a present but blank value both give the empty text, so callers cannot tell
  // them apart.
  const std::string* value = FindAttribute(attributes, name);
  return value ? Trimmed(*value) : std::string();
}

// True only for a non-empty run of ASCII digits; a sign, a blank or an empty text fails.
bool IsNumber(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A byte count written in decimal digits only.
bool ParseSize(const std::string& text, std::int64_t& size) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  // from_chars alone would accept a leading minus; IsNumber rejects that and the empty text, and
  // the end test rejects trailing characters. A value too large for int64 reports
  // result_out_of_range and fails.
  return IsNumber(text) && error == std::errc() && end == text.data() + text.size();
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// Sets both code and reason and returns the same verdict, so callers can return it directly;
// warnings already gathered stay. Code 904 gives "Handset would reject it: 904, ...".
SuiteVerdict& Reject(SuiteVerdict& verdict, int code, const std::string& reason) {
  verdict.Code = code;
  verdict.Reason = "Handset would reject it: " + std::to_string(code) + ", " + reason;
  return verdict;
}

std::string UnreadableText(const std::string& problem) {
  return "the descriptor cannot be read (" + problem + ")";
}

// Why the descriptor cannot be read, or the empty text once attributes holds it.
std::string ReadDescriptor(const std::string& path, AttributeList& attributes) {
  std::error_code error;
  // The error_code overload does not throw; when the size cannot be taken, this test is skipped
  // and the reader below reports the failure.
  std::uintmax_t size = std::filesystem::file_size(path, error);
  if (!error && size > kMaxDescriptorBytes) {
    return "the descriptor has " + std::to_string(size) + " bytes, more than a handset reads";
  }
  // Failures derived from base::Exception become the reason text; any other exception passes to
  // the caller.
  try {
    attributes = ReadDescriptorAttributes(path);
  } catch (const base::Exception& failure) {  // an I/O error, or a file too large to read
    return UnreadableText(failure.message());
  }
  return {};
}

// "the descriptor has no A and no B", or empty when nothing mandatory is missing.
std::string MissingMandatory(const AttributeList& descriptor) {
  // A blank value counts as missing because ValueOf trims it. With only MIDlet-Name and
  // MIDlet-Version present, the text is "the descriptor has no MIDlet-Vendor and no MIDlet-Jar-URL
  // and no MIDlet-Jar-Size".
  std::string missing;
  for (const char* name : kMandatory) {
    if (ValueOf(descriptor, name).empty()) {
      missing += (missing.empty() ? "the descriptor has no " : " and no ") + std::string(name);
    }
  }
  return missing;
}

// The archive file's size, or why it cannot be read.
std::string ArchiveSizeOf(const std::string& path, std::int64_t& size) {
  base::FileHandle file;
  // A nonzero open result becomes the I/O error text, and size is left untouched.
  if (int error = file.OpenForReading(path, base::FileShare::DenyNone); error != 0) {
    return "the archive cannot be read (" +
           base::EInOutError::MessageFor(base::IoErrorCodeOf(error)) + ")";
  }
  size = file.Size();
  return {};
}

// One to three numbers separated by dots: 1, 1.2, 1.2.3.
bool IsVersionNumber(const std::string& version) {
  std::size_t parts = 0;
  std::size_t start = 0;
  for (;;) {
    // When no dot remains, dot - start wraps to a huge count, so substr takes the rest of the
    // text.
    std::size_t dot = version.find('.', start);
    if (!IsNumber(version.substr(start, dot - start)) || ++parts > 3) {
      return false;
    }
    if (dot == std::string::npos) {
      return true;
    }
    start = dot + 1;
  }
}

void WarnAboutVersion(const AttributeList& descriptor, SuiteVerdict& verdict) {
  // An absent or blank version gives no warning here; MissingMandatory rejects it afterwards.
  std::string version = ValueOf(descriptor, "MIDlet-Version");
  if (!version.empty() && !IsVersionNumber(version)) {
    verdict.Warnings.push_back("MIDlet-Version " + Quoted(version) +
                               " is not one to three numbers separated by dots (like 1.2.3); "
                               "a handset may refuse it or misjudge updates");
  }
}

// "MIDlet-1" and "MIDlet-12" match. "MIDlet-Name" and a bare "MIDlet-" do not, because the suffix
// must be non-empty digits.
bool IsMidletEntry(const std::string& name) {
  constexpr std::string_view kPrefix = "MIDlet-";
  return name.starts_with(kPrefix) && IsNumber(name.substr(kPrefix.size()));
}

// The class of a "name, icon, class" value; empty when there is none.
std::string MidletClass(const std::string& value) {
  // Takes what follows the second comma: "Game, /g.png, com.x.Main" gives "com.x.Main". Fewer than
  // two commas give the empty text.
  std::size_t first = value.find(',');
  std::size_t second = first == std::string::npos ? first : value.find(',', first + 1);
  return second == std::string::npos ? std::string() : Trimmed(value.substr(second + 1));
}

void Warn(SuiteVerdict& verdict, std::string warning) {
  // Skips a warning already present, so the same MIDlet-<n> naming the same missing class in both
  // files is reported once.
  if (std::find(verdict.Warnings.begin(), verdict.Warnings.end(), warning) ==
      verdict.Warnings.end()) {
    verdict.Warnings.push_back(std::move(warning));
  }
}

// Warns about each MIDlet-<n> of the descriptor or the manifest whose class
// the archive's directory does not list (class a.b.C is entry a/b/C.class).
void WarnAboutClasses(const AttributeList& descriptor, const JarManifest& jar,
                      SuiteVerdict& verdict) {
  // Descriptor first, then manifest, so the descriptor's warnings come first.
  for (const AttributeList* attributes : {&descriptor, &jar.Attributes()}) {
    for (const auto& [name, value] : *attributes) {
      if (!IsMidletEntry(name)) {
        continue;
      }
      std::string className = MidletClass(value);
      std::string entry = className;
      // a.b.C becomes a/b/C.class. This is also computed for an empty class, where the result goes
      // unused.
      std::replace(entry.begin(), entry.end(), '.', '/');
      entry += ".class";
      if (className.empty()) {
        Warn(verdict, name + " names no class");
      } else if (!jar.HasEntry(entry)) {
        Warn(verdict, name + " names the class " + className + ", but the archive has no " + entry);
      }
    }
  }
}

std::string Disagreement(const std::string& name, const std::string& ours,
                         const std::string* theirs) {
  // For example: the descriptor says MIDlet-Version "1.1" but the archive's manifest says "1.0",
  // or has no MIDlet-Version.
  return "the descriptor says " + name + " " + Quoted(ours) + " but the archive's manifest " +
         (theirs ? "says " + Quoted(Trimmed(*theirs)) : "has no " + name);
}

// Why the descriptor and the manifest disagree, or the empty text.
std::string Mismatch(const AttributeList& descriptor, const AttributeList& manifest) {
  for (const char* name : kIdentity) {
    // An identity attribute absent from the manifest counts as a disagreement.
    const std::string* theirs = FindAttribute(manifest, name);
    if (!theirs || Trimmed(*theirs) != ValueOf(descriptor, name)) {
      return Disagreement(name, ValueOf(descriptor, name), theirs);
    }
  }
  // Unsigned suites stop here; only a signed suite needs every shared attribute to match.
  if (!FindAttribute(descriptor, "MIDlet-Jar-RSA-SHA1")) {
    return {};
  }
  // Descriptor order decides which difference is reported first; attributes present in only one
  // file are ignored.
  for (const auto& [name, value] : descriptor) {
    const std::string* theirs = FindAttribute(manifest, name);
    if (theirs && Trimmed(*theirs) != Trimmed(value)) {
      return "the suite is signed and " + Disagreement(name, Trimmed(value), theirs);
    }
  }
  return {};
}

}  // namespace

std::string SuiteVerdict::Text() const {
  std::string text = Reason;
  for (const std::string& warning : Warnings) {
    text += "\n" + warning;
  }
  return text;
}

// Lines whose LineKey is empty are skipped. Errors from TextFileReader pass to the caller.
AttributeList ReadDescriptorAttributes(const std::string& descriptorPath) {
  AttributeList attributes;
  TextFileReader reader(descriptorPath);
  std::string line;
  while (reader.ReadLine(line)) {
    if (std::string key = LineKey(line); !key.empty()) {
      SetAttribute(attributes, std::move(key), LineValue(line));
    }
  }
  return attributes;
}

SuiteVerdict UnreadableDescriptorVerdict(const std::string& problem) {
  SuiteVerdict verdict;
  return Reject(verdict, 906, UnreadableText(problem));
}

// Each step assumes the previous ones passed. The version warning runs before the mandatory check
// so that it also reaches a rejected suite.
SuiteVerdict CheckSuiteFiles(const std::string& descriptorPath, const std::string& archivePath) {
  SuiteVerdict verdict;
  AttributeList descriptor;
  if (std::string problem = ReadDescriptor(descriptorPath, descriptor); !problem.empty()) {
    return Reject(verdict, 906, problem);
  }
  WarnAboutVersion(descriptor, verdict);
  if (std::string missing = MissingMandatory(descriptor); !missing.empty()) {
    return Reject(verdict, 906, missing);
  }
  std::string stated = ValueOf(descriptor, "MIDlet-Jar-Size");
  std::int64_t declared = 0;
  if (!ParseSize(stated, declared)) {
    return Reject(
        verdict, 906,
        "the descriptor's MIDlet-Jar-Size " + Quoted(stated) + " is not a number of bytes");
  }
  // The server answers every request whose path holds ".jad" with the
  // descriptor, so the handset would never get such an archive.
  if (BareFileName(archivePath).find(".jad") != std::string::npos) {
    return Reject(verdict, 907,
                  "the archive's name " + Quoted(BareFileName(archivePath)) +
                      " holds \".jad\", so the handset's request for it would get the "
                      "descriptor again");
  }
  std::int64_t size = 0;
  if (std::string problem = ArchiveSizeOf(archivePath, size); !problem.empty()) {
    return Reject(verdict, 907, problem);
  }
  // The manifest is opened even when the sizes differ so that class warnings are gathered. Its
  // Problem becomes 907 only after the size matches, which puts 904 ahead of it.
  JarManifest jar(archivePath);
  if (jar.IsOpen()) {
    WarnAboutClasses(descriptor, jar, verdict);
  }
  if (size != declared) {
    return Reject(
        verdict, 904,
        "the archive has " + std::to_string(size) + " bytes but the descriptor says " + stated);
  }
  if (!jar.Problem().empty()) {
    return Reject(verdict, 907, jar.Problem());
  }
  if (std::string mismatch = Mismatch(descriptor, jar.Attributes()); !mismatch.empty()) {
    return Reject(verdict, 905, mismatch);
  }
  verdict.Reason = kAccepted;
  return verdict;
}

SuiteVerdict SuiteCheck::Check(const std::string& archivePath) {
  return Check(DescriptorPathOf(archivePath), archivePath);
}

SuiteVerdict SuiteCheck::Check(const std::string& descriptorPath, const std::string& archivePath) {
  // Stamps are taken before the files are read. If a file changes during the read, the stored
  // stamp is already stale and the next call reads again.
  Entry fresh{base::StampOf(descriptorPath), base::StampOf(archivePath), {}};
  auto key = std::make_pair(descriptorPath, archivePath);
  {
    base::MutexLock hold(Lock);
    auto found = Cache.find(key);
    // A hit needs both stamps unchanged; a change to either file forces a new read.
    if (found != Cache.end() && found->second.Descriptor == fresh.Descriptor &&
        found->second.Archive == fresh.Archive) {
      return found->second.Verdict;
    }
  }
  // The lock is not held while reading, so two threads missing on the same pair may both read; the
  // last one to store wins.
  ++Reads;
  fresh.Verdict = CheckSuiteFiles(descriptorPath, archivePath);
  base::MutexLock hold(Lock);
  // Once the cache is full, a new pair clears it entirely rather than evicting one entry.
  // Refreshing a pair already cached never clears it.
  if (Cache.size() >= kMaxCachedSuites && !Cache.contains(key)) {
    Cache.clear();
  }
  Cache[key] = fresh;
  return fresh.Verdict;
}

}  // namespace app
