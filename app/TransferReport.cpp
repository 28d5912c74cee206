/*
 * Collects the queued suites and their transfers, and renders them as JSON built by hand. AddSuite
 * records each suite's paths, descriptor name and version, and its verdict. Each transfer is
 * attached to the first suite whose descriptor or archive path matches. Json writes suites in the
 * order added and each suite's transfers by start time, passing every text through JsonString.
 */
#include "app/TransferReport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/JADinfo.h"
#include "base/Exception.h"

namespace app {

namespace {

using Milliseconds = std::chrono::milliseconds;

// The length of the valid UTF-8 sequence at text[at], 0 when none starts
// there (overlong forms, surrogates and values past U+10FFFF are invalid).
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  // Default continuation bounds. The second byte narrows after E0 (A0–BF, no overlong form), ED
  // (80–9F, no surrogates), F0 (90–BF) and F4 (80–8F, nothing past U+10FFFF).
  unsigned low = 0x80;
  unsigned high = 0xBF;
  // C0 and C1 could only start overlong two-byte forms, and F5 and above never start a valid
  // sequence, so they are not accepted as leads.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

// A byte outside ASCII taken as the Latin-1 character of its number.
void AppendLatin1(std::string& out, unsigned char byte) {
  // The two-byte UTF-8 form of U+0080–U+00FF: 0xE9 gives 0xC3 0xA9.
  out += static_cast<char>(0xC0 | (byte >> 6));
  out += static_cast<char>(0x80 | (byte & 0x3F));
}

// "2026-12-13T06:50:01.123Z"
std::string UtcText(std::chrono::system_clock::time_point at) {
  const auto sinceEpoch = std::chrono::duration_cast<Milliseconds>(at.time_since_epoch());
  // Whole seconds go to gmtime_r and the remainder becomes milliseconds: 1234 ms gives second 1
  // and ".234".
  const std::time_t seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  char withMillis[48];
  std::snprintf(withMillis, sizeof withMillis, "%s.%03dZ", text,
                static_cast<int>(sinceEpoch.count() % 1000));
  return withMillis;
}

const char* ResultOf(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::Complete:
      return "complete";
    case TransferOutcome::Cancelled:
      return "cancelled";
    // Sending also maps to "failed", but AddArchiveTransfer drops Sending updates before calling
    // this.
    default:
      return "failed";
  }
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const std::size_t length = Utf8Length(text, at); length > 0) {
      out.append(text, at, length);
      at += length;
      continue;
    } else {
      AppendLatin1(out, c);
    }
    ++at;
  }
  return out + "\"";
}

void TransferReport::AddSuite(const std::string& descriptorPath, const std::string& archivePath) {
  Suite suite;
  suite.DescriptorPath = descriptorPath;
  suite.ArchivePath = archivePath;
  try {
    // Any failure leaves the name and version empty.
    const JADinfo info = ReadJADinfo(archivePath);
    suite.Name = info.Name;
    suite.Version = info.Version;
  } catch (const std::exception&) {
    // The verdict says why the descriptor cannot be read.
  }
  suite.Verdict = CheckSuiteFiles(descriptorPath, archivePath);
  Suites.push_back(std::move(suite));
}

void TransferReport::AddArchiveTransfer(const Transfer& update) {
  Suite* suite = SuiteOfArchive(update.ArchivePath);
  // Updates for unknown archives and updates still in progress are dropped; each ended update
  // appends its own record.
  if (suite == nullptr || update.Outcome == TransferOutcome::Sending) {
    return;
  }
  Sent sent;
  sent.Archive = true;
  sent.ClientAddress = update.ClientAddress;
  sent.UserAgent = update.UserAgent;
  sent.FirstByte = update.FirstByte;
  sent.BytesSent = update.BytesSent;
  sent.BytesTotal = update.BytesTotal;
  sent.Started = update.Started;
  // The duration runs up to now, clamped at zero in case the system clock has moved back past
  // Started.
  sent.Duration = std::max(Milliseconds(0), std::chrono::duration_cast<Milliseconds>(
                                                std::chrono::system_clock::now() - update.Started));
  sent.Result = ResultOf(update.Outcome);
  sent.Reason = update.Reason;
  sent.QueuedAgain = update.QueuedAgain;
  suite->Transfers.push_back(std::move(sent));
}

