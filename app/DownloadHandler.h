// Answers the handset's HTTP requests from the upload queue: a path holding
// ".jad" gets the head suite's descriptor, rewritten so its archive URL is
// the archive's bare file name (the queue stays as it is); any other path
// gets the head suite's archive, and the suite leaves the queue.
//
// A HEAD for an archive path is a question, not a download: it gets the
// head that the GET would get (status, type, the archive's length) and no
// body, and leaves the queue and the log as they are. A HEAD for a
// descriptor, and every error answer, are answered as for GET.
//
// Every failure leaves as an error before the content type is set; the
// server answers it with status 500 and the message. An empty queue (also
// before the window has made it) gives "List index out of bounds (0)".
//
// Threading: called on connection threads, several at once. It reaches the
// queue, the log and the grid only through the Uploader, whose lock and
// main-thread hand-off make that safe; it keeps no state of its own.
#pragma once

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

 private:
  void ServeDescriptor(http::TNetHTTPResponseInfo& response);
  void ServeArchive(http::TNetHTTPResponseInfo& response);
  void DescribeArchive(http::TNetHTTPResponseInfo& response);

  Uploader& Core;
};

}  // namespace app
