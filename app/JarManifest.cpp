/*
 * Opens a JAR read-only with libzip, reads at most kMaxManifestBytes of META-INF/MANIFEST.MF and
 * parses its main section into ordered attributes. The constructor calls Open, then ReadManifest
 * only when the archive opened; each failure leaves a sentence in Trouble and Main empty.
 * PhysicalLines splits the text and MainSectionLines joins continuations and stops at the first
 * blank line. ParseManifest then splits each joined line at ": " and stores it through
 * SetAttribute.
 */
#include "app/JarManifest.h"

#include <zip.h>

#include <algorithm>

namespace app {

namespace {

constexpr std::string_view kSeparator = ": ";

// The physical lines of the text; CR LF, LF and CR each end one line.
std::vector<std::string_view> PhysicalLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // A CR followed by LF counts as one line end, and a lone CR or LF ends a line by itself:
    // "a\r\n\nb" gives "a", "" and "b". A trailing line end adds no empty line.
    bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    start = end + (crLf ? 2 : 1);
  }
  return lines;
}

// The main section's lines with continuations joined, up to the first empty
// line. A continuation with no line before it is dropped.
std::vector<std::string> MainSectionLines(std::string_view text) {
  std::vector<std::string> joined;
  for (std::string_view line : PhysicalLines(text)) {
    // A blank first line stops the loop at once, so such a manifest yields no attributes.
    if (line.empty()) {
      break;
    }
    if (line.front() == ' ') {
      if (!joined.empty()) {
        // Only the first space is dropped: " more" appends "more", while "  more" appends " more".
        joined.back().append(line.substr(1));
      }
      continue;
    }
    joined.emplace_back(line);
  }
  return joined;
}

std::string ZipErrorText(int code) {
  zip_error_t error;
  // libzip turns a code into text only through an error struct; fini releases whatever strerror
  // built in it.
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Reads the entry into text until its end or until text holds limit bytes.
// Returns libzip's text for a failure, or the empty text.
std::string ReadUpTo(zip_file_t* file, std::size_t limit, std::string& text) {
  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<char> chunk(kChunk);  // on the heap: connection threads have small stacks
  while (text.size() < limit) {
    // Each read asks for no more than is left to reach limit, so text never grows past limit. The
    // caller passes the cap plus one byte to tell a manifest of exactly the cap from a larger one.
    zip_int64_t got = zip_fread(file, chunk.data(), std::min(kChunk, limit - text.size()));
    if (got < 0) {
      return zip_error_strerror(zip_file_get_error(file));
    }
    if (got == 0) {
      break;
    }
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  return {};
}

}  // namespace

const std::string* FindAttribute(const AttributeList& attributes, std::string_view name) {
  auto found = std::find_if(attributes.begin(), attributes.end(),
                            [name](const auto& attribute) { return attribute.first == name; });
  return found == attributes.end() ? nullptr : &found->second;
}

void SetAttribute(AttributeList& attributes, std::string name, std::string value) {
  auto found = std::find_if(attributes.begin(), attributes.end(),
                            [&name](const auto& attribute) { return attribute.first == name; });
  if (found != attributes.end()) {
    found->second = std::move(value);
  } else {
    attributes.emplace_back(std::move(name), std::move(value));
  }
}

AttributeList ParseManifest(std::string_view text) {
  AttributeList attributes;
  for (const std::string& line : MainSectionLines(text)) {
    std::size_t at = line.find(kSeparator);
    if (at != std::string::npos) {
      // Lines without ": " are skipped; a repeated name keeps its first place and takes the later
      // value.
      SetAttribute(attributes, line.substr(0, at), line.substr(at + kSeparator.size()));
    }
  }
  return attributes;
}

void JarManifest::ZipDiscard::operator()(zip* archive) const {
  // zip_discard closes the archive without writing anything back, which suits a read-only open.
  zip_discard(archive);
}

JarManifest::JarManifest(const std::string& archivePath) {
  Open(archivePath);
  if (Archive) {
    ReadManifest();
  }
}

JarManifest::~JarManifest() = default;

void JarManifest::Open(const std::string& archivePath) {
  int error = ZIP_ER_OK;
  // error starts as ZIP_ER_OK and is turned into text only when the archive did not open.
  Archive.reset(zip_open(archivePath.c_str(), ZIP_RDONLY, &error));
  if (!Archive) {
    Trouble = "the archive is not a readable ZIP/JAR file (" + ZipErrorText(error) + ")";
  }
}

void JarManifest::ReadManifest() {
  const std::string name = kManifestName;
  // ZIP_FL_ENC_RAW matches the stored name bytes without converting their encoding, and no
  // case-folding flag is given.
  zip_int64_t index = zip_name_locate(Archive.get(), name.c_str(), ZIP_FL_ENC_RAW);
  zip_stat_t stat;
  if (index < 0 || zip_stat_index(Archive.get(), index, 0, &stat) != 0) {
    Trouble = "the archive has no " + name;
    return;
  }
  const std::string tooLarge = "the archive's " + name + " is larger than " +
                               std::to_string(kMaxManifestBytes >> 20) + " MiB";
  // The size libzip states is trusted only when it is marked valid, so an oversized manifest is
  // refused before any byte is inflated. kMaxManifestBytes >> 20 gives 4 for the message.
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > kMaxManifestBytes) {
    Trouble = tooLarge;
    return;
  }
  std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(Archive.get(), index, 0));
  std::string text;
  // When the entry cannot be opened, the archive's last error text becomes the failure. Otherwise
  // an empty result from ReadUpTo means the read succeeded.
  std::string failure = file ? ReadUpTo(file.get(), kMaxManifestBytes + 1, text)
                             : zip_error_strerror(zip_get_error(Archive.get()));
  if (!failure.empty()) {
    Trouble = "the archive's " + name + " cannot be read (" + failure + ")";
  } else if (text.size() > kMaxManifestBytes) {
    Trouble = tooLarge;  // its stated size was wrong
  } else {
    Main = ParseManifest(text);
  }
}

bool JarManifest::HasEntry(const std::string& entryName) const {
  // A failed open leaves Archive null, so the lookup is skipped and the answer is false.
  return Archive && zip_name_locate(Archive.get(), entryName.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

}  // namespace app
