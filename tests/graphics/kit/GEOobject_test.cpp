/*
 * These tests turn mesh descriptions into record bytes with the mesh writer, pass them to the
 * geometry loader and check the object that comes back. Most go through a fixture whose Load keeps
 * both the bytes and the object, so a test never frees what it loaded that way. Script and binary
 * reading are chosen by two global modes, which have to be set before a load and cleared before
 * the next script load. The later tests change one part of a sound description at a time and
 * expect a null object, then check reference counts on an object they own themselves.
 */
#include "graphics/kit/GEOobject.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/LOAread.h"
#include "graphics/kit/GEO_SKIN.h"
#include "graphics/kit/GEOload.h"
#include "tools/meshwriter/meshwriter.h"

namespace {

using tools::DataForm;

// GoogleTest builds a new fixture for each test and runs SetUp, the test body, TearDown and then
// the destructor. The read modes are therefore back at zero before the objects are freed, and the
// record strings, being members, outlive that freeing.
class GeometryTest : public testing::Test {
 protected:
  void SetUp() override { GEO_Init(); }
  void TearDown() override {
    // Both modes are globals, so a value left set here would carry over into the next test's
    // loads. One test also calls TearDown in mid-body to return to script reading.
    LOA_gb_SpeedMode = 0;
    BIG_gi_ReadMode = 0;
  }
  // Loads a record; the object is freed at the end of the test.
  GEO_tdst_Object_* Load(std::string record) {
    // The bytes are stored first and the reference taken afterwards, so it names the stored string
    // during the load. A later Load may grow the vector and move the strings, so this reference is
    // good for the current call only.
    records_.push_back(std::move(record));
    std::string& r = records_.back();
    auto* o = static_cast<GEO_tdst_Object_*>(GEO_p_CreateFromRecord(r.data(), static_cast<uint32_t>(r.size()), 0x1234, nullptr));
    // A refused record gives null, which is returned to the test but not listed for freeing.
    if (o != nullptr) objects_.push_back(o);
    return o;
  }
  ~GeometryTest() override {
    for (GEO_tdst_Object_* o : objects_) GEO_Free(o);
  }
  // Switches the loader to binary reading until TearDown. Call it before Load; a script record
  // loaded afterwards without a reset would be read in the wrong mode.
  static void Binary() {
    LOA_gb_SpeedMode = 1;
    BIG_gi_ReadMode = 2;
  }
  std::vector<std::string> records_;
  std::vector<GEO_tdst_Object_*> objects_;
};

// A quad of four vertices in two triangles, with texture coordinates.
tools::GeometryDesc Quad(uint32_t version) {
  tools::GeometryDesc g;
  g.version = version;
  // The loader adds 0x4 to this flag, so a loaded quad shows 0x24.
  g.flags = 0x20;
  g.vertices.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  g.vertices.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  g.vertices.uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  tools::ElementDesc e;
  e.material = 2;
  // The same two faces are given as an index list and, below, as plain triangles. Whichever of
  // them a record version carries, the loaded mesh has the same six corners.
  e.indices = tools::TriangleList({0, 1, 2, 0, 2, 3}, 1 | 2 | 4 | 8);
  e.triangles = {{{0, 1, 2}, {0, 1, 2}, {}}, {{0, 2, 3}, {0, 2, 3}, {}}};
  g.elements = {e};
  return g;
}

// Some flags switch others off: 0x80 with 0x200 leaves 0x200, and 0x100 with 0x400 leaves 0x400.
// The last case holds bits that no rule touches, so they must come out as they went in.
TEST(GeometryOverridesTest, FlagRulesApplyInOrder) {
  struct Case {
    uint32_t in, out;
  } cases[] = {
      {0x2000, 0x3000},           // 0x2000 sets 0x1000
      {0x2000 | 0x4000, 0x6000},  // unless 0x4000
      {0x20 | 0x40, 0x70},        // 0x40 sets 0x10, which then keeps 0x4 clear
      {0x20, 0x24},
      {0x80 | 0x200, 0x200},
      {0x100 | 0x400, 0x400},
      {0x80000001, 0x80000001},
  };
  for (const Case& c : cases) EXPECT_EQ(GEO_ApplyOverrides(c.in), c.out) << std::hex << c.in;
}

TEST_F(GeometryTest, RecordsOfEveryFormLoadTheSameMesh) {
  for (uint32_t version : {3u, 6u, 14u, 15u, 16u}) {
    for (DataForm form : {DataForm::kScript, DataForm::kBinary}) {
      SCOPED_TRACE(testing::Message() << "version " << version << (form == DataForm::kBinary ? " binary" : " script"));
      if (form == DataForm::kBinary) Binary();
      tools::GeometryDesc g = Quad(version);
      GEO_tdst_Object_* o = Load(tools::GeometryRecord(g, form));
      // Clears the binary modes straight after the load, since the next pass of the outer loop
      // begins with a script record.
      TearDown();
      ASSERT_NE(o, nullptr);
      // Version 3 yields no flags at all, not even the 0x4 that the override rules would add to
      // 0x20.
      EXPECT_EQ(o->ul_Flags, version >= 4 ? 0x24u : 0u);
      const GEO_VertexBuffer& vb = o->st_VertexBuffer;
      EXPECT_EQ(vb.GetNumPosition(), 4u);
      EXPECT_EQ(vb.GetNumTexCoord0(), 4u);
      EXPECT_EQ(vb.GetPosition(2).y, 1.0f);
      EXPECT_EQ(vb.GetTexCoord0(3).fV, 1.0f);
      ASSERT_EQ(o->l_NbElements, 1);
      const GEO_tdst_ElementIndexedTriangles_& e = o->dst_Element[0];
      EXPECT_EQ(e.l_MaterialId, 2);
      EXPECT_EQ(e.st_IndexBuffer.GetNumTriangles(), 2u);
      // Corners are numbered across triangles, so corner 5 is the last of the second triangle (0,
      // 2, 3) and reads 3, while corner 4 reads 2.
      EXPECT_EQ(e.st_IndexBuffer.GetPositionIndex(5), 3u);
      EXPECT_EQ(e.st_IndexBuffer.GetTexCoord0Index(4), 2u);
      // The low bits of the draw command select the vertex format; they are zero for this
      // uncompressed mesh.
      EXPECT_EQ(e.st_IndexBuffer.GetCommand(), 0x90);
      EXPECT_FALSE(GEO_SKN_IsSkinned(o));
    }
  }
}

TEST_F(GeometryTest, OlderFormReadsOnlyTheColoursItHasAndClampsIndices) {
  tools::GeometryDesc g = Quad(14);
  g.oldColourCount = 6;  // more colours than positions: four words are in the record
  g.vertices.colours = {0x11, 0x22, 0x33, 0x44};
  // Each triangle holds three position indices, three for the first texture stream and three for
  // the second. An index past its stream becomes that stream's last entry, so 9 among four first
  // coordinates gives 3, and 7 among two second coordinates gives 1.
  g.elements[0].triangles = {{{0, 1, 500}, {0, 9, 2}, {7, 0, 0}}};
  g.vertices.uv1 = {{0.5f, 0.5f}, {0.25f, 0.25f}};
  GEO_tdst_Object_* o = Load(tools::GeometryRecord(g, DataForm::kScript));
  ASSERT_NE(o, nullptr);
  const GEO_VertexBuffer& vb = o->st_VertexBuffer;
  EXPECT_EQ(vb.GetNumColor(), 6u);
  EXPECT_EQ(vb.GetColor(3), 0x44u);
  EXPECT_EQ(vb.GetColor(5), 0u);
  const GEO_IndexBuffer& ib = o->dst_Element[0].st_IndexBuffer;
  EXPECT_EQ(ib.GetPositionIndex(2), 3u);  // 500 in a four-position mesh
  // The colour index starts from the position index, here 500, but is limited by the six colours
  // and not by the four positions.
  EXPECT_EQ(ib.GetColorIndex(2), 5u);     // the colour stream is longer
  EXPECT_EQ(ib.GetTexCoord0Index(1), 3u);
  EXPECT_EQ(ib.GetTexCoord1Index(0), 1u);
  // Without the colour flag the words are there in editor data and the colours are 0.
  g.colourFlag = 0;
  GEO_tdst_Object_* plain = Load(tools::GeometryRecord(g, DataForm::kScript));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->st_VertexBuffer.GetColor(3), 0u);
}

