/*
 * Moves HTTP entity header values between the raw HeaderLines and named fields. ParseEntityHeaders
 * reads each field from its header; BuildEntityHeaders clears the lines, writes each non-empty or
 * given field in a fixed order, then appends the custom lines. The public virtual hooks only
 * forward to these protected parts, which derived records call from their own overrides.
 * SetContentLength keeps the length and its given flag in step.
 */
#include "http/TNetEntityHeaderInfo.h"

#include "base/TextHelpers.h"
#include "http/HttpDates.h"

namespace http {

namespace {

void SetIfNotEmpty(TNetHeaderList& lines, const std::string& name, const std::string& value) {
  if (!value.empty()) {
    lines.SetHeaderValue(name, value);
  }
}

// A date of 0 or less counts as not given and produces no line.
void SetDateIfGiven(TNetHeaderList& lines, const std::string& name, base::TDateTime value) {
  if (value > 0) {
    lines.SetHeaderValue(name, FormatHttpDate(value, false));
  }
}

}  // namespace

TNetEntityHeaderInfo::TNetEntityHeaderInfo() {
  HeaderLines.FoldWidth = 1024;
  ResetEntityFields();
}

void TNetEntityHeaderInfo::SetContentLength(std::int64_t value) {
  FContentLength = value;
  FContentLengthGiven = value >= 0;
}

void TNetEntityHeaderInfo::ResetFields() {
  ResetEntityFields();
}

void TNetEntityHeaderInfo::ResetEntityFields() {
  Connection.clear();
  ContentVersion.clear();
  ContentEncoding.clear();
  ContentLanguage.clear();
  ContentType = "text/html";
  FContentLength = -1;  // the given flag keeps its state
  ContentRangeStart = 0;
  ContentRangeEnd = 0;
  Date = 0;
  Expires = 0;
  LastModified = 0;
  HeaderLines.Clear();
}

void TNetEntityHeaderInfo::ParseHeaders() {
  ParseEntityHeaders();
}

void TNetEntityHeaderInfo::ParseEntityHeaders() {
  Connection = HeaderLines.HeaderValue("Connection");
  ContentVersion = HeaderLines.HeaderValue("Content-Version");
  ContentEncoding = HeaderLines.HeaderValue("Content-Encoding");
  ContentLanguage = HeaderLines.HeaderValue("Content-Language");
  ContentType = HeaderLines.HeaderValue("Content-Type");
  // Trimmed and read as an integer; a missing, non-numeric or out-of-range value falls back to -1,
  // which also clears the given flag.
  SetContentLength(base::StrToIntDef(base::Trim(HeaderLines.HeaderValue("Content-Length")), -1));
  Date = HttpDateToLocal(HeaderLines.HeaderValue("Date"));
  LastModified = HttpDateToLocal(HeaderLines.HeaderValue("Last-Modified"));
  Expires = ParseExpires(HeaderLines.HeaderValue("Expires"));
  Pragma = HeaderLines.HeaderValue("Pragma");
}

base::TDateTime TNetEntityHeaderInfo::ParseExpires(const std::string& value) const {
  std::int32_t seconds = 0;
  // Example: "3600" gives now plus 3600/86400 = 0.0417 days. A value of -1, and any text that is
  // not an integer, is read as an HTTP date instead.
  if (base::TryStrToInt(value, seconds) && seconds != -1) {
    return base::Now() + static_cast<double>(seconds) / 86400.0;
  }
  return HttpDateToLocal(value);
}

void TNetEntityHeaderInfo::BuildHeaders() {
  BuildEntityHeaders();
}

void TNetEntityHeaderInfo::BuildEntityHeaders() {
  // Clearing first drops the lines an earlier parse or build left, so a field that is empty now
  // loses its header.
  HeaderLines.Clear();
  SetIfNotEmpty(HeaderLines, "Connection", Connection);
  SetIfNotEmpty(HeaderLines, "Content-Version", ContentVersion);
  SetIfNotEmpty(HeaderLines, "Content-Encoding", ContentEncoding);
  SetIfNotEmpty(HeaderLines, "Content-Language", ContentLanguage);
  SetIfNotEmpty(HeaderLines, "Content-Type", ContentType);
  // Any length of 0 or more is written, 0 included; -1 gives no line.
  if (FContentLength >= 0) {
    HeaderLines.SetHeaderValue("Content-Length", std::to_string(FContentLength));
  }
  SetIfNotEmpty(HeaderLines, "Cache-control", CacheControl);
  SetDateIfGiven(HeaderLines, "Date", Date);
  SetDateIfGiven(HeaderLines, "Expires", Expires);
  SetIfNotEmpty(HeaderLines, "Pragma", Pragma);
  // The custom lines go after the built ones, one entry each: joining the
  // texts and splitting them again would turn a line break inside a value
  // into a header line of its own.
  for (const std::string& line : CustomHeaders.Strings()) {
    HeaderLines.Add(line);
  }
}

void TNetEntityHeaderInfo::CopyTo(TNetEntityHeaderInfo& destination) const {
  CopyEntityFieldsTo(destination);
}

void TNetEntityHeaderInfo::CopyEntityFieldsTo(TNetEntityHeaderInfo& destination) const {
  // The raw lines are copied first. SetContentLength on the destination derives its given flag
  // from the copied value rather than copying the flag.
  destination.HeaderLines.Assign(HeaderLines);
  destination.ContentEncoding = ContentEncoding;
  destination.ContentLanguage = ContentLanguage;
  destination.SetContentLength(FContentLength);
  destination.ContentRangeEnd = ContentRangeEnd;
  destination.ContentRangeStart = ContentRangeStart;
  destination.ContentType = ContentType;
  destination.ContentVersion = ContentVersion;
  destination.Date = Date;
  destination.Expires = Expires;
  destination.LastModified = LastModified;
}

}  // namespace http
