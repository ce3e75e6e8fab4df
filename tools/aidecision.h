// A writer of decision-system files of every version (0 to 4), for tests and the demo disc. Chunks are
// added in order and addressed by the index each call returns; names go to the string pool (version 0) or
// become a CRC and a debug name (later versions).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

class AIDecisionWriter {
 public:
  struct Value {
    uint32_t value = 0;
    uint32_t type = 0;
    uint16_t attribute = 0xFFFF;
  };
  struct Predicated {
    std::vector<uint32_t> predicates;
    uint32_t mode = 0;
  };

  explicit AIDecisionWriter(uint32_t version, bool debugStrings = true)
      : version_(version), debugStrings_(debugStrings) {}

  // The offset of a string in the string pool (added once).
  uint32_t String(const std::string& text);
  // The engine CRC-32 of a text (reflected, no final inversion).
  static uint32_t Crc(const std::string& text);

  uint32_t RuleSet(const std::string& name, const std::vector<uint32_t>& rules, const std::vector<uint32_t>& slots);
  uint32_t ChunkSet(const std::string& name, const Predicated& p, const std::vector<uint32_t>& children,
                    uint32_t enabled);
  uint32_t Rule(const std::string& name, const Predicated& p, const std::vector<uint32_t>& children);
  // Class 4 weighs a rule, class 8 a behaviour.
  uint32_t Weighted(uint32_t classId, const std::string& name, uint32_t index, Value weight, Value maxPlays,
                    Value cooldown);
  // With ref != -1 a behaviour-set reference (class 6) to that chunk.
  uint32_t BehaviourSet(const std::string& name, const Predicated& p, const std::vector<uint32_t>& weighted,
                        uint32_t weightSum, int64_t ref = -1);
  uint32_t BehaviourInline(const std::string& name, const Predicated& p, uint16_t memorySlot,
                           const std::string& code);
  uint32_t Mind(const std::string& name, const std::vector<uint32_t>& attributes, uint32_t wordsPerRow,
                const std::vector<std::vector<uint32_t>>& rows);
  uint32_t Attribute(const std::string& name, uint32_t value, uint32_t type);
  uint32_t AttributeRef(const std::string& name, uint32_t value, uint32_t type, uint32_t operation,
                        uint16_t source, uint16_t source2);
  uint32_t Predicate(const std::string& name, uint32_t id, uint32_t inverse);
  uint32_t PredicateSet(const std::string& name, const Predicated& p);
  uint32_t PredicateSetRef(const std::string& name, uint32_t id, uint32_t inverse, uint32_t ref);
  uint32_t Calibrator(const std::string& name, uint32_t columns, const std::vector<std::string>& rowNames,
                      const std::vector<std::vector<float>>& rows);
  // Appends raw words to the last chunk (for damaged files).
  void Raw(uint32_t word) { U32(word); }

  std::vector<uint8_t> Finish(const std::vector<uint32_t>& roots, uint32_t memory0, uint32_t memory1,
                              uint32_t calibrator, uint32_t defaultMind) const;

 private:
  uint32_t Begin(uint32_t classId, const std::string& name);
  void Header(const std::string& name);
  void PredicatedPart(const Predicated& p);
  void List(const std::vector<uint32_t>& list);
  void WriteValue(const Value& v);
  void U32(uint32_t w);
  void U16(uint16_t w);
  uint32_t Debug(const std::string& text);

  uint32_t version_;
  bool debugStrings_;
  uint32_t count_ = 0;
  std::string strings_;
  std::string debug_;
  std::vector<uint8_t> chunks_;
};

}  // namespace tools
