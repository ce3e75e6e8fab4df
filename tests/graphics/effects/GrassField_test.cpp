// Grass fields: the record at versions 1, 4 and 5 in both stream forms, damaged records, the slot
// probabilities and validation, release and duplication, and the blade instances built for a patch.
#include "graphics/effects/GrassField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/Timer.h"
#include "graphics/display/GDIrecorder.h"
#include "graphics/display/SOFT.h"
#include "graphics/kit/GEOStream.h"
#include "graphics/visibility/OBJculling.h"
#include "platform/host/bytes.h"
#include "tests/graphics/effects/grass_fixture.h"

namespace {

using grass_test::Drop;
using grass_test::Field;
using grass_test::Read;
using grass_test::SlotObject;

// Reads a record as a pre-built load stream does.
struct PrebuiltStream {
  // The destructor puts both globals back, so a test wraps just the read in a scope and later
  // reads see the earlier mode again.
  PrebuiltStream() {
    speed_ = LOA_gb_SpeedMode;
    mode_ = BIG_gi_ReadMode;
    LOA_gb_SpeedMode = 1;
    BIG_gi_ReadMode = 2;
  }
  ~PrebuiltStream() {
    LOA_gb_SpeedMode = speed_;
    BIG_gi_ReadMode = mode_;
  }
  uint32_t speed_;
  int32_t mode_;
};

TEST(GrassFieldRecord, VersionsReadTheirOwnFields) {
  // Sizes in the record, not in memory: a slot grows from 16 to 28 bytes between versions 1 and 4,
  // and a sample shrinks from 16 to 8 at version 5.
  struct Case {
    uint32_t version;
    size_t slotBytes, sampleBytes;
  };
  const Case cases[] = {{1, 16, 16}, {4, 28, 16}, {5, 28, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    tools::GrassFieldDesc d = Field(c.version, 2);
    // Height, variation, sway speed and jitter are given values that differ from the fallbacks
    // expected below, so a skipped field cannot pass for one that was read.
    d.slots[1].width = 2.5f;
    d.slots[1].height = 7.0f;
    d.slots[1].variation = 0.25f;
    d.slots[1].probability = 3.0f;
    d.swaySpeed = 4.0f;
    d.jitter = 0.1f;
    d.seed = 9;
    d.levels = {{10, 20}, {30, 5}};
    d.patches[1].samples[3][4] = 0x12345678u;
    d.patches[1].normals[3][4][0] = 0.6f;
    d.patches[1].normals[3][4][2] = 0.8f;
    d.patches[1].cells[15][2][0] = 77;
    const std::string body = tools::WriteGrassRecord(d);
    // The last 16 bytes are two levels of 8. Version 5 gives 68 + 112 + 8 + 12 + 16 = 216 bytes,
    // version 1 gives 20 + 64 + 8 + 16 = 108.
    const size_t head = (c.version >= 4 ? 68 : 20) + 4 * c.slotBytes + 8 + (c.version >= 3 ? 12 : 0) + 16;
    // A patch has 17 x 17 = 289 samples and 16 x 16 cells of two bytes (512). The normal stream
    // form carries 32 more bytes per sample, which the prebuilt form leaves out. At version 5 a
    // patch takes 24 + 2312 + 512 + 9248 = 12096 bytes.
    const size_t tree = 12 + 4 + 28 * 3 + 4 + 2 * (24 + 289 * c.sampleBytes + 512 + 289 * 32);
    ASSERT_EQ(body.size(), head + tree);
    size_t used = 0;
    GRA_tdst_GrassField* f = Read(body, c.version, &used);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(used, body.size());
    // Bit 0 is expected on after reading a version up to 3 and off after a later one.
    EXPECT_EQ(f->ul_Flags, c.version <= 3 ? 0x11u : 0x10u);
    EXPECT_EQ(f->ast_Slots[1].f_Width, 2.5f);
    // A record without a height takes the slot's width for it, so 2.5 here; the other absent
    // fields get fixed values.
    EXPECT_EQ(f->ast_Slots[1].f_Height, c.version >= 2 ? 7.0f : 2.5f);
    EXPECT_EQ(f->ast_Slots[1].f_Variation, c.version >= 3 ? 0.25f : 1.0f);
    EXPECT_EQ(f->ast_Slots[1].f_Probability, 3.0f);
    EXPECT_EQ(f->f_SwaySpeed, c.version >= 4 ? 4.0f : 1.0f);
    EXPECT_EQ(f->pst_Options->f_PositionJitter, c.version >= 3 ? 0.1f : 0.8f);
    EXPECT_EQ(f->pst_Options->ul_Seed, 9u);
    EXPECT_EQ(f->pst_Options->ul_LevelCount, 2u);
    // The pattern is as long as the nearest level's count, 20 and not 20 + 5: the levels share one
    // list, of which the farther ones use a part.
    EXPECT_EQ(f->pst_Pattern->elements.size(), 20u);
    // Reading leaves the probabilities marked stale, so the next update computes them from the
    // weights just read.
    EXPECT_EQ(f->ul_ProbDirty, 1u);
    EXPECT_EQ(f->pst_Tree->f_SizeY, 16.0f);
    const GRA_GrassTree& t = *f->pst_Tree;
    ASSERT_EQ(t.nodes.size(), 3u);
    ASSERT_EQ(t.patches.size(), 2u);
    EXPECT_EQ(t.nodes[2].uw_First, 1);
    EXPECT_EQ(t.nodes[2].st_Box.l_Valid, 1);
    EXPECT_EQ(t.patches[1].st_Box.st_Min.x, 16.0f);
    EXPECT_EQ(t.patches[1].st_Box.l_Valid, 1);
    EXPECT_EQ(t.patches[1].ast_Samples[3][4].ul_Sample, 0x12345678u);
    EXPECT_EQ(t.patches[1].ast_Samples[3][4].ul_Normal, 76u | (101u << 16));  // 0.6 and 0.8 x 127, truncated
    // A sample the test did not touch points straight up: (0, 0, 1) packs as 127 in the third
    // byte.
    EXPECT_EQ(t.patches[1].ast_Samples[0][0].ul_Normal, 127u << 16);
    EXPECT_EQ(t.patches[1].auc_Cells[15][2][0], 77);
    // The high nibble is the density, 15, and the low nibble a mask of allowed slots, here slot 0
    // alone.
    EXPECT_EQ(t.patches[1].auc_Cells[15][2][1], 0xF1);
    EXPECT_EQ(t.patches[1].ul_CacheIndex, GRA_Cul_NoCacheEntry);
    Drop(f);
  }
}

TEST(GrassFieldRecord, PrebuiltAndNormalStreamsGiveTheSameField) {
  for (uint32_t version : {4u, 5u}) {
    tools::GrassFieldDesc d = Field(version, 3);
    // The very last sample of the last patch: a wrong sample stride in either form would misplace
    // it.
    d.patches[2].samples[16][16] = 0xFF00FF00u;
    GRA_tdst_GrassField* normal = Read(d);
    d.prebuilt = true;
    const std::string body = tools::WriteGrassRecord(d);
    GRA_tdst_GrassField* prebuilt;
    size_t used = 0;
    {
      // The globals must be back to normal before the next turn of the loop, which starts with a
      // normal read.
      PrebuiltStream stream;
      prebuilt = Read(body, version, &used);
    }
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(prebuilt, nullptr);
    EXPECT_EQ(used, body.size());
    // Three patches need 5 nodes, and the 7 x 8 bytes are the levels. At version 5 a patch is 24 +
    // 289 x 8 + 512 = 2848 bytes, at version 4 it is 24 + 289 x 16 + 512 = 5160; version 5 totals
    // 8960.
    EXPECT_EQ(body.size(), 12 + 4 + 5 * 28 + 4 + 3 * (version >= 5 ? 2848u : 5160u) +
                               (version >= 4 ? 68 : 20) + 4 * 28 + 8 + 12 + 7 * 8);
    const GRA_GrassTree &a = *normal->pst_Tree, &b = *prebuilt->pst_Tree;
    ASSERT_EQ(a.patches.size(), b.patches.size());
    // Comparing whole patches byte by byte also covers the boxes, the version and the cache index,
    // not just samples and cells.
    for (size_t i = 0; i < a.patches.size(); ++i)
      EXPECT_EQ(std::memcmp(&a.patches[i], &b.patches[i], sizeof(GRA_GrassPatch)), 0) << i;
    ASSERT_EQ(a.nodes.size(), b.nodes.size());
    EXPECT_EQ(std::memcmp(a.nodes.data(), b.nodes.data(), a.nodes.size() * sizeof(GRA_GrassNode)), 0);
    EXPECT_EQ(std::memcmp(normal->pst_Options, prebuilt->pst_Options, sizeof(GRA_PatternOptions)), 0);
    EXPECT_EQ(std::memcmp(normal->ast_Slots, prebuilt->ast_Slots, sizeof normal->ast_Slots), 0);
    Drop(normal);
    Drop(prebuilt);
  }
}

TEST(GrassFieldRecord, DamagedRecordsAreRefused) {
  // Each damage is applied to a fresh good record of two patches, whose nodes are a root (0) and
  // two leaves (1 and 2). Valid patch indices are therefore 0 and 1 and valid node indices 0 to 2,
  // and the bad values sit just past these or lead back into the tree.
  struct Case {
    const char* what;
    void (*damage)(tools::GrassFieldDesc*);
  };
  const Case cases[] = {
      {"nine levels",
       [](tools::GrassFieldDesc* d) {
         // Existing levels stay and copies of (200, 1) are appended until there are nine.
         d->levels.resize(9, {200.0f, 1});
       }},
      {"a level count beyond the record",
       [](tools::GrassFieldDesc* d) { d->levelCountOverride = 0x40000000; }},
      {"a pattern beyond reason",
       [](tools::GrassFieldDesc* d) {
         // The record really holds this level, so checking counts against the remaining bytes
         // cannot catch it; the number of elements itself has to be limited before the pattern is
         // built.
         d->levels = {{10, 0x7FFFFFFF}};
       }},
      {"a node count beyond the record", [](tools::GrassFieldDesc* d) { d->nodeCountOverride = 60000; }},
      {"a patch count beyond the record",
       [](tools::GrassFieldDesc* d) { d->patchCountOverride = 0x10000000; }},
      {"a leaf naming no patch", [](tools::GrassFieldDesc* d) { d->nodes[2].first = 2; }},
      {"a child naming no node", [](tools::GrassFieldDesc* d) { d->nodes[0].second = 3; }},
      {"a child naming its parent", [](tools::GrassFieldDesc* d) { d->nodes[0].second = 0; }},
      {"a node with two parents", [](tools::GrassFieldDesc* d) { d->nodes[0].second = 1; }},
      {"a root leaf without patches",
       [](tools::GrassFieldDesc* d) {
         // The single default node is a leaf that names patch 0, which no longer exists. A field
         // with no nodes at all is a different case and is accepted at the end of this test.
         d->patches.clear();
         d->nodes.resize(1);
         d->nodes[0] = tools::GrassNodeDesc{};
       }},
  };
  for (const Case& c : cases) {
    tools::GrassFieldDesc d = Field(5, 2);
    c.damage(&d);
    EXPECT_EQ(Read(d), nullptr) << c.what;
  }
  // A tree deeper than the walk allows: a chain of 70 inner nodes, each with a leaf on one side.
  tools::GrassFieldDesc deep = Field(5, 1);
  deep.nodes.clear();
  // Inner node i sits at index 2i, its leaf at 2i + 1 and the next inner node at 2i + 2. The last
  // one, i = 69, names nodes 139 and 140, so one more node is added after the loop to keep the
  // indices in range and leave depth as the damage under test.
  for (uint16_t i = 0; i < 70; ++i) {
    tools::GrassNodeDesc inner;
    inner.first = static_cast<uint16_t>(2 * i + 1);
    inner.second = static_cast<uint16_t>(2 * i + 2);
    tools::GrassNodeDesc leaf;
    deep.nodes.push_back(inner);
    deep.nodes.push_back(leaf);
  }
  deep.nodes.emplace_back();
  EXPECT_EQ(Read(deep), nullptr) << "deep tree";
  // Every cut of a good record is refused and reads nothing beyond it.
  const std::string body = tools::WriteGrassRecord(Field(5, 1));
  // The cuts run from nothing at all to a single missing byte. Each substr is a string of its own,
  // so reading past the cut also leaves the buffer.
  for (size_t cut :
       {size_t{0}, size_t{3}, size_t{20}, size_t{150}, size_t{200}, body.size() - 1000, body.size() - 1})
    EXPECT_EQ(Read(body.substr(0, cut), 5), nullptr) << cut;
  // The good record itself reads, with an empty tree and no patch too.
  tools::GrassFieldDesc empty = Field(5, 0);
  GRA_tdst_GrassField* f = Read(empty);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->pst_Tree->nodes.empty());
  Drop(f);
}

TEST(GrassField, CreationSetsTheDefaults) {
  GRA_tdst_GrassField* f = GRA_GrassField_Create();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->st_Id.i_Type, GRO_GrassField);
  EXPECT_EQ(f->ul_Flags, 1u);
  EXPECT_EQ(f->ast_Slots[3].ul_Flags, GRA_Cul_Slot_SizeChannel);
  EXPECT_EQ(f->pst_Options->ul_LevelCount, 7u);
  // The entry after the seventh level closes the table, with a distance but a count of 0.
  EXPECT_EQ(f->pst_Options->ast_Levels[7].f_Distance, 160.0f);
  EXPECT_EQ(f->pst_Options->ast_Levels[7].ul_Count, 0u);
  EXPECT_EQ(f->pst_Pattern->elements.size(), 120u);
  // The frequencies vary from field to field, so only their range can be checked.
  for (float v : f->af_VariantFrequency) {
    EXPECT_GE(v, 0.8f);
    EXPECT_LE(v, 1.2f);
  }
  ASSERT_NE(f->pst_Cache, nullptr);
  // A new cache goes to the head of the global list, so the field created last is found first.
  EXPECT_EQ(GRA_PatchCache::sm_pFirstCache, f->pst_Cache);
  Drop(f);
  EXPECT_NE(GRA_PatchCache::sm_pFirstCache, f == nullptr ? nullptr : reinterpret_cast<GRA_PatchCache*>(1));
}