void TransferReport::AddDescriptorTransfer(const DescriptorTransfer& transfer) {
  Suite* suite = SuiteOfDescriptor(transfer.DescriptorPath);
  if (suite == nullptr) {
    return;
  }
  Sent sent;
  sent.ClientAddress = transfer.ClientAddress;
  sent.UserAgent = transfer.UserAgent;
  sent.BytesSent = transfer.BytesSent;
  sent.BytesTotal = transfer.BytesTotal;
  sent.Started = transfer.Started;
  sent.Duration = std::chrono::duration_cast<Milliseconds>(transfer.Duration);
  // An empty Failure means the descriptor was sent in full.
  sent.Result = transfer.Failure.empty() ? "complete" : "failed";
  sent.Reason = transfer.Failure;
  suite->Transfers.push_back(std::move(sent));
}

TransferReport::Suite* TransferReport::SuiteOfDescriptor(const std::string& path) {
  // Linear search; if two suites share a path, the first one queued gets the transfer.
  auto found = std::find_if(Suites.begin(), Suites.end(),
                            [&](const Suite& suite) { return suite.DescriptorPath == path; });
  return found == Suites.end() ? nullptr : &*found;
}

TransferReport::Suite* TransferReport::SuiteOfArchive(const std::string& path) {
  auto found = std::find_if(Suites.begin(), Suites.end(),
                            [&](const Suite& suite) { return suite.ArchivePath == path; });
  return found == Suites.end() ? nullptr : &*found;
}

std::string TransferReport::Json() const {
  std::string out = "{\n  \"suites\": [";
  for (std::size_t i = 0; i < Suites.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    WriteSuite(out, Suites[i]);
  }
  // With no suites, the list closes at once: "suites": [].
  out += Suites.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

void TransferReport::WriteSuite(std::string& out, const Suite& suite) {
  out += "    {\n      \"descriptor\": " + JsonString(suite.DescriptorPath) +
         ",\n      \"archive\": " + JsonString(suite.ArchivePath) +
         ",\n      \"name\": " + JsonString(suite.Name) +
         ",\n      \"version\": " + JsonString(suite.Version) +
         ",\n      \"verdict\": {\"accepted\": " + (suite.Verdict.Rejected() ? "false" : "true") +
         ", \"code\": " + std::to_string(suite.Verdict.Code) +
         ", \"reason\": " + JsonString(suite.Verdict.Reason) + ", \"warnings\": [";
  for (std::size_t i = 0; i < suite.Verdict.Warnings.size(); ++i) {
    out += (i == 0 ? "" : ", ") + JsonString(suite.Verdict.Warnings[i]);
  }
  out += "]},\n      \"transfers\": [";
  // Sorting pointers leaves the stored order untouched, and stable_sort keeps records with equal
  // start times in the order they were added.
  std::vector<const Sent*> inOrder;
  for (const Sent& sent : suite.Transfers) {
    inOrder.push_back(&sent);
  }
  std::stable_sort(inOrder.begin(), inOrder.end(),
                   [](const Sent* a, const Sent* b) { return a->Started < b->Started; });
  for (std::size_t i = 0; i < inOrder.size(); ++i) {
    out += i == 0 ? "\n" : ",\n";
    WriteSent(out, *inOrder[i]);
  }
  out += inOrder.empty() ? "]\n    }" : "\n      ]\n    }";
}

void TransferReport::WriteSent(std::string& out, const Sent& sent) {
  out += std::string("        {\"file\": ") + (sent.Archive ? "\"archive\"" : "\"descriptor\"") +
         ", \"client\": " + JsonString(sent.ClientAddress) +
         ", \"userAgent\": " + JsonString(sent.UserAgent) +
         ", \"bytesSent\": " + std::to_string(sent.BytesSent) +
         ", \"bytesTotal\": " + std::to_string(sent.BytesTotal);
  // firstByte and queuedAgain belong to archive records only and are left out of descriptor
  // records.
  if (sent.Archive) {
    out += ", \"firstByte\": " + std::to_string(sent.FirstByte);
  }
  out += ", \"start\": " + JsonString(UtcText(sent.Started)) +
         ", \"durationMs\": " + std::to_string(sent.Duration.count()) +
         ", \"result\": " + JsonString(sent.Result);
  // The reason field appears only when there is one.
  if (!sent.Reason.empty()) {
    out += ", \"reason\": " + JsonString(sent.Reason);
  }
  if (sent.Archive) {
    out += std::string(", \"queuedAgain\": ") + (sent.QueuedAgain ? "true" : "false");
  }
  out += "}";
}

void TransferReport::WriteTo(const std::string& path) const {
  const std::string text = Json();
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    throw base::Exception("Cannot write the report \"" + path + "\": " + std::strerror(errno));
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  // release() hands the file to an explicit fclose so its result can be checked, because buffered
  // data may fail to write only at close.
  const int closeResult = std::fclose(file.release());
  if (!written || closeResult != 0) {
    throw base::Exception("Cannot write the report \"" + path + "\": " + std::strerror(errno));
  }
}

}  // namespace app
