// The named header fields every HTTP message has (content type, length,
// range, dates, ...) next to the raw header lines they come from and go to.
// ParseHeaders fills the fields from HeaderLines; BuildHeaders rebuilds
// HeaderLines from the fields.
//
// The request and response header records derive from this one, and the
// server's request and response records derive from those: the virtual
// ParseHeaders, BuildHeaders and ResetFields are the hooks they extend,
// calling the base version for the entity part.
//
// Date fields are local date-times; 0 means "not given".
//
// Threading: a record belongs to one connection thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "base/DateTime.h"
#include "http/TNetHeaderList.h"

namespace http {

class TNetEntityHeaderInfo {
 public:
  TNetEntityHeaderInfo();
  virtual ~TNetEntityHeaderInfo() = default;
  TNetEntityHeaderInfo(const TNetEntityHeaderInfo&) = delete;
  TNetEntityHeaderInfo& operator=(const TNetEntityHeaderInfo&) = delete;

  // Copies the entity fields and the raw lines into another record (not
  // CacheControl, Connection, CustomHeaders or Pragma).
  virtual void CopyTo(TNetEntityHeaderInfo& destination) const;
  // Header lines to fields. An absent header reads as empty and overwrites
  // the field's default. Raises base::EConvertError for a response
  // "Content-Range" that is not numeric.
  virtual void ParseHeaders();
  // Fields to header lines, in a fixed order; starts by clearing HeaderLines,
  // so building twice gives the same lines.
  virtual void BuildHeaders();
  // Back to the initial field values (CacheControl, Pragma and CustomHeaders
  // are kept).
  virtual void ResetFields();

  // -1 means not given. Setting it also records whether a length was given.
  // Wide enough for any file; a length read from a header is still taken
  // only up to 2147483647 (a larger one reads as not given).
  std::int64_t ContentLength() const { return FContentLength; }
  void SetContentLength(std::int64_t value);
  // True when ContentLength was last set to 0 or more.
  bool ContentLengthGiven() const { return FContentLengthGiven; }

  // Copies the lines of the list into CustomHeaders.
  void SetCustomHeaders(const base::TStringList& lines) { CustomHeaders.Assign(lines); }

  std::string CacheControl;
  TNetHeaderList HeaderLines;
  std::string Connection;
  std::string ContentEncoding;
  std::string ContentLanguage;
  std::uint32_t ContentRangeEnd = 0;
  std::uint32_t ContentRangeStart = 0;
  std::string ContentType;
  std::string ContentVersion;
  // Appended verbatim, in their order, at the end of the built lines.
  TNetHeaderList CustomHeaders;
  base::TDateTime Date = 0;
  base::TDateTime Expires = 0;
  base::TDateTime LastModified = 0;
  std::string Pragma;

 protected:
  // The entity parts of the hooks, for derived records.
  void ResetEntityFields();
  void ParseEntityHeaders();
  void BuildEntityHeaders();
  void CopyEntityFieldsTo(TNetEntityHeaderInfo& destination) const;

 private:
  // "Expires" as a count of seconds from now, or as a date.
  base::TDateTime ParseExpires(const std::string& value) const;

  std::int64_t FContentLength = -1;
  bool FContentLengthGiven = false;
};

}  // namespace http