TEST(GrassField, NormalisedProbabilitiesCountOnlySlotsWithObjects) {
  SlotObject a, b;
  GRA_tdst_GrassField* f = GRA_GrassField_Create();
  ASSERT_NE(f, nullptr);
  // A new field is already marked stale, so this call does compute. With no object in any slot the
  // shares are 0, and the mark is cleared.
  GRA_GrassField_UpdateNormalizedProb(f);
  for (float p : f->af_NormalizedProb) EXPECT_EQ(p, 0.0f);
  EXPECT_EQ(f->ul_ProbDirty, 0u);
  f->ast_Slots[0].pst_Object = &a.object;
  f->ast_Slots[2].pst_Object = &b.object;
  // Slot 0 keeps its default weight of 1, so the sum over slots with objects is 1 + 3 = 4 and the
  // shares are 0.25 and 0.75. Slots 1 and 3 have no object and add nothing.
  f->ast_Slots[2].f_Probability = 3.0f;
  GRA_GrassField_UpdateNormalizedProb(f);
  EXPECT_EQ(f->af_NormalizedProb[0], 0.0f) << "clean: nothing recomputed";
  // Changing an object or a weight does not mark the field by itself; whoever edits a slot
  // directly has to set this.
  f->ul_ProbDirty = 1;
  GRA_GrassField_UpdateNormalizedProb(f);
  EXPECT_EQ(f->af_NormalizedProb[0], 0.25f);
  EXPECT_EQ(f->af_NormalizedProb[1], 0.0f);
  EXPECT_EQ(f->af_NormalizedProb[2], 0.75f);
  // Objects are present but the weights sum to 0: the shares must come out as 0, not as the NaN
  // that 0 / 0 would give.
  f->ast_Slots[0].f_Probability = f->ast_Slots[2].f_Probability = 0.0f;
  f->ul_ProbDirty = 1;
  GRA_GrassField_UpdateNormalizedProb(f);
  for (float p : f->af_NormalizedProb) EXPECT_EQ(p, 0.0f);
  Drop(f);
}

