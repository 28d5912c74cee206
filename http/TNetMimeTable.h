// Maps file extensions to MIME types for the server's file answers.
//
// The table is filled from a built-in list, overridden by the file types the
// system knows (a FileTypeSource; by default the system's mime.types file,
// read once per process). Extensions are stored lower-cased with a leading
// "."; lookups are case-insensitive; an unknown extension gives
// "application/octet-stream".
//
// Threading: a table belongs to one thread at a time while it is filled; once
// filled, lookups that hit may run on several threads. SystemFileTypes() is
// safe on any thread.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/TStringList.h"

namespace http {

// One file type the system knows: an extension (with or without a leading
// ".") and its MIME type.
struct FileTypeEntry {
  std::string Extension;
  std::string MimeType;
};

// Gives the system's file types, in the order they should be applied (a later
// entry for the same extension wins).
using FileTypeSource = std::function<std::vector<FileTypeEntry>()>;

// The entries of a mime.types file ("type ext ext ..." lines, "#" comments);
// an unreadable file gives none.
std::vector<FileTypeEntry> ReadMimeTypesFile(const std::string& path);

// The entries of /etc/mime.types, read on the first call and kept.
std::vector<FileTypeEntry> SystemFileTypes();

// Fills an empty list with the built-in "extension=type" lines, then lets the
// source's entries replace the first line of their extension (any case) or
// append a new one. A list that is not empty is left alone.
void BuiltInMimeList(base::TStringList& list, const FileTypeSource& source);

class TNetMimeTable {
 public:
  // With autoFill the table is filled at once (FillTable).
  explicit TNetMimeTable(bool autoFill, FileTypeSource source = SystemFileTypes);
  virtual ~TNetMimeTable() = default;

  // Adds one entry. Raises net::ENetException "Extension is empty",
  // "Mimetype is empty" or "Extension already exits".
  void AddEntry(const std::string& extension, const std::string& mimeType);

  // The type of a file name's extension; fills an empty table first.
  std::string TypeForFile(const std::string& fileName);

  // FillHandler when set, otherwise FillDefaults when the table is empty.
  virtual void FillTable();
  // Loads the built-in list with the system's file types.
  virtual void FillDefaults();

  // Replaces the table by the "extension<separator>type" lines; the first
  // line of an extension wins, lines without an extension or a type are
  // skipped.
  void LoadPairs(const base::TStringList& pairs, char separator);

  std::function<void(TNetMimeTable&)> FillHandler;

  // Parallel lists: entry i is Extensions[i] with MimeTypes[i].
  const base::TStringList& MimeTypes() const { return Types; }
  const base::TStringList& Extensions() const { return Exts; }

 private:
  int IndexOfExtension(const std::string& lowerExtension) const;

  FileTypeSource Source;
  base::TStringList Types;
  base::TStringList Exts;
  // Each entry of Exts (lower case) and its index, for look-ups.
  std::unordered_map<std::string, int> ExtIndex;
};

}  // namespace http
