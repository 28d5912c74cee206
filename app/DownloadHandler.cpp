#include "app/DownloadHandler.h"

#include <cstdint>
#include <limits>
#include <memory>

#include "app/DescriptorText.h"
#include "app/JADinfo.h"
#include "app/Uploader.h"
#include "base/TStream.h"
#include "http/TNetHTTPRequestInfo.h"
#include "http/TNetHTTPResponseInfo.h"

namespace app {

namespace {
constexpr const char* kNextAppPath = "/test/getNextApp.jad";
}

void DownloadHandler::CommandGet(const http::TNetHTTPRequestInfo& request,
                                 http::TNetHTTPResponseInfo& response) {
  const bool descriptor = request.RequestPath.find(".jad") != std::string::npos;
  const bool question = !descriptor && request.RequestMethod == "HEAD";
  if (descriptor) {
    ServeDescriptor(response);
  } else if (question) {
    DescribeArchive(response);
  } else {
    ServeArchive(response);
  }
  response.ContentType = request.RequestPath == kNextAppPath ? "text/vnd.sun.j2me.app-descriptor"
                                                             : "application/java-archive";
  if (question) {
    // The head goes out now; with no body left, the server sends nothing
    // more.
    response.SendHeader();
  }
}

void DownloadHandler::ServeDescriptor(http::TNetHTTPResponseInfo& response) {
  std::string archivePath = Core.HeadArchive();
  std::string descriptorPath = DescriptorPathOf(archivePath);
  Core.Log("Sending " + descriptorPath);
  response.BodyText = RewriteDescriptor(ReadDescriptorLines(descriptorPath), archivePath);
}

void DownloadHandler::ServeArchive(http::TNetHTTPResponseInfo& response) {
  bool queueEmpty = false;
  std::string archivePath = Core.TakeHeadArchive(queueEmpty);
  Core.Log("Sending " + archivePath);
  Core.AfterRemoval(queueEmpty);
  // Nobody else may open the archive while it is being sent; the response
  // frees the stream once it has gone out.
  response.SetBodyStream(
      std::make_unique<base::TFileStream>(archivePath, base::FileShare::DenyAll));
}

// The length the GET would announce, read from the head suite's archive,
// which must open as for a download. The file is opened without a lock, so a
// download of the same archive going on meanwhile is not disturbed.
void DownloadHandler::DescribeArchive(http::TNetHTTPResponseInfo& response) {
  base::TFileStream archive(Core.HeadArchive(), base::FileShare::DenyNone);
  const std::int64_t size = archive.Size();
  if (size >= 0 && size <= std::numeric_limits<std::int32_t>::max()) {
    response.SetContentLength(static_cast<std::int32_t>(size));
  }
}

}  // namespace app