TEST(GrassField, ValidationEmptiesSlotsThatShowNoGeometry) {
  SlotObject box(0.75f), sphere, light, bare;
  uint32_t sphereWord = 0xFFFFFFFFu;
  // A bounding volume whose GMax.z has all bits set is a sphere, not a box. The pattern is a NaN
  // as a float, so it is copied as bytes, and there is no box height to read from it.
  std::memcpy(&sphere.bv.st_GMax.z, &sphereWord, 4);
  // Two ways to show no geometry: a visual whose object is of another type, and an object whose
  // identity flags say it has no visual.
  light.mesh.st_Id.i_Type = GRO_Light;
  bare.object.ul_IdentityFlags = 0;
  GRA_tdst_GrassField* f = GRA_GrassField_Create();
  ASSERT_NE(f, nullptr);
  f->ast_Slots[0].pst_Object = &box.object;
  f->ast_Slots[1].pst_Object = &sphere.object;
  f->ast_Slots[2].pst_Object = &light.object;
  f->ast_Slots[3].pst_Object = &bare.object;
  // Cleared first so that the call below can succeed only if GRA_GrassField_Init installs the
  // function.
  GRO_gast_Interface[GRO_GrassField].pfn_Reinit = nullptr;
  GRA_GrassField_Init();
  GRO_gast_Interface[GRO_GrassField].pfn_Reinit(&f->st_Id);
  EXPECT_EQ(f->ast_Slots[0].pst_Object, &box.object);
  EXPECT_EQ(f->ast_Slots[0].f_MeshHeight, 0.75f);
  EXPECT_EQ(f->ast_Slots[1].pst_Object, &sphere.object);
  // A sphere has no box height, so the slot keeps its object and gets the fixed height 0.1.
  EXPECT_EQ(f->ast_Slots[1].f_MeshHeight, 0.1f);
  EXPECT_EQ(f->ast_Slots[2].pst_Object, nullptr);
  EXPECT_EQ(f->ast_Slots[3].pst_Object, nullptr);
  Drop(f);
}