TEST_F(GeometryTest, SkinMarkerAndBlendTablesByVersion) {
  tools::GeometryDesc g = Quad(16);
  g.skinned = true;
  tools::SkinList a, b;
  a.bone = 3;
  a.words = {1, 2, 3};
  b.bone = 5;
  g.skin.lists = {a, b};
  g.blends = {{{0, 1, 0}, {0.5f, 0.5f, 0.0f}}};
  tools::BucketDesc bucket;
  // Only the first blend slot is filled; the others must load as GEO_C_NoBlend.
  bucket.blends[0] = 0;
  // Bit 32 adds a matrix slot for each corner, so the three slots set on the next line go with the
  // three corners.
  bucket.indices = tools::TriangleList({0, 1, 2}, 1 | 2 | 4 | 8 | 32);
  bucket.indices.matrices = {0, 0, 0};
  g.elements[0].buckets = {bucket};
  GEO_tdst_Object_* o = Load(tools::GeometryRecord(g, DataForm::kScript));
  ASSERT_NE(o, nullptr);
  ASSERT_TRUE(GEO_SKN_IsSkinned(o));
  const GEO_tdst_ObjectPonderation_* skin = o->p_SKN_Objectponderation;
  ASSERT_EQ(skin->NumberPdrtLists, 2);
  // The first list of the block is the last of the skin.
  EXPECT_EQ(skin->pp_PdrtLst[1]->us_IndexOfMatrix, 3);
  EXPECT_EQ(skin->pp_PdrtLst[1]->p_PdrtVrc_C[2], 3u);
  // List a has three words; the loaded list can be read one further and gives zero there.
  EXPECT_EQ(skin->pp_PdrtLst[1]->p_PdrtVrc_C[3], 0u);
  EXPECT_EQ(skin->uw_NbBlends, 1);
  EXPECT_EQ(skin->dst_Blends[0].af_Weight[1], 0.5f);
  ASSERT_EQ(o->dst_Element[0].uc_NbStitchBuckets, 1);
  EXPECT_TRUE(o->dst_Element[0].dst_StitchBuckets[0].HasMatrixIndices());
  EXPECT_EQ(o->dst_Element[0].dst_StitchBuckets[0].auw_Blends[1], GEO_C_NoBlend);

  // Version 15 has no blend table or buckets even when skinned.
  g.version = 15;
  GEO_tdst_Object_* v15 = Load(tools::GeometryRecord(g, DataForm::kScript));
  ASSERT_NE(v15, nullptr);
  EXPECT_TRUE(GEO_SKN_IsSkinned(v15));
  EXPECT_EQ(v15->p_SKN_Objectponderation->uw_NbBlends, 0);
  EXPECT_EQ(v15->dst_Element[0].uc_NbStitchBuckets, 0);

  // Another marker value means no skin, and the marker is still consumed.
  g.skinMarker = 0xC0DE2001;
  GEO_tdst_Object_* unskinned = Load(tools::GeometryRecord(g, DataForm::kScript));
  ASSERT_NE(unskinned, nullptr);
  EXPECT_FALSE(GEO_SKN_IsSkinned(unskinned));
  // The index data comes after the marker, so two intact triangles show that the loader went on
  // from the right place.
  EXPECT_EQ(unskinned->dst_Element[0].st_IndexBuffer.GetNumTriangles(), 2u);
}

