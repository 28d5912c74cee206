// Byte streams shared by the connections, the HTTP records and the request
// handler: an abstract TStream, a growable TMemoryStream, the text stream
// TStringStream (a memory stream whose bytes are read back as one text), and
// a read-only TFileStream on a file with a sharing mode.
//
// Errors: a failed whole-buffer read raises EReadError ("Stream read error"),
// a failed write EWriteError ("Stream write error"); a file that cannot be
// opened raises EFOpenError ("Cannot open file "%s". %s").
//
// Threading: a stream belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Exception.h"
#include "base/FileHandle.h"

namespace base {

enum class SeekOrigin { Beginning, Current, End };

class EReadError : public Exception {
 public:
  EReadError() : Exception("Stream read error") {}
  const char* ClassName() const noexcept override { return "EReadError"; }
};

class EWriteError : public Exception {
 public:
  EWriteError() : Exception("Stream write error") {}
  const char* ClassName() const noexcept override { return "EWriteError"; }
};

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes at the position; returns how many were read.
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes count bytes at the position; returns how many were written.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  // Moves the position and returns the new one.
  virtual std::int64_t Seek(std::int64_t offset, SeekOrigin origin) = 0;
  virtual std::int64_t Size();
  // Changes the size; a stream whose size cannot change keeps it.
  virtual void SetSize(std::int64_t) {}

  std::int64_t Position() { return Seek(0, SeekOrigin::Current); }
  void SetPosition(std::int64_t position) { Seek(position, SeekOrigin::Beginning); }

  // Reads or writes exactly count bytes, or raises.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count);
  void WriteText(const std::string& text) { WriteBuffer(text.data(), text.size()); }

  // Copies count bytes from source at its position; count 0 copies the whole
  // source from its beginning. Returns the number of bytes copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);

  // For a sender that copies file bytes to a socket inside the kernel: the
  // open file descriptor that the stream's next bytes come from, with their
  // offset in that file; -1 when the stream is not such a window on a file.
  // A sender asks again before each part it sends that way and moves the
  // stream on with Seek for what went.
  virtual int DirectSource(std::int64_t& /*fileOffset*/) { return -1; }
};

class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : Bytes(std::move(bytes)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(Bytes.size()); }

  void SetSize(std::int64_t size) override;
  void Clear();
  // Bytes reserved for the stream's content.
  std::size_t Capacity() const { return Bytes.capacity(); }
  const std::string& Memory() const { return Bytes; }

 private:
  std::string Bytes;
  std::size_t Pos = 0;
};

// A stream of text: what was written is read back whole with DataString().
class TStringStream : public TMemoryStream {
 public:
  TStringStream() = default;
  explicit TStringStream(std::string text) : TMemoryStream(std::move(text)) {}
  const std::string& DataString() const { return Memory(); }
};

// A file opened read-only. DenyWrite lets others read but not write while it
// is open; DenyAll keeps every other opener out.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& path, FileShare share);

  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  std::int64_t Size() override;
  // The file itself, from the stream's position.
  int DirectSource(std::int64_t& fileOffset) override;

  const std::string& FileName() const { return Path; }

 private:
  std::string Path;
  FileHandle File;
};

}  // namespace base