TEST(GrassField, ReleaseCountsReferencesAndIgnoresOtherTypes) {
  GRA_tdst_GrassField* f = GRA_GrassField_Create();
  ASSERT_NE(f, nullptr);
  // With two references the first release only counts down to 1, and the field must stay readable
  // for the check that follows.
  f->st_Id.l_NbRef = 2;
  GRA_GrassField_Free(f);
  EXPECT_EQ(f->st_Id.l_NbRef, 1);
  GRO_tdst_Struct_ other{};
  // A structure of another type goes through the same entry point and must keep its count; a null
  // pointer is accepted and does nothing.
  GRO_Struct_Init(&other, GRO_Geometric);
  other.l_NbRef = 1;
  GRA_GrassField_Free(&other);
  GRA_GrassField_Free(nullptr);
  EXPECT_EQ(other.l_NbRef, 1);
  GRA_GrassField_Free(f);  // the last reference: destroyed (the sanitiser sees any leak)
}

TEST(GrassField, DuplicateDrawsTheSameBladesOverARebuiltTree) {
  tools::GrassFieldDesc d = Field(5, 4);
  // Stored nodes that the builder would not make: a chain.
  d.nodes.clear();
  // Only the first index is set: the default second index is what marks a node as a leaf.
  auto leaf = [](uint16_t p) {
    tools::GrassNodeDesc n;
    n.first = p;
    return n;
  };
  d.nodes = {{1, 2, {}, {}}, leaf(0), {3, 4, {}, {}}, leaf(1), {5, 6, {}, {}}, leaf(2), leaf(3)};
  GRA_tdst_GrassField* f = Read(d);
  ASSERT_NE(f, nullptr);
  // The copy must not inherit this count; it starts at 0, for its new owner to add the first
  // reference.
  f->st_Id.l_NbRef = 3;
  // The frequencies are random at creation, so a known value shows that the copy takes them over
  // and does not draw new ones. 1.125 is exact as a float.
  f->af_VariantFrequency[4] = 1.125f;
  GRA_tdst_GrassField* copy = GRA_GrassField_Duplicate(f, nullptr, 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->st_Id.l_NbRef, 0);
  EXPECT_NE(copy->pst_Tree, f->pst_Tree);
  EXPECT_NE(copy->pst_Cache, f->pst_Cache);
  EXPECT_EQ(copy->af_VariantFrequency[4], 1.125f);
  // The same generation and the same elements mean that the pattern was copied, not generated
  // again.
  EXPECT_EQ(copy->pst_Pattern->ul_Generation, f->pst_Pattern->ul_Generation);
  ASSERT_EQ(copy->pst_Pattern->elements.size(), f->pst_Pattern->elements.size());
  EXPECT_EQ(std::memcmp(copy->pst_Pattern->elements.data(), f->pst_Pattern->elements.data(),
                        f->pst_Pattern->elements.size() * sizeof(GRA_PatternElement)),
            0);
  EXPECT_EQ(copy->pst_Tree->patches.size(), 4u);
  ASSERT_EQ(copy->pst_Tree->nodes.size(), 7u);
  // Rebuilt balanced: the root splits two and two, so its second child is node 4 (node 2 when stored).
  EXPECT_EQ(copy->pst_Tree->nodes[0].uw_Second, 4);
  EXPECT_EQ(f->pst_Tree->nodes[0].uw_Second, 2);
  Drop(copy);
  Drop(f);
}