TEST_F(GeometryTest, TrailingBlockGivesMaterialIndices) {
  tools::GeometryDesc g = Quad(16);
  // This load flag goes with the trailing block, whose count has to equal the number of elements,
  // one here.
  g.loadFlags = 0x40;
  g.elements[0].material = 7;
  Binary();
  GEO_tdst_Object_* o = Load(tools::GeometryRecord(g, DataForm::kBinary));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->dst_Element[0].l_MaterialId, 7);
  // A trailing count that differs from the element array would reach past it.
  g.trailingCount = 3;
  EXPECT_EQ(Load(tools::GeometryRecord(g, DataForm::kBinary)), nullptr);
}

TEST_F(GeometryTest, DamagedRecordsAreRefused) {
  struct Case {
    const char* what;
    std::string record;
  };
  std::vector<Case> cases;
  const std::string good = tools::GeometryRecord(Quad(16), DataForm::kScript);
  // The cuts run from the bare eight-byte header to a record lacking its final byte, so even the
  // last byte has to be required by the loader.
  for (size_t cut : {size_t{8}, size_t{20}, good.size() / 2, good.size() - 1})
    cases.push_back({"cut", good.substr(0, cut)});
  {
    tools::GeometryDesc g = Quad(16);
    // Four positions allow indices 0 to 3. Index 4 is refused in this version, whereas the version
    // 14 triangles above are clamped.
    g.elements[0].indices = tools::TriangleList({0, 1, 4}, 1 | 2 | 4 | 8);
    cases.push_back({"position index past the stream", tools::GeometryRecord(g, DataForm::kScript)});
  }
  {
    tools::GeometryDesc g = Quad(16);
    // Bit 16 asks for second texture indices, but the quad fills only the first texture stream.
    g.elements[0].indices = tools::TriangleList({0, 1, 2}, 1 | 16);
    cases.push_back({"texture 1 indices without the stream", tools::GeometryRecord(g, DataForm::kScript)});
  }
  {
    tools::GeometryDesc g = Quad(16);
    g.skinned = true;
    g.skin.lists = {tools::SkinList{}};
    g.blends = {{{0, 1, 0}, {0.5f, 0.5f, 0.0f}}};  // list 1 of a one-list skin
    cases.push_back({"blend naming a missing list", tools::GeometryRecord(g, DataForm::kScript)});
  }
  {
    tools::GeometryDesc g = Quad(16);
    g.skinned = true;
    g.skin.lists = {tools::SkinList{}};
    g.blends = {{{0, 0, 0}, {1.0f, 0.0f, 0.0f}}};
    tools::BucketDesc bucket;
    bucket.blends[0] = 1;  // one blend only
    bucket.indices = tools::TriangleList({0, 1, 2}, 1 | 32);
    g.elements[0].buckets = {bucket};
    cases.push_back({"bucket naming a missing blend", tools::GeometryRecord(g, DataForm::kScript)});
    // The blend is made valid again so that the matrix slot is the only fault left. Slots run from
    // 0 to 9, which makes 10 the first bad one.
    bucket.blends[0] = 0;
    bucket.indices.matrices = {10, 0, 0};
    g.elements[0].buckets = {bucket};
    cases.push_back({"matrix slot past the ten", tools::GeometryRecord(g, DataForm::kScript)});
  }
  {
    tools::GeometryDesc g = Quad(14);
    // Clamping needs a last entry to fall back on, and an empty position stream has none, so the
    // record must be refused.
    g.vertices.positions.clear();
    g.vertices.normals.clear();
    cases.push_back({"older triangles without positions", tools::GeometryRecord(g, DataForm::kScript)});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Load(c.record), nullptr);
  }
}

