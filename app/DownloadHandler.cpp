#include "app/DownloadHandler.h"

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
  if (request.RequestPath.find(".jad") != std::string::npos) {
    ServeDescriptor(response);
  } else {
    ServeArchive(response);
  }
  response.ContentType = request.RequestPath == kNextAppPath ? "text/vnd.sun.j2me.app-descriptor"
                                                             : "application/java-archive";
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

}  // namespace app
