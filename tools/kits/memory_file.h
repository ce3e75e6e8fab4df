// A Flash kit file over a copy of some bytes, for tests and fuzz targets that hand the kit a file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/flash/gfx.h"

namespace kitwriter {

// A file over a copy of some bytes; read-only.
class MemoryFile final : public GFile {
 public:
  explicit MemoryFile(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  const char* GetFilePath() override { return ""; }
  bool IsValid() override { return true; }
  bool IsWritable() override { return false; }
  int Tell() override { return pos_; }
  int64_t LTell() override { return pos_; }
  int GetLength() override { return int(bytes_.size()); }
  int64_t LGetLength() override { return int64_t(bytes_.size()); }
  int GetErrorCode() override { return 0; }
  int Write(const uint8_t*, int) override { return 0; }
  int Read(uint8_t* buffer, int count) override {
    int n = std::min(count, int(bytes_.size()) - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  int SkipBytes(int) override { return 0; }
  int BytesAvailable() override { return int(bytes_.size()) - pos_; }
  bool Flush() override { return true; }
  int Seek(int offset, int) override { return pos_ = offset; }
  int64_t LSeek(int64_t offset, int) override { return pos_ = int(offset); }
  bool ChangeSize(int) override { return false; }
  int CopyFromStream(GFile*, int) override { return 0; }
  bool Close() override { return true; }

 private:
  std::vector<uint8_t> bytes_;
  int pos_ = 0;
};

}  // namespace kitwriter
