// An ordered, unsorted list of text lines that allows duplicates: the base of
// the header lists and the line lists of the HTTP layer.
//
// Positions count from 0; a position outside the list raises EListError
// ("List index out of bounds (%d)"). Text() joins the lines, each followed by
// CR LF; SetText() splits a text again at CR LF, LF or CR.
//
// Threading: a list belongs to one thread at a time.
#pragma once

#include <string>
#include <vector>

namespace base {

class TStringList {
 public:
  TStringList() = default;
  TStringList(std::initializer_list<std::string> lines) : Lines(lines) {}
  virtual ~TStringList() = default;
  TStringList(const TStringList&) = default;
  TStringList& operator=(const TStringList&) = default;

  int Count() const { return static_cast<int>(Lines.size()); }
  const std::string& Get(int index) const;
  const std::string& operator[](int index) const { return Get(index); }
  void Put(int index, const std::string& line);
  void Add(const std::string& line) { Lines.push_back(line); }
  void Insert(int index, const std::string& line);
  void Delete(int index);
  void Clear() { Lines.clear(); }
  // Replaces the lines by those of another list (the lines only).
  void Assign(const TStringList& source) { Lines = source.Lines; }

  std::string Text() const;
  void SetText(const std::string& text);

  const std::vector<std::string>& Strings() const { return Lines; }

 private:
  void CheckIndex(int index, int limit) const;

  std::vector<std::string> Lines;
};

}  // namespace base
