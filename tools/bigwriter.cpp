// The archive and load-stream writer.
#include "tools/bigwriter.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/host/bytes.h"

namespace tools {

namespace {

std::string Lzo(std::string_view data) {
  static const bool ready = lzo_init() == LZO_E_OK;
  if (!ready) return {};
  // The compressor does not check the output bound, so the buffer must hold LZO's worst case for
  // incompressible input: 65536 bytes need 65536 + 4096 + 67 = 69699.
  std::string out(data.size() + data.size() / 16 + 64 + 3, '\0');
  std::unique_ptr<uint8_t[]> work(new uint8_t[LZO1X_1_MEM_COMPRESS]);
  lzo_uint outLen = out.size();
  lzo1x_1_compress(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                   reinterpret_cast<uint8_t*>(out.data()), &outLen, work.get());
  out.resize(outLen);
  return out;
}

// Puts the two size words before the bytes. The second word tells the forms apart: equal to `d`
// for stored data, smaller for one LZO pass, bit 31 set for two.
std::string Block(uint32_t d, uint32_t word, std::string_view bytes) {
  host::ByteBuffer b;
  b.U32LE(d);
  b.U32LE(word);
  b.Bytes(bytes.data(), bytes.size());
  return b.data();
}

}  // namespace

std::string EncodeBlock(std::string_view data, BlockMode mode) {
  uint32_t d = static_cast<uint32_t>(data.size());
  if (mode == BlockMode::kDoubleLzo) return EncodeDoubleBlock(data);
  if (mode == BlockMode::kLzo) {
    std::string c = Lzo(data);
    // The comparison is strict because a compressed size equal to `d` would read as a stored
    // block.
    if (c.size() < d) return Block(d, static_cast<uint32_t>(c.size()), c);
  }
  return Block(d, d, data);  // stored, also when compression would not shrink it
}

std::string EncodeDoubleBlock(std::string_view data) {
  std::string once = Lzo(data);
  std::string twice = Lzo(once);
  // The second pass must beat the first as well as the input: 1000 bytes that shrink to 400 and
  // then grow to 410 go out as a single-pass block of 400.
  if (once.size() <= 0x20000 && twice.size() < data.size() && twice.size() < once.size())
    return Block(static_cast<uint32_t>(data.size()), static_cast<uint32_t>(twice.size()) | 0x80000000u,
                 twice);
  return EncodeBlock(data, BlockMode::kLzo);
}

std::string EncodeDoubleBlockUnchecked(std::string_view data) {
  std::string twice = Lzo(Lzo(data));
  return Block(static_cast<uint32_t>(data.size()), static_cast<uint32_t>(twice.size()) | 0x80000000u, twice);
}

size_t LzoSize(std::string_view data) { return Lzo(data).size(); }

// Appends to one continuous content string, so a file may straddle blocks unless CutBlock
// separates it. The size in the header leaves out the header's own 12 bytes.
void LoadStreamWriter::AddFile(uint32_t key, std::string_view data) {
  host::ByteBuffer b;
  b.U32LE(static_cast<uint32_t>(data.size()));
  b.U32LE(0);
  b.U32LE(key);
  content_.append(b.data());
  content_.append(data);
}

void LoadStreamWriter::CutBlock() { cuts_.push_back(content_.size()); }

namespace {

// A block within the reader's limits (8 + S at most 0x40000 bytes): halves are encoded apart until each fits.
std::string EncodeFitting(std::string_view data, BlockMode mode) {
  std::string block = EncodeBlock(data, mode);
  // Incompressible data of 0x40000 bytes makes a stored block of 0x40008, over the limit, so it
  // becomes two blocks of 0x20000 bytes each. Fewer than two bytes cannot be split, which ends the
  // recursion.
  if (block.size() <= 0x40000 || data.size() < 2) return block;
  size_t half = data.size() / 2;
  return EncodeFitting(data.substr(0, half), mode) + EncodeFitting(data.substr(half), mode);
}

}  // namespace

std::string LoadStreamWriter::Build(std::string_view trailer) const {
  std::string body;
  size_t at = 0;
  std::vector<size_t> cuts = cuts_;
  // The content's end acts as a last cut, so the tail needs no code of its own. A repeated cut, or
  // one at offset 0, adds no block because the inner loop does not run.
  cuts.push_back(content_.size());
  for (size_t cut : cuts) {
    while (at < cut) {
      // Blocks stop at the next cut even when short: with a block size of 0x10000, a cut at 0x4000
      // and 0x18000 bytes of content, the pieces are 0x4000, 0x10000 and 0x4000. The block size
      // must be above zero, since `at` advances by `n`.
      size_t n = std::min<size_t>(std::min<size_t>(block_size_, 0x100000), cut - at);
      body += EncodeFitting(std::string_view(content_).substr(at, n), mode_);
      at += n;
    }
  }
  body.append(4, '\0');  // the end block
  // The size word counts the stream's bytes from its own first byte: the word itself and what follows.
  host::ByteBuffer b;
  b.U32LE(static_cast<uint32_t>(4 + body.size() + trailer.size()));
  b.Bytes(body.data(), body.size());
  b.Bytes(trailer.data(), trailer.size());
  return b.data();
}

std::string WolInfoFile(const std::vector<WolRecord>& records) {
  host::ByteBuffer b;
  b.U32LE(static_cast<uint32_t>(records.size()));
  for (const WolRecord& r : records) {
    b.U32LE(r.key);
    b.U32LE(static_cast<uint32_t>(r.keys.size()));
    for (uint32_t k : r.keys) b.U32LE(k);
    std::string name = r.name;
    // The name field is exactly 32 bytes, so a name of 32 or more characters is cut and has no
    // terminator.
    name.resize(32, '\0');
    b.Bytes(name.data(), 32);
  }
  return b.data();
}

std::string StreamSizesFile(const std::vector<std::pair<uint32_t, uint32_t>>& sizes) {
  host::ByteBuffer b;
  for (const auto& [key, size] : sizes) {
    b.U32LE(key);
    b.U32LE(size);
  }
  return b.data();
}

std::string VersionTagFile(std::string_view tag, uint32_t size) {
  std::string data(size, '\0');
  // A tag too long for the file is cut at its end, and a size of 32 or less leaves no room for any
  // of it.
  for (size_t i = 0; i < tag.size() && 32 + i < data.size(); ++i) data[32 + i] = tag[i];
  return data;
}

std::string InFileHeader(uint32_t records) {
  host::ByteBuffer b;
  // Three records give the first words 1, 2 and 0xFFFFFFFF. Comparing `i + 1` rather than
  // subtracting one from `records` keeps zero from wrapping around.
  for (uint32_t i = 0; i + 1 < records; ++i) {
    b.U32LE(i + 1);
    b.U32LE(0);
  }
  if (records != 0) {
    b.U32LE(0xFFFFFFFFu);
    b.U32LE(0);
  }
  return b.data();
}

std::string BranchTable(const std::vector<uint32_t>& keys) {
  host::ByteBuffer b;
  for (uint32_t k : keys) {
    b.U32LE(k);
    b.U32LE(0);
  }
  return b.data();
}

void BigWriter::Add(uint32_t key, int64_t file) {
  // A table is opened only when an entry needs it, so a full last table is not followed by an
  // empty one: five entries at two per table give 2, 2 and 1. The constructor's first table keeps
  // back() valid.
  if (per_table_ != 0 && tables_.back().size() >= per_table_) tables_.emplace_back();
  tables_.back().emplace_back(key, file);
}

void BigWriter::AddFile(uint32_t key, std::string_view data) {
  AddRawFile(key, static_cast<uint32_t>(data.size()), data);
}

void BigWriter::AddBranch(uint32_t key, const std::vector<uint32_t>& keys) {
  std::string table = BranchTable(keys);
  AddRawFile(key, static_cast<uint32_t>(table.size()) | 0x80000000u, table);
}

void BigWriter::AddRawFile(uint32_t key, uint32_t lengthWord, std::string_view data) {
  files_.push_back(File{key, lengthWord, std::string(data)});
  Add(key, static_cast<int64_t>(files_.size() - 1));
}

void BigWriter::AddLoadStream(uint32_t key, std::string_view stream) {
  // A stream without a whole size word is dropped silently and gets no entry.
  if (stream.size() < 4) return;
  host::ByteReader r(stream.data(), 4);
  AddRawFile(key, r.U32(), stream.substr(4));
}

void BigWriter::AddEmptyEntry() { Add(0xFFFFFFFFu, -1); }

void BigWriter::AddEmptyTable() {
  // A last table that is already empty serves as the empty one, so only the fresh table is added.
  if (!tables_.back().empty()) tables_.emplace_back();
  tables_.emplace_back();
}

std::string BigWriter::Build() const {
  // The first pass fixes every position and the second writes the bytes, so sizes and order must
  // agree in both. With version 42 and one table of two entries, the entries start at 44 + 24 = 68
  // and the first file at 84. Positions are 32 bits wide, which bounds the archive's size.
  uint32_t header = 44 + (version_ > 42 ? 44 : 0);
  // Tables first (each descriptor just before its entries), then the files.
  std::vector<uint32_t> entryPos;
  uint32_t at = header;
  for (const auto& t : tables_) {
    entryPos.push_back(at + 24);
    at += 24 + static_cast<uint32_t>(t.size()) * 8;
  }
  std::vector<uint32_t> filePos;
  for (const File& f : files_) {
    filePos.push_back(at);
    at += 4 + static_cast<uint32_t>(f.data.size());
  }

  host::ByteBuffer b;
  b.Bytes("BIG", 4);
  b.U32LE(version_);
  for (int i = 0; i < 7; ++i) b.U32LE(0);
  b.U32LE(static_cast<uint32_t>(tables_.size()));
  b.U32LE(universe_);
  if (version_ > 42) {
    b.U32LE(archive_id_);
    for (uint32_t k : default_keys_) b.U32LE(k);
  }
  for (size_t i = 0; i < tables_.size(); ++i) {
    b.U32LE(static_cast<uint32_t>(tables_[i].size()));
    b.U32LE(0);
    b.U32LE(entryPos[i]);
    // The link points at the next table's entries, not at its descriptor 24 bytes earlier; all
    // ones ends the chain.
    b.U32LE(i + 1 < tables_.size() ? entryPos[i + 1] : 0xFFFFFFFFu);
    b.U32LE(0);
    b.U32LE(0);
    for (const auto& [key, file] : tables_[i]) {
      // The position is that of the file's length word, with the data 4 bytes on. An empty entry
      // has position 0.
      b.U32LE(file < 0 ? 0 : filePos[static_cast<size_t>(file)]);
      b.U32LE(key);
    }
  }
  for (const File& f : files_) {
    b.U32LE(f.word);
    b.Bytes(f.data.data(), f.data.size());
  }
  return b.data();
}

bool WriteWholeFile(const std::string& path, std::string_view data) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose comes first so the file is closed even after a short write, and its result counts
  // because buffered bytes may only reach the disk then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace tools
