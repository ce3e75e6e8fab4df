/*
 * Serialises descriptions of animation-graph banks, their single records and fight matrices into
 * byte strings. Each public encoder fills a fresh Out and returns its bytes; the bank encoder runs
 * the same helpers as the single-record ones, so a record alone matches its bytes inside a bank.
 * The version passed down decides which fields exist and whether a list has a fixed or a written
 * length. Nothing records field positions, so the order of the write calls is the format itself.
 */
#include "tools/graphwriter.h"

#include <cstring>

#include "tools/littleout.h"

namespace tools {
namespace {

struct Out : LittleOut {
  // Writes exactly n bytes, cutting a longer text and filling a shorter one with zeros: "matrix"
  // in 8 bytes gets two zeros, while a text of 8 or more gets no terminator.
  void Text(const std::string& t, size_t n) {
    for (size_t i = 0; i < n; ++i) U8(i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
  }
  // Takes 260 bytes whatever the list holds: the count, then 64 words.
  void Enum(const std::vector<uint32_t>& crcs) {
    U32(static_cast<uint32_t>(crcs.size()));
    for (size_t i = 0; i < 64; ++i) U32(i < crcs.size() ? crcs[i] : 0);
  }
};

// 16 bytes and 8 more for each property, the same in every version.
void Group(Out& o, const GraphGroup& g) {
  o.U32(static_cast<uint32_t>(g.id));
  o.U32(g.word);
  o.F32(g.value);
  o.U32(static_cast<uint32_t>(g.properties.size()));
  for (const GraphProperty& p : g.properties) {
    o.U32(p.id);
    o.F32(p.value);
  }
}

// Version 0 lacks the second byte, so all that follows sits one byte earlier: with two analogs a
// bind takes 61 bytes there and 62 from version 1 on.
void Bind(Out& o, const GraphTriggerBind& b, int32_t v) {
  o.U8(b.first);
  if (v > 0) o.U8(b.second);
  for (uint32_t w : b.triggers) o.U32(w);
  o.U32(static_cast<uint32_t>(b.analogs.size()));
  for (const GraphTriggerAnalog& a : b.analogs) {
    o.U32(static_cast<uint32_t>(a.key));
    o.U32(a.value);
    o.F32(a.fvalue);
  }
}

void Clip(Out& o, const GraphClip& c, int32_t v, bool binary) {
  const size_t nameLength = v >= 4 ? c.name.size() : 64, tagLength = v >= 4 ? c.tag.size() : 8;
  const size_t receives = v >= 4 ? c.receives.size() : 4;
  // All three lengths stand together before the clip's data. The name's length is written even for
  // binary data, where the name itself is left out below; the tag is written in both forms.
  if (v >= 4) {
    o.U32(static_cast<uint32_t>(nameLength));
    o.U32(static_cast<uint32_t>(tagLength));
    o.U32(static_cast<uint32_t>(receives));
  }
  o.U32(c.clipWord);
  if (!binary) o.Text(c.name, nameLength);
  o.Text(c.tag, tagLength);
  o.U16(static_cast<uint16_t>(c.shortA));
  o.U16(c.byteA);
  o.F32(c.floatA);
  o.F32(c.floatB);
  o.F32(c.floatC);
  // These words have no field in GraphClip; constants hold their place so that the later fields
  // keep their offsets.
  if (v < 4) {
    o.U32(0xDEAD0001u);
    o.U32(0xDEAD0002u);
  }
  o.U32(c.byteB);
  for (size_t i = 0; i < receives; ++i) {
    // Slots beyond those given become zero records, so before version 4 this block is always 4 x 6
    // = 24 bytes.
    const GraphReceive r = i < c.receives.size() ? c.receives[i] : GraphReceive{};
    o.U16(static_cast<uint16_t>(r.s));
    o.U32(r.u);
  }
  o.U8(c.byteC);
  o.U16(static_cast<uint16_t>(c.shortD));
  o.U16(static_cast<uint16_t>(c.shortE));
  o.U16(static_cast<uint16_t>(c.shortF));
  o.U16(static_cast<uint16_t>(c.shortG));
  if (v <= 2) o.U16(0xBEEF);
  o.F32(c.floatD);
  // Version 2 has both the 16-bit word above and this 8-byte block; versions 0 and 1 have a single
  // word here instead.
  if (v >= 2) {
    o.U32(c.wordB);
    o.U16(static_cast<uint16_t>(c.shortB));
    o.U16(static_cast<uint16_t>(c.shortC));
  } else {
    o.U32(0xDEAD0003u);
  }
  if (v < 6)
    for (int i = 0; i < 5; ++i) o.U32(0xDEAD0010u + static_cast<uint32_t>(i));
  o.U32(static_cast<uint32_t>(c.binds.size()));
  for (const GraphTriggerBind& b : c.binds) Bind(o, b, v);
  o.U32(c.groupWord);
  o.U32(static_cast<uint32_t>(c.groups.size()));
  for (const GraphGroup& g : c.groups) Group(o, g);
  o.U8(c.related ? 1 : 0);
  // 96 bytes that exist only when the flag is 1; the related name stays in binary data too.
  if (c.related) {
    for (int16_t r : c.relatedClips) o.U16(static_cast<uint16_t>(r));
    o.Text(c.relatedName, 32);
  }
  o.U32(c.finalValue);
}

void Pose(Out& o, const GraphPose& p, int32_t v, bool binary) {
  const size_t nameLength = v < 4 ? 8 : p.name.size();
  if (v >= 4) o.U32(static_cast<uint32_t>(nameLength));
  o.U16(p.tagId);
  o.U16(static_cast<uint16_t>(p.a));
  o.U16(static_cast<uint16_t>(p.c));
  if (!binary) o.Text(p.name, nameLength);
  o.U8(p.poseByte);
  o.U32(p.poseWord);
  // A full word, unlike the clip's one-byte `related` flag.
  o.U32(p.hasGroup ? 1 : 0);
  if (p.hasGroup) Group(o, p.group);
}

}  // namespace

std::string EncodeGraphClip(const GraphClip& clip, int32_t version, bool binary) {
  Out o;
  Clip(o, clip, version, binary);
  return o.s;
}
std::string EncodeGraphPose(const GraphPose& pose, int32_t version, bool binary) {
  Out o;
  Pose(o, pose, version, binary);
  return o.s;
}
std::string EncodeGraphTriggerBind(const GraphTriggerBind& bind, int32_t version) {
  Out o;
  Bind(o, bind, version);
  return o.s;
}
std::string EncodeGraphGroup(const GraphGroup& group) {
  Out o;
  Group(o, group);
  return o.s;
}

std::string EncodeGraphBank(const GraphBank& b) {
  Out o;
  const int32_t v = b.version;
  o.U32(static_cast<uint32_t>(v));
  if (!b.binary) o.Text(b.name, 12);
  o.U32(b.fightMatrixKey);
  o.F32(b.param1);
  o.F32(b.param2);
  if (v >= 5) o.U32(0xDEAD0020u);
  // Before version 4 the sizes are implied, not written: missing entries are filled up and surplus
  // ones dropped, so a fourth enumeration is lost at version 3.
  const size_t enums = v >= 4 ? b.enums.size() : 3, types = v >= 4 ? b.clipTypes.size() : 26,
               relations = v >= 4 ? b.clipRelations.size() : 9, registers = v >= 4 ? b.registers.size() : 16;
  if (v >= 4) {
    o.U32(static_cast<uint32_t>(enums));
    o.U32(static_cast<uint32_t>(types));
    o.U32(static_cast<uint32_t>(relations));
    o.U32(static_cast<uint32_t>(registers));
  }
  for (size_t i = 0; i < enums; ++i) o.Enum(i < b.enums.size() ? b.enums[i] : std::vector<uint32_t>{});
  for (size_t i = 0; i < types; ++i) o.U16(i < b.clipTypes.size() ? b.clipTypes[i] : 0);
  for (size_t i = 0; i < relations; ++i) o.U16(i < b.clipRelations.size() ? b.clipRelations[i] : 0);
  if (v <= 3)
    for (int k = 0; k < 2; ++k) {
      o.U32(0xDEAD0030u);
      o.Text("", 160);
    }
  for (size_t i = 0; i < registers; ++i)
    o.Enum(i < b.registers.size() ? b.registers[i] : std::vector<uint32_t>{});
  // Clips, poses and the second index are counted in 16 bits, so each holds at most 65,535
  // entries; the first index has a 32-bit count.
  o.U16(static_cast<uint16_t>(b.clips.size()));
  o.U16(static_cast<uint16_t>(b.poses.size()));
  o.U32(static_cast<uint32_t>(b.firstIndex.size()));
  o.U16(static_cast<uint16_t>(b.secondIndex.size()));
  o.U32(0xDEAD0040u);
  // The pool sizes are written as given, not worked out from the clips and poses; the caller sets
  // them to suit.
  o.U32(static_cast<uint32_t>(b.triggerPool));
  o.U32(static_cast<uint32_t>(b.relatedPool));
  o.U32(static_cast<uint32_t>(b.groupPool));
  o.U32(static_cast<uint32_t>(b.propertyPool));
  // The counts already stand above, so these lists follow without any of their own and must keep
  // this order.
  for (const GraphClip& c : b.clips) Clip(o, c, v, b.binary);
  for (const GraphPose& p : b.poses) Pose(o, p, v, b.binary);
  for (uint16_t e : b.firstIndex) o.U16(e);
  for (uint16_t e : b.secondIndex) o.U16(e);
  for (size_t i = 0; i < 2000; ++i) o.U16(i < b.indexTable.size() ? b.indexTable[i] : 0);
  size_t pairs = 0;
  // With two pairs given, version 7 writes a count and 2 pairs (18 bytes), version 5 writes 13
  // pairs without a count (104 bytes, the last 11 all ones), and version 1 writes nothing.
  if (v >= 7) {
    pairs = b.recognized.size();
    o.U16(static_cast<uint16_t>(pairs));
  } else if (v >= 2) {
    pairs = 13;
  }
  for (size_t i = 0; i < pairs; ++i) {
    const auto p = i < b.recognized.size() ? b.recognized[i] : std::pair<uint32_t, uint32_t>{~0u, ~0u};
    o.U32(p.first);
    o.U32(p.second);
  }
  return o.s;
}

std::string EncodeFightMatrix(const FightMatrixFile& f) {
  Out o;
  o.U32(f.version);
  // An override changes only this number: with `count` 5 and two matrices the header says 5 and
  // two entries follow.
  o.U32(f.count < 0 ? static_cast<uint32_t>(f.matrices.size()) : static_cast<uint32_t>(f.count));
  o.U32(f.defaultWord);
  if (f.version > 2) o.U32(f.word);
  o.U32(static_cast<uint32_t>(f.extras.size()));
  for (uint32_t e : f.extras) o.U32(e);
  for (const FightMatrixEntry& m : f.matrices) {
    o.Text(m.name, 8);
    o.U32(m.words[0]);
    o.U32(m.words[1]);
    if (f.version != 0) o.F32(m.value);
    o.U32(m.words[2]);
    o.U32(m.words[3]);
    // Words 4 and 5 go in before word 6, not at the end. An entry takes 30 bytes in version 0, 34
    // in versions 1 and 2, and 42 from version 3 on.
    if (f.version > 2) {
      o.U32(m.words[4]);
      o.U32(m.words[5]);
    }
    o.U32(m.words[6]);
    o.U8(m.bytes[0]);
    o.U8(m.bytes[1]);
  }
  return o.s;
}

}  // namespace tools
