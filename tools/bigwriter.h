// The archive writer: builds the game's "BIG" archives in every form the engine reads (versions 42 and
// above with the extended header, chained file allocation tables, empty tables and entries, repeated
// keys, branch files, in-file headers, the special files) and the load streams of speed mode with
// stored, LZO and double-LZO blocks. Tests make their fixtures with it; the demo disc is built with it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {

enum class BlockMode { kStored, kLzo, kDoubleLzo };

// One load-stream block of `data` (at most 0x100000 bytes): decompressed size, stored word, bytes. A block
// that compression would not shrink is stored; a double block falls back to one pass when the second
// does not help or the intermediate stream passes 0x20000 bytes.
std::string EncodeBlock(std::string_view data, BlockMode mode);
std::string EncodeDoubleBlock(std::string_view data);
// Double compression whatever the sizes (damaged fixtures), and the size of one LZO pass.
std::string EncodeDoubleBlockUnchecked(std::string_view data);
size_t LzoSize(std::string_view data);

// A load stream: the files a root's load asks for, in order, each a 12-byte header (size, 0, key) and its
// data, cut into blocks of at most `blockSize` decompressed bytes, then the end block.
class LoadStreamWriter {
 public:
  void SetMode(BlockMode mode) { mode_ = mode; }
  void SetBlockSize(uint32_t size) { block_size_ = size; }
  void AddFile(uint32_t key, std::string_view data);
  // Bytes placed in the content as they are (a damaged or odd stream).
  void AddContent(std::string_view bytes) { content_.append(bytes); }
  // Ends the current block here, so the next file starts a new one.
  void CutBlock();
  // Stream size word (the stream's byte count, the word included), blocks, end block (and `trailer`
  // after it).
  std::string Build(std::string_view trailer = {}) const;

 private:
  BlockMode mode_ = BlockMode::kLzo;
  uint32_t block_size_ = 0x10000;
  std::string content_;
  std::vector<size_t> cuts_;
};

struct WolRecord {
  uint32_t key;
  std::vector<uint32_t> keys;
  std::string name;
};
std::string WolInfoFile(const std::vector<WolRecord>& records);
std::string StreamSizesFile(const std::vector<std::pair<uint32_t, uint32_t>>& sizes);
// A version-tag file of `size` bytes (at least 256 for the tag to be used) with the tag at offset 32.
std::string VersionTagFile(std::string_view tag, uint32_t size = 256);
// An in-file header of `records` 8-byte records, the last one closing it.
std::string InFileHeader(uint32_t records);
// A branch table: one 8-byte entry per platform index holding the key to use there (0 for none).
std::string BranchTable(const std::vector<uint32_t>& keys);

class BigWriter {
 public:
  explicit BigWriter(uint32_t version = 42) : version_(version) { tables_.emplace_back(); }
  void SetUniverseKey(uint32_t key) { universe_ = key; }
  void SetArchiveId(uint32_t id) { archive_id_ = id; }
  // The ten default keys of the extended header (version above 42).
  void SetDefaultKey(uint32_t index, uint32_t key) { default_keys_.at(index) = key; }
  // Entries per table before a new chained table starts (0: one table).
  void SetEntriesPerTable(uint32_t n) { per_table_ = n; }

  void AddFile(uint32_t key, std::string_view data);
  // A branch file: bit 31 of its length word set, its data a branch table.
  void AddBranch(uint32_t key, const std::vector<uint32_t>& keys);
  // A file whose length word is written as given (bit 31 and all), with the data following.
  void AddRawFile(uint32_t key, uint32_t lengthWord, std::string_view data);
  // A load stream (LoadStreamWriter::Build): its size word takes the place of the length word, so the
  // stream starts at the key's position. A plain read of the key takes the word as a length word, so it
  // runs 4 bytes past the stream (refused when the stream ends the archive).
  void AddLoadStream(uint32_t key, std::string_view stream);
  void AddEmptyEntry();
  // An empty table, then a fresh one for the entries that follow.
  void AddEmptyTable();

  std::string Build() const;

 private:
  struct File {
    uint32_t key;
    uint32_t word;
    std::string data;
  };
  void Add(uint32_t key, int64_t file);

  uint32_t version_;
  uint32_t universe_ = 0;
  uint32_t archive_id_ = 0;
  std::array<uint32_t, 10> default_keys_{};
  uint32_t per_table_ = 0;
  std::vector<File> files_;
  std::vector<std::vector<std::pair<uint32_t, int64_t>>> tables_;  // (key, file index or -1)
};

bool WriteWholeFile(const std::string& path, std::string_view data);

}  // namespace tools
