/*
 * Gives bounds-checked access to the line vector and converts between the lines and one CR LF
 * text; each method that takes a position checks it through CheckIndex before touching the vector.
 */
#include "base/TStringList.h"

#include "base/Exception.h"

namespace base {

// The limit is exclusive: Insert passes Count() + 1 so that an index equal to Count() appends.
void TStringList::CheckIndex(int index, int limit) const {
  if (index < 0 || index >= limit) {
    throw EListError(index);
  }
}

const std::string& TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return Lines[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, const std::string& line) {
  CheckIndex(index, Count());
  Lines[static_cast<std::size_t>(index)] = line;
}

void TStringList::Insert(int index, const std::string& line) {
  CheckIndex(index, Count() + 1);
  Lines.insert(Lines.begin() + index, line);
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  Lines.erase(Lines.begin() + index);
}

std::string TStringList::Text() const {
  std::string text;
  for (const std::string& line : Lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::SetText(const std::string& text) {
  Lines.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Lines.push_back(text.substr(start));
      break;
    }
    Lines.push_back(text.substr(start, end - start));
    // A CR directly followed by LF is one break, so "a\r\nb\n\nc" gives "a", "b", "", "c", and a
    // final break adds no empty line.
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
}

}  // namespace base
