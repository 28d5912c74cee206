/*
 * Builds an extension-to-type table from a fixed list of "extension=type" lines merged with system
 * entries, and answers type lookups for file names. BuiltInMimeList merges both into one string
 * list, FillDefaults passes it to LoadPairs, and LoadPairs rebuilds the table through AddEntry,
 * which keeps the parallel Exts and Types lists and the ExtIndex map in step. TypeForFile
 * lower-cases a file's extension, looks it up through ExtIndex, and on a miss calls FillTable and
 * tries once more before falling back to application/octet-stream.
 */
#include "http/TNetMimeTable.h"

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "base/TextHelpers.h"
#include "net/NetErrors.h"

namespace http {

namespace {

// The built-in lines. ".xbm" and ".xml" appear twice; the first line of an
// extension wins when the list is loaded.
const char* const BuiltInLines[] = {
    ".aiff=audio/x-aiff",
    ".au=audio/basic",
    ".mid=midi/mid",
    ".mp3=audio/x-mpg",
    ".m3u=audio/x-mpegurl",
    ".qcp=audio/vnd.qcelp",
    ".ra=audio/x-realaudio",
    ".wav=audio/x-wav",
    ".gsm=audio/x-gsm",
    ".wax=audio/x-ms-wax",
    ".wma=audio/x-ms-wma",
    ".ram=audio/x-pn-realaudio",
    ".mjf=audio/x-vnd.AudioExplosion.MjuiceMediaFile",
    ".bmp=image/bmp",
    ".gif=image/gif",
    ".jpg=image/jpeg",
    ".jpeg=image/jpeg",
    ".jpe=image/jpeg",
    ".pict=image/x-pict",
    ".png=image/x-png",
    ".svg=image/svg-xml",
    ".tif=image/x-tiff",
    ".rf=image/vnd.rn-realflash",
    ".rp=image/vnd.rn-realpix",
    ".ico=image/x-icon",
    ".art=image/x-jg",
    ".pntg=image/x-macpaint",
    ".qtif=image/x-quicktime",
    ".sgi=image/x-sgi",
    ".targa=image/x-targa",
    ".xbm=image/xbm",
    ".psd=image/x-psd",
    ".pnm=image/x-portable-anymap",
    ".pbm=image/x-portable-bitmap",
    ".pgm=image/x-portable-graymap",
    ".ppm=image/x-portable-pixmap",
    ".rgb=image/x-rgb",
    ".xbm=image/x-xbitmap",
    ".xpm=image/x-xpixmap",
    ".xwd=image/x-xwindowdump",
    ".323=text/h323",
    ".xml=text/xml",
    ".uls=text/iuls",
    ".txt=text/plain",
    ".rtx=text/richtext",
    ".wsc=text/scriptlet",
    ".rt=text/vnd.rn-realtext",
    ".htt=text/webviewhtml",
    ".htc=text/x-component",
    ".vcf=text/x-vcard",
    ".avi=video/x-msvideo",
    ".flc=video/flc",
    ".mpeg=video/x-mpeg2a",
    ".mov=video/quicktime",
    ".rv=video/vnd.rn-realvideo",
    ".ivf=video/x-ivf",
    ".wm=video/x-ms-wm",
    ".wmp=video/x-ms-wmp",
    ".wmv=video/x-ms-wmv",
    ".wmx=video/x-ms-wmx",
    ".wvx=video/x-ms-wvx",
    ".rms=video/vnd.rn-realvideo-secure",
    ".asx=video/x-ms-asf-plugin",
    ".movie=video/x-sgi-movie",
    ".wmd=application/x-ms-wmd",
    ".wms=application/x-ms-wms",
    ".wmz=application/x-ms-wmz",
    ".p12=application/x-pkcs12",
    ".p7b=application/x-pkcs7-certificates",
    ".p7r=application/x-pkcs7-certreqresp",
    ".qtl=application/x-quicktimeplayer",
    ".rtsp=application/x-rtsp",
    ".swf=application/x-shockwave-flash",
    ".sit=application/x-stuffit",
    ".tar=application/x-tar",
    ".man=application/x-troff-man",
    ".urls=application/x-url-list",
    ".zip=application/x-zip-compressed",
    ".cdf=application/x-cdf",
    ".fml=application/x-file-mirror-list",
    ".fif=application/fractals",
    ".spl=application/futuresplash",
    ".hta=application/hta",
    ".hqx=application/mac-binhex40",
    ".doc=application/msword",
    ".pdf=application/pdf",
    ".p10=application/pkcs10",
    ".p7m=application/pkcs7-mime",
    ".p7s=application/pkcs7-signature",
    ".cer=application/x-x509-ca-cert",
    ".crl=application/pkix-crl",
    ".ps=application/postscript",
    ".sdp=application/x-sdp",
    ".setpay=application/set-payment-initiation",
    ".setreg=application/set-registration-initiation",
    ".smil=application/smil",
    ".ssm=application/streamingmedia",
    ".xfdf=application/vnd.adobe.xfdf",
    ".fdf=application/vnd.fdf",
    ".xls=application/x-msexcel",
    ".sst=application/vnd.ms-pki.certstore",
    ".pko=application/vnd.ms-pki.pko",
    ".cat=application/vnd.ms-pki.seccat",
    ".stl=application/vnd.ms-pki.stl",
    ".rmf=application/vnd.rmf",
    ".rm=application/vnd.rn-realmedia",
    ".rnx=application/vnd.rn-realplayer",
    ".rjs=application/vnd.rn-realsystem-rjs",
    ".rmx=application/vnd.rn-realsystem-rmx",
    ".rmp=application/vnd.rn-rn_music_package",
    ".rsml=application/vnd.rn-rsml",
    ".vsl=application/x-cnet-vsl",
    ".z=application/x-compress",
    ".tgz=application/x-compressed",
    ".dir=application/x-director",
    ".gz=application/x-gzip",
    ".uin=application/x-icq",
    ".hpf=application/x-icq-hpf",
    ".pnq=application/x-icq-pnq",
    ".scm=application/x-icq-scm",
    ".ins=application/x-internet-signup",
    ".iii=application/x-iphone",
    ".latex=application/x-latex",
    ".nix=application/x-mix-transfer",
    ".wbmp=image/vnd.wap.wbmp",
    ".wml=text/vnd.wap.wml",
    ".wmlc=application/vnd.wap.wmlc",
    ".wmls=text/vnd.wap.wmlscript",
    ".wmlsc=application/vnd.wap.wmlscriptc",
    ".css=text/css",
    ".htm=text/html",
    ".html=text/html",
    ".shtml=server-parsed-html",
    ".xml=text/xml",
    ".sgm=text/sgml",
    ".sgml=text/sgml",
};

// The lower-cased name of a "name=..." line.
std::string LineName(const std::string& line) {
  // Without "=" the whole line is taken as the name.
  return base::LowerCase(line.substr(0, line.find('=')));
}

std::string WithDot(const std::string& extension) {
  // "htm" and ".htm" both give ".htm"; an empty string gives ".".
  return !extension.empty() && extension[0] == '.' ? extension : "." + extension;
}

// The extension of a file name: from the last "." of its last path component,
// "." included; empty when there is none.
std::string ExtensionOf(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = fileName.rfind('.');
  // "dir.d/file" gives empty since its last dot lies before the name; "a.tar.gz" gives ".gz";
  // "file." gives ".".
  return dot == std::string::npos || dot < nameStart ? std::string() : fileName.substr(dot);
}

}  // namespace

std::vector<FileTypeEntry> ReadMimeTypesFile(const std::string& path) {
  std::vector<FileTypeEntry> entries;
  std::ifstream file(path);
  std::string line;
  // A missing or unreadable file fails the first getline, so the result is empty.
  while (std::getline(file, line)) {
    // The comment is cut from its "#" before the line is split into blank-separated words.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string type;
    std::string extension;
    // The first word is the type; lines with no words, or whose type holds "=", are skipped.
    if (!(words >> type) || type.find('=') != std::string::npos) {
      continue;
    }
    while (words >> extension) {
      if (extension.find('=') == std::string::npos) {
        // Example: "text/html html htm" adds {html, text/html} and {htm, text/html}; the dot is
        // added later by WithDot.
        entries.push_back({extension, type});
      }
    }
  }
  return entries;
}

std::vector<FileTypeEntry> SystemFileTypes() {
  // A function-local static is initialised once, thread-safely under C++11 rules; each call
  // returns a copy.
  static const std::vector<FileTypeEntry> entries = ReadMimeTypesFile("/etc/mime.types");
  return entries;
}

void BuiltInMimeList(base::TStringList& list, const FileTypeSource& source) {
  if (list.Count() != 0) {
    return;
  }
  // The first line of each name (lower-cased), so that a system list of a
  // thousand types costs a look-up per entry rather than a scan of the list.
  std::unordered_map<std::string, int> firstLine;
  for (const char* line : BuiltInLines) {
    // emplace keeps the first index of a name, so for the doubled .xbm and .xml lines the map
    // points at the first.
    firstLine.emplace(LineName(line), list.Count());
    list.Add(line);
  }
  if (!source) {
    return;
  }
  for (const FileTypeEntry& entry : source()) {
    if (entry.Extension.empty() || entry.MimeType.empty()) {
      continue;
    }
    const std::string extension = WithDot(entry.Extension);
    const std::string line = extension + "=" + entry.MimeType;
    const auto found = firstLine.find(base::LowerCase(extension));
    if (found != firstLine.end()) {
      // Replaces in place, keeping list order; a second source entry for the same extension lands
      // on the same line, so the last one wins.
      list.Put(found->second, line);
    } else {
      // New extensions are recorded too, so a later source entry for one replaces this line
      // instead of appending another.
      firstLine.emplace(LineName(line), list.Count());
      list.Add(line);
    }
  }
}

TNetMimeTable::TNetMimeTable(bool autoFill, FileTypeSource source) : Source(std::move(source)) {
  if (autoFill) {
    // Without autoFill the table is filled on the first TypeForFile miss.
    FillTable();
  }
}

void TNetMimeTable::AddEntry(const std::string& extension, const std::string& mimeType) {
  std::string ext = base::LowerCase(extension);
  // Checked before the dot is added, so "." alone passes.
  if (ext.empty()) {
    throw net::ENetException("Extension is empty");
  }
  ext = WithDot(ext);
  // Types are lower-cased too, so mixed-case built-in types are stored in lower case.
  const std::string type = base::LowerCase(mimeType);
  if (type.empty()) {
    throw net::ENetException("Mimetype is empty");
  }
  if (IndexOfExtension(ext) >= 0) {
    throw net::ENetException("Extension already exits");
  }
  // The map gets the index the entry takes in Exts before it is added, keeping map and both lists
  // aligned.
  ExtIndex.emplace(ext, Exts.Count());
  Exts.Add(ext);
  Types.Add(type);
}

std::string TNetMimeTable::TypeForFile(const std::string& fileName) {
  // A name without an extension looks up the empty string, which AddEntry never stores, so it ends
  // at the fallback type.
  const std::string extension = base::LowerCase(ExtensionOf(fileName));
  int index = IndexOfExtension(extension);
  if (index < 0) {
    // Every miss calls FillTable: a set FillHandler runs on each miss; without one, defaults load
    // only while the table is empty.
    FillTable();
    index = IndexOfExtension(extension);
  }
  return index >= 0 ? Types[index] : "application/octet-stream";
}

void TNetMimeTable::FillTable() {
  if (FillHandler) {
    FillHandler(*this);
  } else if (Exts.Count() == 0) {
    FillDefaults();
  }
}

void TNetMimeTable::FillDefaults() {
  base::TStringList pairs;
  BuiltInMimeList(pairs, Source);
  // LoadPairs clears the table first, so the result is exactly the merged list.
  LoadPairs(pairs, '=');
}

void TNetMimeTable::LoadPairs(const base::TStringList& pairs, char separator) {
  Exts.Clear();
  Types.Clear();
  ExtIndex.clear();
  for (const std::string& line : pairs.Strings()) {
    const std::size_t at = line.find(separator);
    const std::string extension = base::LowerCase(line.substr(0, at));
    const std::string type = at == std::string::npos ? std::string() : line.substr(at + 1);
    // Checking first means AddEntry's duplicate throw is never reached while loading; for the
    // doubled built-in lines the first one is kept.
    if (!extension.empty() && !type.empty() && IndexOfExtension(WithDot(extension)) < 0) {
      AddEntry(extension, type);
    }
  }
}

int TNetMimeTable::IndexOfExtension(const std::string& lowerExtension) const {
  // Keys are stored lower-cased, so lowering the argument again lets any case match.
  const auto found = ExtIndex.find(base::LowerCase(lowerExtension));
  return found == ExtIndex.end() ? -1 : found->second;
}

}  // namespace http
