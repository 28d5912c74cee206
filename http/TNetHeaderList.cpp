/*
 * Works on raw header lines kept in the inherited string list, by position. A name is the text
 * before the trimmed Separator. Reading a value trims it and appends the trimmed continuation
 * lines below it. Setting a value rewrites the first matching line after deleting its continuation
 * lines; with FoldOnWrite the new line goes through WrapForFolding and FoldText, and FoldAndStore
 * stores it as several lines. WrapForFolding does the character scan, tracking quotes, the last
 * break position and the column.
 */
#include "http/TNetHeaderList.h"

#include "base/TextHelpers.h"

namespace http {

namespace {

// CRLF plus one blank, so every piece after the first starts with a space and reads back as a
// continuation line.
const char* const FoldBreakText = "\r\n ";
const char* const FoldBreakChars = " \t,";

bool IsIn(char c, const std::string& set) {
  return set.find(c) != std::string::npos;
}

// Compares ignoring case; near the end of the line the substring is shorter and cannot match.
bool BreakTextStandsAt(const std::string& line, int pos, const std::string& breakText) {
  return base::SameText(line.substr(static_cast<std::size_t>(pos), breakText.size()), breakText);
}

}  // namespace

// With the default ": " this is ":"; a Separator of blanks only gives an empty end, and then no
// line has a name.
std::string TNetHeaderList::NameEnd() const {
  return base::TrimRight(Separator);
}

bool TNetHeaderList::IsContinuation(int index) const {
  const std::string& line = Get(index);
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

std::string TNetHeaderList::HeaderNameAt(int index) const {
  const std::string& line = Get(index);
  const std::string nameEnd = NameEnd();
  // The name ends at the first separator, so "Host: a:80" gives "HOST".
  const std::size_t at = nameEnd.empty() ? std::string::npos : line.find(nameEnd);
  if (at == std::string::npos) {
    return "";
  }
  const std::string name = line.substr(0, at);
  return CaseSensitiveNames ? name : base::UpperCase(name);
}

std::string TNetHeaderList::HeaderValueAt(int index) const {
  if (index < 0 || index >= Count()) {
    return "";
  }
  const std::string& line = Get(index);
  const std::string nameEnd = NameEnd();
  const std::size_t at = nameEnd.empty() ? std::string::npos : line.find(nameEnd);
  std::string value = base::Trim(at == std::string::npos ? line : line.substr(at + nameEnd.size()));
  if (UnfoldOnRead) {
    // The trimmed pieces that are not empty, one blank between them. Appended
    // in place: a long run of continuation lines costs its length, not its
    // length times the number of lines.
    for (int next = index + 1; next < Count() && IsContinuation(next); ++next) {
      const std::string piece = base::Trim(Get(next));
      if (piece.empty()) {
        continue;
      }
      // Example: "Accept: a," followed by " b" and "\t c" reads as "a, b c".
      if (!value.empty()) {
        value += ' ';
      }
      value += piece;
    }
  }
  return value;
}

int TNetHeaderList::FindHeader(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    // SameText ignores letter case, so a name matches whether or not HeaderNameAt upper-cased it.
    if (base::SameText(HeaderNameAt(i), name)) {
      return i;
    }
  }
  return -1;
}

std::string TNetHeaderList::HeaderValue(const std::string& name) const {
  // A missing name gives -1, which HeaderValueAt turns into an empty string.
  return HeaderValueAt(FindHeader(name));
}

void TNetHeaderList::SetHeaderValue(const std::string& name, const std::string& value) {
  int index = FindHeader(name);
  if (value.empty()) {
    if (index >= 0) {
      // DeleteContinuationLines counts from index, which must still be this header's line when it
      // runs.
      DeleteContinuationLines(index);
      Delete(index);
    }
    return;
  }
  if (index < 0) {
    Add("");
    index = Count() - 1;
  }
  // The old continuation lines go in every mode: left behind, they would be
  // read as part of the new value (or of the header above a deleted line).
  DeleteContinuationLines(index);
  // Example: name "X-A" and value "1" give "X-A: 1" with the default Separator.
  const std::string line = name + Separator + value;
  if (FoldOnWrite) {
    FoldAndStore(line, index);
  } else {
    Put(index, line);
  }
}

void TNetHeaderList::ExtractValues(const std::string& name, base::TStringList* destination) const {
  if (destination == nullptr) {
    return;
  }
  for (int i = 0; i < Count(); ++i) {
    if (base::SameText(HeaderNameAt(i), name)) {
      destination->Add(HeaderValueAt(i));
    }
  }
}

void TNetHeaderList::DeleteContinuationLines(int index) {
  // Always looks at index + 1, since each Delete moves the next line up; stops at the first line
  // not starting with a blank.
  while (index + 1 < Count() && IsContinuation(index + 1)) {
    Delete(index + 1);
  }
}

std::vector<std::string> TNetHeaderList::FoldText(const std::string& line) const {
  std::string wrapped = WrapForFolding(line, FoldBreakText, FoldBreakChars, FoldWidth);
  std::vector<std::string> pieces;
  while (!wrapped.empty()) {
    // TrimRight keeps the leading blank that makes a later piece a continuation line.
    std::string piece = base::TrimRight(base::Fetch(wrapped, "\r\n"));
    // A blank piece would end the header block on the wire; drop it.
    if (pieces.empty() || !piece.empty()) {
      pieces.push_back(piece);
    }
  }
  return pieces;
}

void TNetHeaderList::FoldAndStore(const std::string& line, int index) {
  const std::vector<std::string> pieces = FoldText(line);
  if (pieces.empty()) {
    Put(index, "");
    return;
  }
  // Example: pieces A, B, C at index 5: Put leaves C at 5, Insert(5, A) gives A, C, Insert(6, B)
  // gives A, B, C, so the order is kept.
  Put(index, pieces.back());
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    Insert(index + static_cast<int>(i), pieces[i]);
  }
}

