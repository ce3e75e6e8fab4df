// The archive's access to its file on the disc: a seekable file for the tables and plain reads, and a
// sequential stream over the same file for the load streams of speed mode.
//
// While the framework runs, both go through its device manager (the disc device behind "game:") and its
// prefetching stream, as on the console. Host: without the framework (tools, benchmarks) a path is a drive
// name ("game:", "disk:", "dvd:", "gcdvd:", "host:") and a disc path with '\' separators, read from the
// host's disc directory, its letter case ignored; tests may also serve files from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quor {
class AsynchStream;
class File;
}  // namespace Quor

class BIGfile_File {
 public:
  BIGfile_File() = default;
  ~BIGfile_File();
  BIGfile_File(const BIGfile_File&) = delete;
  BIGfile_File& operator=(const BIGfile_File&) = delete;

  bool Open(const char* path);
  void Close();
  bool IsOpen() const;
  // Seeks to an absolute position; a position past the end fails.
  bool Seek(uint64_t position);
  // Reads up to n bytes at the current position; returns the count read, or -1 on a read error.
  int64_t Read(void* destination, uint32_t n);
  uint64_t Size() const { return size_; }

 private:
  Quor::File* device_ = nullptr;     // a file of the framework's device manager
  void* host_ = nullptr;             // std::FILE* of a disc file
  const uint8_t* memory_ = nullptr;  // a mounted in-memory file (tests and fuzzing)
  uint64_t size_ = 0;
  uint64_t pos_ = 0;
};

// Sequential reader over a window of a file. Reads never block: a read returns what the window still
// holds, 0 once it is exhausted.
class BIGfile_Stream {
 public:
  BIGfile_Stream() = default;
  ~BIGfile_Stream();
  BIGfile_Stream(const BIGfile_Stream&) = delete;
  BIGfile_Stream& operator=(const BIGfile_Stream&) = delete;

  bool SetFile(const char* path);
  void Close();
  void SetPrefetchSize(uint32_t size);
  // Starts reading at the position, for at most `size` bytes (all ones: to the end of the file).
  void InitStream(uint64_t position, uint64_t size);
  // Bytes ready to be read without waiting.
  uint32_t ReadyToRead() const;
  uint32_t Read(void* destination, uint32_t n);
  // True when no further byte can arrive.
  bool AtEnd() const { return left_ == 0; }

 private:
  BIGfile_File file_;                    // without the framework
  Quor::AsynchStream* async_ = nullptr;  // with it
  uint64_t file_size_ = 0;
  uint32_t prefetch_ = 0x20000;
  uint64_t left_ = 0;
};

// Resolves an archive path to a host path in the disc directory; empty when it names no disc file.
std::string BIGfile_ResolvePath(const char* path);
