// The decision-file writer.
#include "tools/aidecision.h"

#include <cstring>

namespace tools {

namespace {

// Appends the word with its low byte first whatever the host's byte order: 0x12345678 becomes 78
// 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t w) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// Writes a zero word, the pool's size in bytes and then its contents. The size includes the zero
// that ends each string.
void Pool(std::vector<uint8_t>& out, const std::string& pool) {
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(pool.size()));
  out.insert(out.end(), pool.begin(), pool.end());
}

// Returns the byte offset of the text in the pool and appends it only if it is not there yet. The
// search steps from string to string and compares the closing zero as well, so neither the start
// nor the tail of a longer string matches. With "ab" and "c" in the pool, "c" gives 3, while "b"
// is appended at 5.
uint32_t Add(std::string& pool, const std::string& text) {
  const std::string with = text + '\0';
  for (size_t at = 0; at < pool.size(); at += std::strlen(pool.c_str() + at) + 1)
    if (pool.compare(at, with.size(), with) == 0) return static_cast<uint32_t>(at);
  const auto at = static_cast<uint32_t>(pool.size());
  pool += with;
  return at;
}

}  // namespace

// This is the reflected CRC-32 that starts from all ones but leaves out the usual final inversion,
// so an empty text gives 0xFFFFFFFF and other results are the complement of the common CRC-32.
uint32_t AIDecisionWriter::Crc(const std::string& text) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : text) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0xEDB88320u : 0u);
  }
  return crc;
}

// The two pools are separate, so an offset is only meaningful in the pool that returned it.
uint32_t AIDecisionWriter::String(const std::string& text) { return Add(strings_, text); }
uint32_t AIDecisionWriter::Debug(const std::string& text) { return Add(debug_, text); }

void AIDecisionWriter::U32(uint32_t w) { Put32(chunks_, w); }
void AIDecisionWriter::U16(uint16_t w) {
  chunks_.push_back(static_cast<uint8_t>(w));
  chunks_.push_back(static_cast<uint8_t>(w >> 8));
}

// Version 0 names a chunk by an offset into the string pool. Later versions store the name's
// checksum and an offset into the debug pool instead, and version 4 adds a zero word. Since this
// part varies in length, the fields after it have no fixed position across versions.
void AIDecisionWriter::Header(const std::string& name) {
  U32(0x12345678u);  // the kept header word
  if (version_ != 0) {
    U32(Crc(name));
    U32(Debug(name));
  } else {
    U32(String(name));
  }
  if (version_ >= 4) U32(0);
}

// Starts a chunk and returns its index, counted in the order of the calls. All chunks share one
// byte stream, so a chunk's fields must be complete before the next one is begun.
uint32_t AIDecisionWriter::Begin(uint32_t classId, const std::string& name) {
  U32(classId);
  Header(name);
  return count_++;
}

// An empty list still takes one word, its zero count.
void AIDecisionWriter::List(const std::vector<uint32_t>& list) {
  U32(static_cast<uint32_t>(list.size()));
  for (uint32_t w : list) U32(w);
}

void AIDecisionWriter::PredicatedPart(const Predicated& p) {
  List(p.predicates);
  U32(p.mode);
}

// A value takes 4 + 4 + 2 = 10 bytes without padding, so the words after it may not lie on a
// 4-byte boundary.
void AIDecisionWriter::WriteValue(const Value& v) {
  U32(v.value);
  U32(v.type);
  U16(v.attribute);
}

uint32_t AIDecisionWriter::RuleSet(const std::string& name, const std::vector<uint32_t>& rules,
                                   const std::vector<uint32_t>& slots) {
  const uint32_t i = Begin(1, name);
  List(rules);
  List(slots);
  return i;
}

uint32_t AIDecisionWriter::ChunkSet(const std::string& name, const Predicated& p,
                                    const std::vector<uint32_t>& children, uint32_t enabled) {
  const uint32_t i = Begin(2, name);
  PredicatedPart(p);
  List(children);
  U32(enabled);
  return i;
}

uint32_t AIDecisionWriter::Rule(const std::string& name, const Predicated& p,
                                const std::vector<uint32_t>& children) {
  const uint32_t i = Begin(3, name);
  PredicatedPart(p);
  List(children);
  U32(1);
  U32(0xFFFFFFFFu);
  // These fields exist from version 2 on; written for an older version they would shift everything
  // after them.
  if (version_ >= 2) {
    U16(0xFFFF);
    U32(0);
  }
  return i;
}

// The class id comes from the caller because the same layout serves more than one class.
uint32_t AIDecisionWriter::Weighted(uint32_t classId, const std::string& name, uint32_t index, Value weight,
                                    Value maxPlays, Value cooldown) {
  const uint32_t i = Begin(classId, name);
  U32(index);
  U32(0);
  WriteValue(weight);
  WriteValue(maxPlays);
  WriteValue(cooldown);
  return i;
}

uint32_t AIDecisionWriter::BehaviourSet(const std::string& name, const Predicated& p,
                                        const std::vector<uint32_t>& weighted, uint32_t weightSum, int64_t ref) {
  // A negative ref means that there is none, and the wider signed type leaves the full 32-bit
  // range, 0 included, for real ones. The class id and the extra word at the end have to agree: 6
  // with the word, 5 without it.
  const uint32_t i = Begin(ref >= 0 ? 6 : 5, name);
  PredicatedPart(p);
  List(weighted);
  List({});
  U32(weightSum);
  if (ref >= 0) U32(static_cast<uint32_t>(ref));
  return i;
}

