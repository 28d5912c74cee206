#include "app/DownloadHandler.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/ArchiveBody.h"
#include "app/ArchiveSend.h"
#include "app/DescriptorText.h"
#include "app/JADinfo.h"
#include "app/Uploader.h"
#include "base/Exception.h"
#include "base/TStream.h"
#include "base/TextHelpers.h"
#include "http/TNetHTTPRequestInfo.h"
#include "http/TNetHTTPResponseInfo.h"

namespace app {

namespace {

constexpr const char* kNextAppPath = "/test/getNextApp.jad";

// The file name a request asks for: the last part of its path.
std::string WantedName(const http::TNetHTTPRequestInfo& request) {
  return BareFileName(request.RequestPath);
}

// 206 with the part's place in the archive.
void MarkPart(http::TNetHTTPResponseInfo& response, const ByteSpan& span, std::int64_t size) {
  response.SetResponseCode(206);
  response.CustomHeaders.SetHeaderValue("Content-Range", "bytes " + std::to_string(span.First) +
                                                             "-" + std::to_string(span.Last) + "/" +
                                                             std::to_string(size));
}

// 416 with the archive's size, and no body.
void AnswerUnsatisfiable(http::TNetHTTPResponseInfo& response, std::int64_t size) {
  response.SetResponseCode(416);
  response.ReasonPhrase = "Range Not Satisfiable";
  response.CustomHeaders.SetHeaderValue("Content-Range", "bytes */" + std::to_string(size));
  response.SetContentLength(0);
}

// Keeps a request counted until its body has gone: the response's body
// event holds the token after the event it was given. Members go last to
// first, so the send's own account (and a suite it gives back) is done
// before the request stops counting.
struct CountedUntilSent {
  RequestTally::Token Busy;
  http::TNetHTTPResponseInfo::TBodySentEvent Inner;
};

}  // namespace

void DownloadHandler::CommandGet(const http::TNetHTTPRequestInfo& request,
                                 http::TNetHTTPResponseInfo& response) {
  RequestTally::Token busy = Requests.Begin();
  try {
    Answer(request, response);
  } catch (const base::EListError&) {
    // Raised only by the queue's head steps, and only for an empty queue,
    // before anything was logged or taken.
    const EmptyQueueAnswer answer = WhenEmpty;
    if (answer == EmptyQueueAnswer::Error) {
      throw;
    }
    AnswerEmptyQueue(answer, response);
    return;
  }
  if (response.OnBodySent) {
    auto counted = std::make_shared<CountedUntilSent>(
        CountedUntilSent{std::move(busy), std::move(response.OnBodySent)});
    response.OnBodySent = [counted](std::int64_t sent, std::int64_t total,
                                    std::exception_ptr failure) {
      counted->Inner(sent, total, std::move(failure));
    };
  }
}

bool DownloadHandler::QueueEmptyAndIdle() const {
  return Requests.HeldWhileIdle([this] { return Core.QueueCount() == 0; });
}

void DownloadHandler::Answer(const http::TNetHTTPRequestInfo& request,
                             http::TNetHTTPResponseInfo& response) {
  const bool descriptor = request.RequestPath.find(".jad") != std::string::npos;
  const bool question = !descriptor && request.RequestMethod == "HEAD";
  if (descriptor) {
    ServeDescriptor(request, response);
  } else {
    ServeArchive(request, response, question);
  }
  response.ContentType = request.RequestPath == kNextAppPath ? "text/vnd.sun.j2me.app-descriptor"
                                                             : "application/java-archive";
  if (question) {
    // The head goes out now; with no body left, the server sends nothing
    // more.
    response.SendHeader();
  }
}

void DownloadHandler::ServeDescriptor(const http::TNetHTTPRequestInfo& request,
                                      http::TNetHTTPResponseInfo& response) {
  std::optional<std::vector<std::string>> lines;
  std::string archivePath = Core.HeadDescriptor(lines);
  std::string descriptorPath = DescriptorPathOf(archivePath);
  Core.Log("Sending " + descriptorPath);
  if (!lines) {
    lines = ReadDescriptorLines(descriptorPath);  // raises what keeps it unreadable
  }
  response.BodyText = RewriteDescriptor(*lines, archivePath);
  // An empty text is left as it is: the server answers it its own way,
  // which a stream body would change.
  if (OnDescriptorSent && !response.BodyText.empty()) {
    FollowDescriptor(request, response, descriptorPath);
  }
}

// Moves the descriptor text into a stream body, whose sending the response
// reports, and hands the report on.
void DownloadHandler::FollowDescriptor(const http::TNetHTTPRequestInfo& request,
                                       http::TNetHTTPResponseInfo& response,
                                       const std::string& descriptorPath) {
  DescriptorTransfer sending;
  sending.DescriptorPath = descriptorPath;
  sending.ClientAddress = request.RemoteAddress;
  sending.UserAgent = request.UserAgent;
  sending.BytesTotal = static_cast<std::int64_t>(response.BodyText.size());
  sending.Started = std::chrono::system_clock::now();
  response.SetBodyStream(
      std::make_unique<base::TMemoryStream>(std::exchange(response.BodyText, {})));
  response.OnBodySent = [sending, began = std::chrono::steady_clock::now(),
                         hear = OnDescriptorSent](std::int64_t sent, std::int64_t,
                                                  std::exception_ptr failure) mutable {
    sending.BytesSent = sent;
    sending.Duration = std::chrono::steady_clock::now() - began;
    if (failure) {
      sending.Failure = base::FailureReason(failure);
    }
    try {
      hear(sending);
    } catch (...) {
      // Out of memory while telling of it: the descriptor went all the same.
    }
  };
}

// Picks the archive a request is for: a range of an archive handed out
// lately that is not the head's is answered from it; everything else is the
// head suite's, with the range kept only when it names the head's archive.
void DownloadHandler::ServeArchive(const http::TNetHTTPRequestInfo& request,
                                   http::TNetHTTPResponseInfo& response, bool question) {
  std::optional<ByteRange> range = ByteRange::Parse(request.HeaderLines.HeaderValue("Range"));
  if (range) {
    const std::optional<std::string> head = Core.PeekHeadArchive(WantedName(request));
    if (head && BareFileName(*head) == WantedName(request)) {
      // Nothing would be sent: the suite stays queued.
      std::error_code error;
      const auto size = static_cast<std::int64_t>(std::filesystem::file_size(*head, error));
      if (!error && !range->Within(size)) {
        AnswerUnsatisfiable(response, size);
        return;
      }
    } else if (const std::optional<std::string> earlier = Handed.Find(WantedName(request))) {
      ServeHandedOut(request, response, *earlier, *range, question);
      return;
    } else {
      range.reset();
    }
  }
  if (question) {
    DescribeArchive(request, response, range);
  } else {
    TakeArchive(request, response, range);
  }
}

void DownloadHandler::TakeArchive(const http::TNetHTTPRequestInfo& request,
                                  http::TNetHTTPResponseInfo& response,
                                  const std::optional<ByteRange>& range) {
  bool queueEmpty = false;
  std::string archivePath = Core.TakeHeadArchive(queueEmpty, WantedName(request));
  Core.Log("Sending " + archivePath);
  Core.AfterTaking(queueEmpty);
  // Nobody else may open the archive while it is being sent.
  std::unique_ptr<base::TFileStream> file;
  try {
    file = std::make_unique<base::TFileStream>(archivePath, base::FileShare::DenyAll);
  } catch (const std::exception& error) {
    // Not a broken send: giving the suite back would stick the queue on it.
    Core.Log("Sending failed: " + archivePath + " (" + base::OneLine(error.what()) +
             "); suite removed");
    throw;
  }
  Handed.Remember(archivePath);
  const std::int64_t size = file->Size();
  std::optional<ByteSpan> span;
  if (range && BareFileName(archivePath) == WantedName(request)) {
    span = range->Within(size);  // none when the head changed under the range
  }
  if (span) {
    MarkPart(response, *span, size);
  }
  SendArchive(request, response, std::move(file), span.value_or(ByteSpan{0, size - 1}), true);
}

// A part of an archive handed out before; the queue is not touched. The file
// is read beside any other sending of it, which may still be going on.
void DownloadHandler::ServeHandedOut(const http::TNetHTTPRequestInfo& request,
                                     http::TNetHTTPResponseInfo& response,
                                     const std::string& archivePath, const ByteRange& range,
                                     bool question) {
  auto file = std::make_unique<base::TFileStream>(archivePath, base::FileShare::DenyNone);
  const std::int64_t size = file->Size();
  const std::optional<ByteSpan> span = range.Within(size);
  if (!span) {
    AnswerUnsatisfiable(response, size);
    return;
  }
  MarkPart(response, *span, size);
  if (question) {
    response.SetContentLength(span->Count());
    return;
  }
  Core.Log("Sending " + archivePath + " (bytes " + std::to_string(span->First) + "-" +
           std::to_string(span->Last) + " of " + std::to_string(size) + ")");
  SendArchive(request, response, std::move(file), *span, false);
}

// The length the GET would announce, read from the head suite's archive,
// which must open as for a download. The file is opened without a lock, so a
// download of the same archive going on meanwhile is not disturbed.
void DownloadHandler::DescribeArchive(const http::TNetHTTPRequestInfo& request,
                                      http::TNetHTTPResponseInfo& response,
                                      const std::optional<ByteRange>& range) {
  base::TFileStream archive(Core.HeadArchive(WantedName(request)), base::FileShare::DenyNone);
  const std::int64_t size = archive.Size();
  std::optional<ByteSpan> span;
  if (range && BareFileName(archive.FileName()) == WantedName(request)) {
    span = range->Within(size);
  }
  if (span) {
    MarkPart(response, *span, size);
  }
  response.SetContentLength(span ? span->Count() : size);
}

// Hands the archive (or its span) to the response as its body, accounted
// from here to the end of its sending.
void DownloadHandler::SendArchive(const http::TNetHTTPRequestInfo& request,
                                  http::TNetHTTPResponseInfo& response,
                                  std::unique_ptr<base::TFileStream> file, const ByteSpan& span,
                                  bool tookSuite) {
  Transfer transfer;
  transfer.Id = ++TransferCount;
  transfer.ArchivePath = file->FileName();
  transfer.ClientAddress = request.RemoteAddress;
  transfer.UserAgent = request.UserAgent;
  transfer.FirstByte = span.First;
  transfer.BytesTotal = span.Count();
  transfer.Started = std::chrono::system_clock::now();
  auto account = std::make_shared<ArchiveSend>(Core, std::move(transfer), tookSuite);
  response.SetBodyStream(std::make_unique<ArchiveBody>(
      std::move(file), span, [account](std::int64_t sent) { account->Progress(sent); }));
  response.OnBodySent = [account](std::int64_t sent, std::int64_t, std::exception_ptr failure) {
    account->End(sent, failure);
  };
}

}  // namespace app
