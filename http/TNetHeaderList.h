// An ordered list of raw header lines "name: value", with case-insensitive
// lookup by name, reading of folded (continued) lines and optional wrapping
// of long lines when a value is set.
//
// A continuation line begins with a space or a TAB and belongs to the header
// line above it. Name lookups (FindHeader, HeaderValue, ExtractValues) ignore
// ASCII letter case whatever CaseSensitiveNames says; that option only
// decides whether HeaderNameAt upper-cases the names it gives.
//
// Positions count from 0.
//
// Threading: a list belongs to one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "base/TStringList.h"

namespace http {

class TNetHeaderList : public base::TStringList {
 public:
  using TStringList::TStringList;

  // Put between name and value when a value is set; trimmed of trailing
  // blanks, it marks the end of the name when reading.
  std::string Separator = ": ";
  bool CaseSensitiveNames = false;
  // Reading a value joins the continuation lines that follow it.
  bool UnfoldOnRead = true;
  // Setting a value wraps the new line at FoldWidth characters.
  bool FoldOnWrite = true;
  int FoldWidth = 78;

  // The name of a line (upper-cased unless CaseSensitiveNames); empty when
  // the line has no separator.
  std::string HeaderNameAt(int index) const;
  // The trimmed value of a line, unfolded when UnfoldOnRead; empty outside
  // the list.
  std::string HeaderValueAt(int index) const;
  // The position of the first line of the name, or -1.
  int FindHeader(const std::string& name) const;
  // The value of the first line of the name; empty when absent.
  std::string HeaderValue(const std::string& name) const;
  // Replaces the first line of the name in place (appending one when there
  // is none), together with its continuation lines; an empty value deletes
  // that first line and its continuation lines. Later lines of the same name
  // are never touched.
  void SetHeaderValue(const std::string& name, const std::string& value);
  // Appends the value of every line of the name, in list order, to the
  // destination (not cleared first). Does nothing without a destination.
  void ExtractValues(const std::string& name, base::TStringList* destination) const;
  // Deletes the continuation lines after the line at the position.
  void DeleteContinuationLines(int index);
  // The line wrapped at FoldWidth into a first piece and continuation pieces
  // (each beginning with one space), trailing blanks trimmed.
  std::vector<std::string> FoldText(const std::string& line) const;
  // Replaces the line at the position by the pieces of FoldText, in order.
  void FoldAndStore(const std::string& line, int index);

 private:
  std::string NameEnd() const;
  bool IsContinuation(int index) const;
};

// Wraps a line at the width: breaks after the last break character before the
// width is passed, never inside double quotes, and inserts the break text.
// A break text already in the line counts as a break.
std::string WrapForFolding(const std::string& line, const std::string& breakText,
                           const std::string& breakChars, int width);

}  // namespace http