// ---- Blade instances ----

struct Instance {
  float rows[3][4];
  uint32_t colour;
  uint8_t variant, level;
};
std::vector<Instance> Instances(const GEO_cl_InstanceStream* s) {
  std::vector<Instance> out;
  // The reader is bounded by count times instance size, but the fields are taken in 56-byte steps;
  // a change of the stream layout has to be followed here.
  host::ByteReader r(s->GetData(), size_t{s->GetInstanceCount()} * s->GetInstanceSize());
  for (uint32_t i = 0; i < s->GetInstanceCount(); ++i) {
    Instance in{};
    for (auto& row : in.rows)
      for (float& v : row) v = r.F32(host::Endian::kLittle);
    in.colour = r.U32(host::Endian::kLittle);
    in.variant = r.U8();
    in.level = r.U8();
    r.Skip(2);
    out.push_back(in);
  }
  return out;
}

class GrassInstances : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::GrassFieldDesc d = Field(5, 1);
    // No jitter keeps the elements at their regular places, and the counts 16, 4 and 1 give 12
    // elements of level 0, 3 of level 1 and 1 of level 2.
    d.jitter = 0.0f;
    d.levels = {{10, 16}, {20, 4}, {30, 1}};
    field_ = Read(d);
    ASSERT_NE(field_, nullptr);
    field_->ast_Slots[0].pst_Object = &slot_.object;
    // These tests call the count and build functions directly, without the render that would
    // otherwise refresh the shares. Slot 0 is the one slot with an object, so its share becomes 1.
    GRA_GrassField_UpdateNormalizedProb(field_);
  }
  void TearDown() override {
    // Streams built into streams_ belong to the test, not to the field's cache, so Drop does not
    // delete them.
    for (GEO_cl_InstanceStream* s : streams_.apst_Streams) delete s;
    Drop(field_);
  }
  GRA_GrassPatch& Patch() { return field_->pst_Tree->patches[0]; }

  SlotObject slot_;
  GRA_tdst_GrassField* field_ = nullptr;
  GRA_PatchStreams streams_{};
};

TEST_F(GrassInstances, EveryElementOfAFullCellBecomesABlade) {
  const GRA_GrassPattern& p = *field_->pst_Pattern;
  // Density 15 (255) passes every threshold: all 16 elements grow in slot 0.
  uint32_t counts[4];
  GRA_GetPatchElementCount(field_, &Patch(), 0.0f, counts);
  EXPECT_EQ(counts[0], 16u);
  EXPECT_EQ(counts[1] + counts[2] + counts[3], 0u);
  GRA_CreatePatchInstanceBuffers(field_, &Patch(), &streams_);
  ASSERT_NE(streams_.apst_Streams[0], nullptr);
  // A slot without an object gets no stream at all, unlike a slot whose object merely has no
  // blades to draw.
  for (int s = 1; s < 4; ++s) EXPECT_EQ(streams_.apst_Streams[s], nullptr);
  const std::vector<Instance> blades = Instances(streams_.apst_Streams[0]);
  ASSERT_EQ(blades.size(), 16u);
  for (size_t i = 0; i < blades.size(); ++i) {
    SCOPED_TRACE(i);
    const GRA_PatternElement& e = p.elements[i];
    const Instance& b = blades[i];
    EXPECT_FLOAT_EQ(b.rows[0][3], e.f_X * 16.0f);
    EXPECT_FLOAT_EQ(b.rows[1][3], e.f_Y * 16.0f);
    // The height byte 128 is scaled over the box's z extent of 2, which gives about 1.004.
    EXPECT_FLOAT_EQ(b.rows[2][3], 128.0f / 255.0f * 2.0f);
    // Red 63 -> 255, green 0, blue 32 -> 129; size 63 scales by 1.
    EXPECT_EQ(b.colour, 0xFFFF0081u);
    EXPECT_EQ(b.variant, e.ul_Variant);
    EXPECT_EQ(b.level, e.l_Level);
    // Slot width and height 1 and variation 1: the element's factors, about z by its angle.
    const float w = e.f_WidthFactor, h = e.f_HeightFactor;
    EXPECT_NEAR(b.rows[0][0], std::cos(e.f_Angle) * w, 1e-4f);
    EXPECT_NEAR(b.rows[1][0], std::sin(e.f_Angle) * w, 1e-4f);
    EXPECT_NEAR(b.rows[0][1], -std::sin(e.f_Angle) * w, 1e-4f);
    EXPECT_NEAR(b.rows[2][2], h, 1e-5f);
    EXPECT_EQ(b.rows[2][0], 0.0f);
  }
  // Level starts: the first instance at each level or above; levels beyond the last at the end.
  EXPECT_EQ(streams_.aul_LevelStart[0][0], 0u);
  // Blades are stored in order of level, so drawing from a level's start to the end gives exactly
  // that level's count: from 12 there are 4 blades left, from 15 there is 1.
  EXPECT_EQ(streams_.aul_LevelStart[0][1], 12u);
  EXPECT_EQ(streams_.aul_LevelStart[0][2], 15u);
  for (int l = 3; l < 8; ++l) EXPECT_EQ(streams_.aul_LevelStart[0][l], 16u);
}

