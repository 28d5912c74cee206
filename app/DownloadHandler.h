// Answers the handset's HTTP requests from the upload queue: a path holding
// ".jad" gets the head suite's descriptor, rewritten so its archive URL is
// the archive's bare file name (the queue stays as it is); any other path
// gets the head suite's archive, and the suite leaves the queue.
//
// "The head suite" is the first queued suite whose descriptor can be
// opened: one whose descriptor is missing, locked or not a regular file
// waits in the queue without holding up the suites behind it (see
// Uploader::HeadArchive; an archive request takes the suite it names when
// that one stands before).
//
// Every archive sent is accounted (see ArchiveSend): a send that breaks
// before its last byte gives the suite back to the head of the queue, and
// the window hears of each transfer as it goes.
//
// A HEAD for an archive path is a question, not a download: it gets the
// head that the GET would get (status, type, the archive's length) and no
// body, and leaves the queue and the log as they are. A HEAD for a
// descriptor, and every error answer, are answered as for GET.
//
// Byte ranges: an archive request with one "Range: bytes=" range asks for
// part of an archive. When its bare file name is that of the head suite's
// archive, the request takes the suite as any download does and gets that
// part (206, "Content-Range"). When the name is that of an archive handed
// out lately (HandedOutArchives) and not the head's, it gets that part of
// that archive, and the queue stays as it is. A range that holds no byte of
// the archive gets 416 with "Content-Range: bytes */<size>" and takes
// nothing. A range of any other name, a malformed range and several ranges
// are ignored: the answer is the documented one, with no range headers.
//
// Every failure leaves as an error before the content type is set; the
// server answers it with status 500 and the message. An empty queue (also
// before the window has made it) gives "List index out of bounds (0)",
// unless SetWhenEmpty chose another answer (see EmptyQueueAnswer); that
// answer writes no log line either.
//
// Requests are counted while they are answered (RequestTally), archive
// bodies until their last byte has gone or the sending broke, so that an
// owner can tell when the queue is empty and nothing is still being sent.
//
// Threading: called on connection threads, several at once. It reaches the
// queue, the log and the grid only through the Uploader, whose lock and
// main-thread hand-off make that safe; its own record of the archives handed
// out has its own lock, and the transfer count is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ByteRange.h"
#include "app/DescriptorTransfer.h"
#include "app/EmptyQueueAnswer.h"
#include "app/HandedOutArchives.h"
#include "app/RequestTally.h"

namespace base {
class TFileStream;
}

namespace http {
class TNetHTTPRequestInfo;
class TNetHTTPResponseInfo;
}  // namespace http

namespace app {

class Uploader;

class DownloadHandler {
 public:
  explicit DownloadHandler(Uploader& core) : Core(core) {}

  void CommandGet(const http::TNetHTTPRequestInfo& request, http::TNetHTTPResponseInfo& response);

  HandedOutArchives& HandedOut() { return Handed; }

  // What a request gets when no suite is queued; Error unless set. May be
  // set at any time; requests from then on get the new answer.
  void SetWhenEmpty(EmptyQueueAnswer answer) { WhenEmpty = answer; }
  EmptyQueueAnswer WhenEmptyAnswer() const { return WhenEmpty; }

  // Hears, on the connection thread, how each descriptor answer went once
  // its sending has ended. Set it before the server starts. While it is set
  // a descriptor goes out as a stream body so that its sending can be
  // followed; the bytes on the wire are the same. (An empty descriptor
  // goes out as before and is not reported.)
  std::function<void(const DescriptorTransfer&)> OnDescriptorSent;

  // True when the queue was empty at a moment at which no request was being
  // answered and no archive was being sent. A suite whose send broke is back
  // in the queue before its send counts as ended.
  bool QueueEmptyAndIdle() const;

 private:
  void Answer(const http::TNetHTTPRequestInfo& request, http::TNetHTTPResponseInfo& response);
  void ServeDescriptor(const http::TNetHTTPRequestInfo& request,
                       http::TNetHTTPResponseInfo& response);
  void FollowDescriptor(const http::TNetHTTPRequestInfo& request,
                        http::TNetHTTPResponseInfo& response, const std::string& descriptorPath);
  void ServeArchive(const http::TNetHTTPRequestInfo& request, http::TNetHTTPResponseInfo& response,
                    bool question);
  void TakeArchive(const http::TNetHTTPRequestInfo& request, http::TNetHTTPResponseInfo& response,
                   const std::optional<ByteRange>& range);
  void ServeHandedOut(const http::TNetHTTPRequestInfo& request,
                      http::TNetHTTPResponseInfo& response, const std::string& archivePath,
                      const ByteRange& range, bool question);
  void DescribeArchive(const http::TNetHTTPRequestInfo& request,
                       http::TNetHTTPResponseInfo& response, const std::optional<ByteRange>& range);
  void SendArchive(const http::TNetHTTPRequestInfo& request, http::TNetHTTPResponseInfo& response,
                   std::unique_ptr<base::TFileStream> file, const ByteSpan& span, bool tookSuite);

  Uploader& Core;
  HandedOutArchives Handed;
  std::atomic<std::uint64_t> TransferCount{0};
  std::atomic<EmptyQueueAnswer> WhenEmpty{EmptyQueueAnswer::Error};
  RequestTally Requests;
};

}  // namespace app
