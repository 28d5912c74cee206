// Feeds the input as a raw request head: the first line is the request
// line, the lines after it are the header lines (split at CR LF, LF or CR).
// They are decoded as the server's connection cycle does it: SplitRequestLine,
// ParseHeaders, then DecodeRequestTarget with parameter parsing on.
//
// Expected (caught): ENetHTTPErrorParsingCommand for a request line without
// a blank, ENetHTTPUnsupportedAuthorisationScheme for a scheme other than
// Basic, net::ENetException "Uneven size in DecodeToStream." for Base64
// credentials of the wrong length, and base::EConvertError for unconvertible
// header fields. Findings: any other error (a list position outside the
// list included), a crash or sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Exception.h"
#include "fuzz/FuzzSupport.h"
#include "http/HttpErrors.h"
#include "http/RequestDecoding.h"
#include "http/TNetHTTPRequestInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string head = fuzzsupport::AsText(data, size);
  const std::size_t end = head.find_first_of("\r\n");
  const std::string requestLine = head.substr(0, end);
  head.erase(0, end == std::string::npos ? head.size() : end + 1);
  if (!head.empty() && head.front() == '\n') {
    head.erase(0, 1);
  }

  http::TNetHTTPRequestInfo request;
  request.RequestLine = requestLine;
  request.RemoteAddress = "127.0.0.1";
  try {
    const http::TNetRequestLine line = http::SplitRequestLine(requestLine);
    request.RequestMethod = line.Method;
    request.HeaderLines.SetText(head);
    request.ParseHeaders();
    http::DecodeRequestTarget(request, line.Target, line.Version, true);
  } catch (const http::ENetHTTPErrorParsingCommand&) {
  } catch (const http::ENetHTTPUnsupportedAuthorisationScheme&) {
  } catch (const base::EListError&) {
    std::abort();
  } catch (const base::EConvertError&) {
  } catch (const net::ENetException& error) {
    if (std::string(error.what()) != "Uneven size in DecodeToStream.") {
      std::abort();
    }
  }
  return 0;
}