TEST_F(GrassInstances, SlotFlagsChooseTheScale) {
  GRA_GrassMeshSlot& s = field_->ast_Slots[0];
  s.f_Width = 2.0f;
  s.f_Height = 3.0f;
  // Size channel at 31 of 63: 0.49 of the scale where the size counts.
  for (auto& row : Patch().ast_Samples)
    for (GRA_GrassSample& smp : row) smp.ul_Sample = (smp.ul_Sample & ~(63u << 18)) | (31u << 18);
  // The size passes through a byte on its way: 31 / 63 x 255 = 125.48 is cut to 125, and 125 / 255
  // is about 0.4902. Using 31 / 63 directly would miss by more than the tolerance.
  const float k = static_cast<float>(static_cast<uint8_t>(31.0f / 63.0f * 255.0f)) / 255.0f;
  struct Case {
    uint32_t flags;
    bool fixedWidth, sized;
  };
  // The size channel always scales the height, and the width only where the width is not fixed;
  // with both flags on, the width stays at exactly 2.
  const Case cases[] = {{0, false, false},
                        {GRA_Cul_Slot_FixedWidth, true, false},
                        {GRA_Cul_Slot_SizeChannel, false, true},
                        {GRA_Cul_Slot_SizeChannel | GRA_Cul_Slot_FixedWidth, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    s.ul_Flags = c.flags;
    // Taken by reference so that the pointer in the array itself is cleared before the next build
    // fills it.
    for (GEO_cl_InstanceStream*& st : streams_.apst_Streams) {
      delete st;
      st = nullptr;
    }
    GRA_CreatePatchInstanceBuffers(field_, &Patch(), &streams_);
    const std::vector<Instance> blades = Instances(streams_.apst_Streams[0]);
    ASSERT_EQ(blades.size(), 16u);
    for (size_t i = 0; i < blades.size(); ++i) {
      const GRA_PatternElement& e = field_->pst_Pattern->elements[i];
      // The first column is (cos, sin) times the width, so its length gives the width whatever the
      // blade's angle.
      const float width = std::hypot(blades[i].rows[0][0], blades[i].rows[1][0]);
      float expectW = c.fixedWidth ? 2.0f : 2.0f * e.f_WidthFactor;
      float expectH = 3.0f * e.f_HeightFactor;
      if (c.sized) {
        expectH *= k;
        if (!c.fixedWidth) expectW *= k;
      }
      EXPECT_NEAR(width, expectW, 1e-4f);
      EXPECT_NEAR(blades[i].rows[2][2], expectH, 1e-4f);
    }
  }
}

TEST_F(GrassInstances, GroundAtZeroAndEmptyCellsGrowNothing) {
  struct Case {
    const char* what;
    void (*change)(GRA_GrassPatch*);
  };
  const Case cases[] = {
      {"height 0",
       [](GRA_GrassPatch* p) {
         // The height is the top byte of the sample; clearing it puts the ground at zero and
         // leaves the colours and the size alone.
         for (auto& row : p->ast_Samples)
           for (GRA_GrassSample& s : row) s.ul_Sample &= 0xFFFFFFu;
       }},
      {"density 0",
       [](GRA_GrassPatch* p) {
         for (auto& row : p->auc_Cells)
           for (auto& c : row) c[1] = 0x01;
       }},
      {"only a slot without object",
       [](GRA_GrassPatch* p) {
         // The mask allows slot 1 alone, which has no object, at full density.
         for (auto& row : p->auc_Cells)
           for (auto& c : row) c[1] = 0xF2;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes a copy, so the damage does not carry over to the next case.
    GRA_GrassPatch p = Patch();
    c.change(&p);
    ++p.ul_Version;  // the cached counts no longer hold
    GRA_PatchStreams streams{};
    GRA_CreatePatchInstanceBuffers(field_, &p, &streams);
    // Slot 0 has an object, so it gets a stream even with no blades in it, and its level starts
    // are all 0.
    ASSERT_NE(streams.apst_Streams[0], nullptr);
    EXPECT_EQ(streams.apst_Streams[0]->GetInstanceCount(), 0u);
    for (int l = 0; l < 8; ++l) EXPECT_EQ(streams.aul_LevelStart[0][l], 0u);
    for (GEO_cl_InstanceStream* s : streams.apst_Streams) delete s;
  }
}

TEST_F(GrassInstances, BladesFollowTheGroundNormalWhenAsked) {
  field_->ast_Slots[0].ul_Flags = GRA_Cul_Slot_FollowNormal;
  // A ground tilted about y: normal (0.6, 0, 0.8).
  for (auto& row : Patch().ast_Samples)
    for (GRA_GrassSample& s : row) s.SetNormal({0.6f, 0.0f, 0.8f});
  GRA_CreatePatchInstanceBuffers(field_, &Patch(), &streams_);
  const std::vector<Instance> blades = Instances(streams_.apst_Streams[0]);
  ASSERT_EQ(blades.size(), 16u);
  // The expected axis starts from the packed normal, not from the one given: packing cuts 76.2 to
  // 76 and 101.6 to 101, which leaves a length of about 0.995, so it has to be normalised again.
  const float n[3] = {76.0f / 127.0f, 0.0f, 101.0f / 127.0f};
  const float len = std::sqrt(n[0] * n[0] + n[2] * n[2]);
  for (size_t i = 0; i < blades.size(); ++i) {
    const float h = field_->pst_Pattern->elements[i].f_HeightFactor;
    // The blade's z axis is the normal, scaled by its height.
    EXPECT_NEAR(blades[i].rows[0][2], n[0] / len * h, 1e-4f);
    EXPECT_NEAR(blades[i].rows[1][2], 0.0f, 1e-4f);
    EXPECT_NEAR(blades[i].rows[2][2], n[2] / len * h, 1e-4f);
  }
}

}  // namespace

// ---- The render ----

namespace {

class GrassRender : public ::testing::Test {
 protected:
  void SetUp() override {
    SOFT_l_MatrixStack_Init(&device_.st_MatrixStack);
    GDInterface::SetCurrent(&device_);
    // The culling planes are global, so they are saved here and put back in TearDown; the cleared
    // ones reject no patch.
    saved_ = g_stCullingVars;
    g_stCullingVars = CullingVars{};
    tools::GrassFieldDesc d = Field(5, 4);  // patches along x, centres at x = 8, 24, 40, 56
    d.levels = {{20, 30}, {40, 10}, {60, 2}};
    field_ = Read(d);
    ASSERT_NE(field_, nullptr);
    field_->ast_Slots[0].pst_Object = &blade_.object;
    object_.visual.pst_Object = &field_->st_Id;
    object_.bv.st_GMin = {0.0f, 0.0f, 0.0f};
    device_.st_Camera.st_Matrix.T = {8.0f, 8.0f, 1.0f};  // above patch 0's centre
    GRA_PatchCache::PurgeDeleteStreams();
    GRA_PatchCache::PurgeDeleteStreams();
  }
  void TearDown() override {
    // The field and the streams waiting for deletion go while the device is still the current one.
    Drop(field_);
    GRA_PatchCache::PurgeDeleteStreams();
    GRA_PatchCache::PurgeDeleteStreams();
    g_stCullingVars = saved_;
    GDInterface::SetCurrent(nullptr);
  }
  std::vector<GRA_PatchToRender> Leaves() {
    std::vector<GRA_PatchToRender> list;
    // The function takes the matrix through a plain pointer, so it gets a copy and the object's
    // own stays as the test set it.
    MATH_tdst_Matrix_ m = object_.matrix;
    GRA_GetGrassPatchesToRender(field_->pst_Tree, field_->pst_Options, 0, &m, &device_.st_Camera, &list,
                                -1.0f);
    return list;
  }

  GDI_RecordingDevice device_;
  CullingVars saved_{};
  SlotObject blade_, object_;
  GRA_tdst_GrassField* field_ = nullptr;
};

TEST_F(GrassRender, LevelsComeFromTheCameraDistance) {
  const std::vector<GRA_PatchToRender> list = Leaves();
  // Distances 0, 16, 32, 48: levels 0, 0.8, 1.6 and 2.4; none beyond 60.
  ASSERT_EQ(list.size(), 4u);
  // The whole part is the level and the fraction how far the leaf is towards the next: 16 / 20 =
  // 0.8, 1 + (32 - 20) / 20 = 1.6 and 2 + (48 - 40) / 20 = 2.4.
  const float expected[] = {0.0f, 0.8f, 1.6f, 2.4f};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(field_->pst_Tree->nodes[list[i].ul_Node].uw_First, i);
    EXPECT_NEAR(list[i].f_Level, expected[i], 1e-5f);
  }
  device_.st_Camera.st_Matrix.T = {-2.0f, 8.0f, 1.0f};  // patch 3 now at 58, and at 66 without it
  EXPECT_EQ(Leaves().size(), 4u);
  // Patch 3's centre is now 66 away, past the last level's 60, while patch 2 at 50 is still
  // listed.
  device_.st_Camera.st_Matrix.T = {-10.0f, 8.0f, 1.0f};
  EXPECT_EQ(Leaves().size(), 3u) << "a leaf at the last level's distance is not drawn";
}

TEST_F(GrassRender, CullingMovesBoxesByTheTranslationOnly) {
  // Keep what lies at x >= 40 in world space; the field is moved 20 along x.
  g_stCullingVars.ast_PlaneNormal[0] = {1.0f, 0.0f, 0.0f};
  // Moved by 20, the patches span 20 to 36, 36 to 52, 52 to 68 and 68 to 84. Patch 1 straddles the
  // plane at 40 and is kept.
  g_stCullingVars.st_Position = {40.0f, 0.0f, 0.0f};
  object_.matrix.T = {20.0f, 0.0f, 0.0f};
  object_.matrix.I = {0.0f, 1.0f, 0.0f};  // a rotation the culling ignores
  object_.matrix.J = {-1.0f, 0.0f, 0.0f};
  object_.matrix.lType = MATH_Ci_Rotation | MATH_Ci_Translation;
  // The level distance does use the rotation. In the field's own space this camera is at (0, 20,
  // 0), about 57.3 from patch 3's centre (56, 8, 1), so no patch is lost to the last level's 60.
  device_.st_Camera.st_Matrix.T = {0.0f, 0.0f, 0.0f};
  const std::vector<GRA_PatchToRender> list = Leaves();
  ASSERT_EQ(list.size(), 3u) << "patch 0 spans 20 to 36";
  EXPECT_EQ(field_->pst_Tree->nodes[list[0].ul_Node].uw_First, 1);
}

TEST_F(GrassRender, DrawsEachVisibleSlotFromItsLevelStart) {
  GRA_GrassField_Render(&object_.object);
  // Per drawn slot: one view matrix per blade and one after the slot; one for the field itself.
  size_t blades = 0;
  for (GRA_GrassPatch& p : field_->pst_Tree->patches) {
    // The cached stream holds the 30 blades of the nearest level whatever level is drawn; a
    // farther patch just starts later in it.
    GRA_PatchStreams* s = field_->pst_Cache->GetPatchStreams(&p);
    ASSERT_NE(s->apst_Streams[0], nullptr);
    EXPECT_EQ(s->apst_Streams[0]->GetInstanceCount(), 30u);
    blades += 1 + s->apst_Streams[0]->GetInstanceCount();
  }
  // Levels 0, 0, 1, 2: 30 + 30 + 10 + 2 blades.
  EXPECT_EQ(device_.Count("SetViewMatrix"), 1u + (30 + 1) + (30 + 1) + (10 + 1) + (2 + 1));
  // Drawing each stream in full would take 4 x 31 + 1 = 125 matrices; the level starts bring it
  // down to 77.
  EXPECT_LT(device_.Count("SetViewMatrix"), blades + 1);
  EXPECT_EQ(device_.st_MatrixStack.uw_Depth, 0u) << "pushed and popped";
  EXPECT_EQ(field_->ul_ProbDirty, 0u);
}

TEST_F(GrassRender, AFieldWithoutNodesStillPushesAndPops) {
  // The tree object stays and just its nodes go, so the render has no root to start from; the one
  // matrix counted is the field's own.
  field_->pst_Tree->nodes.clear();
  const float phase = field_->f_WindPhase;
  GRA_GrassField_Render(&object_.object);
  EXPECT_EQ(device_.Count("SetViewMatrix"), 1u);
  EXPECT_EQ(device_.st_MatrixStack.uw_Depth, 0u);
  EXPECT_EQ(field_->f_WindPhase, phase) << "the wind advances only over a tree";
}

TEST_F(GrassRender, EveryRenderAdvancesTheWindAndSetsTheSway) {
  CTimeManager time;
  // The sway is computed from seconds: 2500000 microseconds are the 2.5 in the formula below.
  time.m_GameTimeUs = 2500000;
  CTimeManager::sm_pInstance = &time;
  field_->f_WindRate = 50.0f;
  GRA_GrassField_Render(&object_.object);
  const float once = field_->f_WindPhase;
  EXPECT_GT(once, 0.0f);
  GRA_GrassField_Render(&object_.object);
  // The clock stands still between the two renders, so both add the same step: the phase grows
  // with each render.
  EXPECT_FLOAT_EQ(field_->f_WindPhase, 2.0f * once);
  for (uint32_t i = 0; i < GRA_Cul_Variants; ++i)
    EXPECT_FLOAT_EQ(field_->af_VariantSway[i],
                    std::sin(field_->f_SwaySpeed * field_->af_VariantFrequency[i] * 2.5f));
  // The manager is a local of this test, so the global pointer must not outlive it.
  CTimeManager::sm_pInstance = nullptr;
}

}  // namespace