uint32_t AIDecisionWriter::BehaviourInline(const std::string& name, const Predicated& p, uint16_t memorySlot,
                                           const std::string& code) {
  // The code enters the pool before the name. In version 0 both share the string pool, so code
  // "ab" and name "c" in an empty pool get offsets 0 and 3. Only the pool changes here, not the
  // chunk stream.
  const uint32_t codeOffset = String(code);
  const uint32_t i = Begin(7, name);
  PredicatedPart(p);
  U32(0);
  if (version_ >= 2) U16(memorySlot);
  U32(codeOffset);
  return i;
}

uint32_t AIDecisionWriter::Mind(const std::string& name, const std::vector<uint32_t>& attributes,
                                uint32_t wordsPerRow, const std::vector<std::vector<uint32_t>>& rows) {
  const uint32_t i = Begin(9, name);
  List(attributes);
  U32(wordsPerRow);
  U32(static_cast<uint32_t>(rows.size()));
  // Each row is made exactly wordsPerRow long, because only that width and the row count are
  // stored. With a width of 3, the row {5} is written as 5, 0, 0 and a row of four words loses its
  // last.
  for (const auto& row : rows)
    for (uint32_t w = 0; w < wordsPerRow; ++w) U32(w < row.size() ? row[w] : 0);
  return i;
}

uint32_t AIDecisionWriter::Attribute(const std::string& name, uint32_t value, uint32_t type) {
  const uint32_t i = Begin(10, name);
  U32(value);
  U32(type);
  return i;
}

uint32_t AIDecisionWriter::AttributeRef(const std::string& name, uint32_t value, uint32_t type,
                                        uint32_t operation, uint16_t source, uint16_t source2) {
  const uint32_t i = Begin(11, name);
  U32(value);
  U32(type);
  U32(operation);
  U16(source);
  // Before version 3 there is no room for a second source, so the argument is dropped without
  // notice.
  if (version_ >= 3) U16(source2);
  return i;
}

uint32_t AIDecisionWriter::Predicate(const std::string& name, uint32_t id, uint32_t inverse) {
  const uint32_t i = Begin(12, name);
  U32(id);
  U32(inverse);
  return i;
}

uint32_t AIDecisionWriter::PredicateSet(const std::string& name, const Predicated& p) {
  const uint32_t i = Begin(13, name);
  PredicatedPart(p);
  return i;
}

uint32_t AIDecisionWriter::PredicateSetRef(const std::string& name, uint32_t id, uint32_t inverse, uint32_t ref) {
  const uint32_t i = Begin(14, name);
  U32(id);
  U32(inverse);
  U32(ref);
  return i;
}

uint32_t AIDecisionWriter::Calibrator(const std::string& name, uint32_t columns,
                                      const std::vector<std::string>& rowNames,
                                      const std::vector<std::vector<float>>& rows) {
  std::vector<uint32_t> offsets;
  // Only version 0 keeps row names in the string pool. They are added ahead of the chunk's own
  // name, and their offsets are held until the rows are written.
  if (version_ == 0)
    for (const auto& n : rowNames) offsets.push_back(String(n));
  const uint32_t i = Begin(15, name);
  U32(columns);
  U32(static_cast<uint32_t>(rows.size()));
  // With zero columns the row count above is still written, but no row data follows it.
  for (size_t r = 0; columns != 0 && r < rows.size(); ++r) {
    // A row without a name is treated as having an empty one, and missing cells below become 0.0,
    // so short input still gives a full table.
    const std::string rowName = r < rowNames.size() ? rowNames[r] : std::string();
    if (version_ != 0) {
      U32(Crc(rowName));
      U32(Debug(rowName));
    } else {
      U32(r < offsets.size() ? offsets[r] : 0);
    }
    for (uint32_t c = 0; c < columns; ++c) {
      uint32_t w;
      const float f = c < rows[r].size() ? rows[r][c] : 0.0f;
      // The float's bits are copied, not its value converted: 1.0f is stored as 0x3F800000.
      std::memcpy(&w, &f, 4);
      U32(w);
    }
  }
  return i;
}

// Puts the file together from the separate buffers. The pools stand before the chunks in the file
// but keep growing while chunks are written, so this can only be done once everything has been
// added. It changes nothing in the writer.
std::vector<uint8_t> AIDecisionWriter::Finish(const std::vector<uint32_t>& roots, uint32_t memory0,
                                              uint32_t memory1, uint32_t calibrator, uint32_t defaultMind) const {
  std::vector<uint8_t> out;
  Put32(out, version_);
  if (version_ >= 1) {
    // The flag only records the setting; the debug pool follows in either case.
    Put32(out, debugStrings_ ? 1 : 0);
    Pool(out, debug_);
  }
  Pool(out, strings_);
  Put32(out, count_);
  out.insert(out.end(), chunks_.begin(), chunks_.end());
  Put32(out, static_cast<uint32_t>(roots.size()));
  for (uint32_t r : roots) Put32(out, r);
  // The two memory words exist from version 2 on and stand between the roots and the last two
  // indices.
  if (version_ >= 2) {
    Put32(out, memory0);
    Put32(out, memory1);
  }
  Put32(out, calibrator);
  Put32(out, defaultMind);
  return out;
}

}  // namespace tools