TEST_F(GeometryTest, HeaderTypeBeyondTheTableReadsAsUnknown) {
  std::string record = tools::GeometryRecord(Quad(16), DataForm::kScript);
  // The type word is stored low byte first, so changing the first byte is enough. Load takes the
  // string by value, which leaves this copy unchanged for the direct header read below.
  record[0] = 16;  // type 16: unknown, which the geometry does not load
  EXPECT_EQ(Load(record), nullptr);
  char* at = record.data();
  // The type starts at 1 so that the 0 checked below must have been written by the call. The
  // cursor must still pass both four-byte words of the header.
  uint32_t type = 1, version = 0;
  ASSERT_TRUE(GEO_b_ReadHeader(&at, record.data() + record.size(), &type, &version));
  EXPECT_EQ(type, 0u);
  EXPECT_EQ(at - record.data(), 8);
}

TEST_F(GeometryTest, ReferencesAreCountedAndMeshesNeverDuplicated) {
  tools::GeometryDesc g = Quad(16);
  std::string record = tools::GeometryRecord(g, DataForm::kScript);
  // Created without Load on purpose of ownership: the last release frees this mesh, and the
  // fixture's destructor would free it a second time.
  auto* o = static_cast<GEO_tdst_Object_*>(
      GEO_p_CreateFromRecord(record.data(), static_cast<uint32_t>(record.size()), 1, nullptr));
  ASSERT_NE(o, nullptr);
  // A new mesh has no references, so two are added before the first release; that release then
  // leaves one and the mesh alive.
  EXPECT_EQ(o->st_Id.l_NbRef, 0);
  GRO_AddRef(&o->st_Id);
  GRO_AddRef(&o->st_Id);
  EXPECT_EQ(GEO_p_Duplicate(&o->st_Id, nullptr, 0), nullptr);
  GRO_Release(&o->st_Id);
  EXPECT_EQ(o->st_Id.l_NbRef, 1);
  GRO_Release(&o->st_Id);  // the last: freed (the sanitisers see a leak otherwise)
}

}  // namespace