std::string WrapForFolding(const std::string& line, const std::string& breakText,
                           const std::string& breakChars, int width) {
  const int length = static_cast<int>(line.size());
  // The 1-based column, within the current piece, of the next character to scan.
  int column = 1;
  int pos = 0;        // the character looked at
  int lineStart = 0;  // first character of the piece being built
  int breakPos = -1;  // last place where the piece may end; -1 none
  bool inQuotes = false;
  bool existingBreak = false;
  std::string result;
  while (pos < length) {
    const char current = line[static_cast<std::size_t>(pos)];
    if (base::IsLeadByte(static_cast<unsigned char>(current))) {
      ++pos;  // the trail byte goes with it
      ++column;
    } else if (!inQuotes && !breakText.empty() && current == breakText[0] &&
               BreakTextStandsAt(line, pos, breakText)) {
      existingBreak = true;
      pos += static_cast<int>(breakText.size()) - 1;
      // pos rests on the last character of the break text, so the cut falls after all of it.
      breakPos = pos;
    } else if (!inQuotes && IsIn(current, breakChars)) {
      breakPos = pos;
    } else if (current == '"') {
      inQuotes = !inQuotes;
    }
    ++pos;
    ++column;
    // A cut needs a break position after lineStart; with none the piece grows past width until one
    // appears.
    if (!inQuotes && (existingBreak || (column > width && breakPos > lineStart))) {
      // Characters scanned past the break open the next piece: breakPos 40 and pos 44 give column
      // 4, three characters in.
      column = pos - breakPos;
      result += line.substr(static_cast<std::size_t>(lineStart),
                            static_cast<std::size_t>(breakPos - lineStart + 1));
      if (current != '"') {
        // Only moves the scan past further break characters so none becomes the break position;
        // lineStart stays breakPos + 1, so they still open the next piece.
        while (pos < length && IsIn(line[static_cast<std::size_t>(pos)], breakChars)) {
          ++pos;
        }
      }
      // No break text when the line already had one, or when the scan has at most one character
      // left; the rest then joins the current piece.
      if (!existingBreak && pos < length - 1) {
        result += breakText;
      }
      lineStart = breakPos + 1;
      existingBreak = false;
    }
  }
  if (lineStart < length) {
    result += line.substr(static_cast<std::size_t>(lineStart));
  }
  return result;
}

}  // namespace http
