/*
 * Serialises script data into byte strings, field by field in little-endian order. The functions
 * share no state: each fills a buffer of its own and returns it. Keys supplied by the caller tie
 * the results together, an instance naming a model and its variables, a model naming its typed
 * entries. Where a function takes `binary`, the flag drops the editor's parts or puts something
 * shorter in their place, so the two forms differ in length as well as content.
 */
#include "tools/aiwriter.h"

#include "platform/host/bytes.h"
#include "tools/bigwriter.h"

namespace tools {

std::string AIFunction(const AIFunctionFile& f, bool binary) {
  host::ByteBuffer b;
  b.U32LE(static_cast<uint32_t>(f.header));
  // The length is in bytes, not nodes: each node below takes 4 + 2 + 1 + 1 = 8 bytes, so three
  // nodes give 24.
  b.U32LE(static_cast<uint32_t>(f.nodes.size() * 8));
  for (const AINode& n : f.nodes) {
    b.U32LE(static_cast<uint32_t>(n.param));
    b.U16LE(static_cast<uint16_t>(n.type));
    b.U8(static_cast<uint8_t>(n.flags));
    b.U8(static_cast<uint8_t>(n.category));
  }
  if (!binary) b.U32LE(0);  // the second node array: empty
  b.U32LE(static_cast<uint32_t>(f.strings.size()));
  b.Str(f.strings);
  if (!binary) {
    b.U32LE(60);  // one local description
    b.Bytes(std::string(60, 'l').data(), 60);
    b.U32LE(0);
    b.U32LE(0);
  }
  return b.data();
}

std::string AIVars(const AIVarsFile& v, bool binary) {
  host::ByteBuffer b;
  if (!binary) b.Str(InFileHeader(2));
  if (v.rewindRuns.empty()) {
    b.U32LE(binary ? 16 : 0x40000010u);
    if (!binary) b.U32LE(0);
  } else {
    // Bit 31 marks a list of runs and the low bits count them: three runs give 0x80000003, then
    // three offset and size pairs.
    b.U32LE(0x80000000u | static_cast<uint32_t>(v.rewindRuns.size()));
    for (auto [offset, size] : v.rewindRuns) {
      b.U32LE(static_cast<uint32_t>(offset));
      b.U32LE(static_cast<uint32_t>(size));
    }
  }
  b.U32LE(static_cast<uint32_t>(v.vars.size() * 12));
  for (const AIVar& var : v.vars) {
    b.U32LE(var.offset);
    b.U32LE(var.dims);
    b.U16LE(static_cast<uint16_t>(var.type));
    b.U16LE(static_cast<uint16_t>(var.flags));
  }
  b.U32LE(static_cast<uint32_t>(v.vars.size()));
  // Names carry no index, so they must keep the order of the 12-byte records above.
  for (const AIVar& var : v.vars) {
    std::string name = var.name;
    name.resize(50, '\0');
    if (binary) {
      // The engine's CRC: reflected, register from all ones, no final inversion.
      uint32_t crc = 0xFFFFFFFFu;
      name[49] = 0;
      // The CRC covers all 50 bytes, zero padding included, so hashing only the visible characters
      // would not give this key.
      for (char c : name) {
        crc ^= static_cast<uint8_t>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320u : 0);
      }
      b.U32LE(crc);
    } else {
      b.Str(name);
      b.U32LE(0);
    }
  }
  if (!binary) {
    b.U32LE(1);  // one debug record with a first name
    b.U32LE(0);
    b.U32LE(0);
    b.U32LE(1);
    b.U32LE(0);
    b.U16LE(0);
    b.U16LE(0);
    b.U32LE(0);
    b.U32LE(0);
    b.Str("debug");
    b.U8(0);
  }
  b.U32LE(static_cast<uint32_t>(v.init.size() * 4));
  for (uint32_t w : v.init) b.U32LE(w);
  for (uint32_t k : v.tracks) b.U32LE(k);
  // Without callbacks the file ends after the five track words; an empty list still writes a zero
  // count.
  if (v.hasCallbacks) {
    b.U32LE(static_cast<uint32_t>(v.callbacks.size()));
    for (uint32_t k : v.callbacks) b.U32LE(k);
  }
  return b.data();
}

std::string AIModel(const std::vector<AIModelEntry>& entries, uint32_t header, uint32_t headerValue) {
  host::ByteBuffer b;
  if (header != 0) {
    b.U32LE(header);
    // 0x80000000 stands alone, while 0x80000002 has a nonzero low part and takes the extra word.
    if ((header & 0x7FFFFFFFu) != 0) b.U32LE(headerValue);
  }
  for (const AIModelEntry& e : entries) {
    b.U32LE(e.key);
    std::string type = e.type;
    type.resize(4, '\0');
    b.Str(type);
  }
  return b.data();
}

std::string AIInstance(uint32_t modelKey, uint32_t varsKey, bool binary) {
  host::ByteBuffer b;
  if (!binary) b.Str(InFileHeader(1));
  b.U32LE(modelKey);
  b.U32LE(varsKey);
  return b.data();
}

// No count is written; the file length divided by four gives it.
std::string AIModelList(const std::vector<uint32_t>& keys) {
  host::ByteBuffer b;
  for (uint32_t k : keys) b.U32LE(k);
  return b.data();
}

std::string AIPersonality(const AIPersonalityFile& p) {
  host::ByteBuffer b;
  b.U16LE(p.version);
  b.U16LE(p.value2);
  // Both counts are 16 bits wide and precede the data, so neither list may pass 65535 entries.
  b.U16LE(static_cast<uint16_t>(p.values.size()));
  b.U16LE(static_cast<uint16_t>(p.moments.size()));
  b.U32LE(static_cast<uint32_t>(p.value));
  b.U32LE(p.id);
  for (int32_t v : p.values) b.U32LE(static_cast<uint32_t>(v));
  for (const AIPersonalityMoment& m : p.moments) {
    b.U32LE(static_cast<uint32_t>(m.value));
    b.U32LE(static_cast<uint32_t>(m.pairs.size()));
    for (auto [first, second] : m.pairs) {
      b.U32LE(static_cast<uint32_t>(first));
      b.U32LE(static_cast<uint32_t>(second));
    }
  }
  b.U32LE(static_cast<uint32_t>(p.block.size()));
  b.Str(p.block);
  return b.data();
}

}  // namespace tools
