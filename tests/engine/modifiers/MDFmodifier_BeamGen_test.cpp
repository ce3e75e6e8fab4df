/*
 * Checks beam generators from payload bytes to triangle draws. A test describes a generator, has
 * it written out as a payload and loads that into a real generator. Unapply then places the beams
 * from the owner's geometry, builds a mesh and puts the generator in a global queue, which
 * GAO_ModifierBeamGen_DrawAllBeams draws and empties. The queue, the beam clock, the current
 * display and the draw hooks are shared by the whole process, so the fixture sets them before each
 * test and cleans up after it. Other tests stop at loading, for old versions and damaged payloads,
 * or at copying and ownership.
 */
#include "engine/modifiers/MDFmodifier_BeamGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/kit/GEOobject.h"
#include "tools/mdfwriter.h"

namespace {

// A display that records the triangle draws and the lighting switch.
class RecordingDisplay : public GDInterface {
 public:
  struct Draw {
    uint32_t triangles;
    uint32_t points;
  };
  void DrawIndexedTriangles(GEO_tdst_ElementIndexedTriangles_* e, MATH_tdst_Vector_*, GEO_tdst_UV_*,
                            uint32_t n) override {
    // Keeps the two counts by value, so a record stays readable after the generator and its mesh
    // are gone.
    draws.push_back({e->l_NbTriangles, n});
  }
  void EnableLighting(int32_t on) override { lighting.push_back(on); }
  std::vector<Draw> draws;
  std::vector<int32_t> lighting;
};

// An owner with a visual; its geometry spans the start patch V0 = 0, V1 = x, V2 = y and the end patch 10
// units up the z axis.
struct Owner {
  // Wires the structures to each other by address, all inside this one instance. A copied or moved
  // Owner would still point into the old one, so the fixture holds it as a plain member and hands
  // out references.
  Owner() {
    o.ul_IdentityFlags = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
    o.pst_Base = &base;
    base.pst_Visu = &visual;
    MATH_SetIdentityMatrix(&m);
    o.pst_GlobalMatrix = &m;
    // Index 3 belongs to neither patch. The end patch takes indices 4 to 6, which is why a grid
    // needs seven points.
    const MATH_tdst_Vector_ v[7] = {{0, 0, 0},  {1, 0, 0},  {0, 1, 0}, {9, 9, 9},
                                    {0, 0, 10}, {1, 0, 10}, {0, 1, 10}};
    for (int i = 0; i < 7; ++i) points[i] = v[i];
    geo.dst_Point = points;
    geo.l_NbPoints = 7;
  }
  OBJ_tdst_GameObject_ o{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visual{};
  MATH_tdst_Matrix_ m{};
  MATH_tdst_Vector_ points[7]{};
  GEO_tdst_Object_ geo{};
};

// Generators are locals of the test body, so they are destroyed before TearDown puts the previous
// display and hooks back.
class Beams : public ::testing::Test {
 protected:
  void SetUp() override {
    MATH_InitModule();
    saved_ = GDInterface::GetCurrent();
    GDInterface::SetCurrent(&display_);
    // These globals outlive a test, so each test starts from the same queue, clock and frame count
    // whatever ran before it.
    MDF_g_NbBeamGensToDraw = 0;
    MDF_gf_BeamGenTime = 0.0f;
    g_iHardCodedBeamGenFrameCount = 0xFFFFFFFFu;
    // Elements go straight to the display's triangle draw.
    savedDraw_ = GEO_GetDrawHooks();
    GEO_tdst_DrawHooks_ none{};
    GEO_SetDrawHooks(&none);
  }
  void TearDown() override {
    MDF_g_NbBeamGensToDraw = 0;
    GDInterface::SetCurrent(saved_);
    GEO_SetDrawHooks(&savedDraw_);
  }
  // Builds a generator through the real load path. Load must return the full payload size, so each
  // test that calls this also checks that no byte is left over or read twice. The check is an
  // EXPECT because an ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<MDF_BeamGen> Make(const tools::MdfBeamGenDesc& d) {
    auto g = std::make_unique<MDF_BeamGen>(&owner_.o, nullptr);
    std::string bytes = tools::MdfBeamGenPayload(d);
    EXPECT_EQ(g->Load(bytes.data(), bytes.data() + bytes.size()), bytes.size());
    return g;
  }

  RecordingDisplay display_;
  GDInterface* saved_ = nullptr;
  GEO_tdst_DrawHooks_ savedDraw_{};
  Owner owner_;
};

// Fills in the type, size and flags and leaves the rest at the description's defaults. Tests also
// use it for types other than the plain grid.
tools::MdfBeamGenDesc Grid(int32_t type, int32_t rows, int32_t columns, uint32_t flags = 0) {
  tools::MdfBeamGenDesc d;
  d.type = type;
  d.rows = rows;
  d.columns = columns;
  d.flags = flags;
  return d;
}

TEST_F(Beams, EachGenerationTypeMakesItsCountOfBeams) {
  struct Case {
    int32_t type, rows, columns;
    // Type 0 gives rows x columns, 2 x 3 = 6. Type 5 gives about half of that, 5 of 9 and 2 of 4.
    // Type 1 makes 4 beams from 77 x 4, so its row count has no effect.
    uint32_t beams;
  } cases[] = {
      {0, 2, 3, 6},  {5, 3, 3, 5},  {5, 2, 2, 2}, {2, 5, 5, 13},
      {1, 77, 4, 4}, {0, -1, 3, 0}, {2, 1, 5, 0},  // a disc of one row would divide by zero: refused
      {2, 5, 0, 0},
  };
  for (const Case& c : cases) {
    auto g = Make(Grid(c.type, c.rows, c.columns));
    g->Unapply(&owner_.geo);
    EXPECT_EQ(g->ul_NbPoints, c.beams) << "type " << c.type << " " << c.rows << " x " << c.columns;
    // A generator that made no beams must not take a place in the queue.
    EXPECT_EQ(MDF_g_NbBeamGensToDraw, c.beams != 0 ? 1u : 0u) << "type " << c.type;
    MDF_g_NbBeamGensToDraw = 0;
  }
}

TEST_F(Beams, GridPointsSpanThePatchAndPointAtTheEndPatch) {
  auto g = Make(Grid(0, 2, 3));
  g->af_Params[0] = 2.0f;
  g->Unapply(&owner_.geo);
  ASSERT_EQ(g->ul_NbPoints, 6u);
  for (uint32_t n = 0; n < 6; ++n) {
    // Points lie strictly inside the patch: row r of R sits at (r + 1) / (R + 1), and columns work
    // the same way. For n = 4 that is row 1, column 1, so u = 2/3 and v = 2/4.
    const float u = static_cast<float>(n / 3 + 1) / 3.0f, v = static_cast<float>(n % 3 + 1) / 4.0f;
    const _MDF_tdst_BeamGen_GenPoint& p = g->dst_Points[n];
    EXPECT_FLOAT_EQ(p.st_Pos.x, u);
    EXPECT_FLOAT_EQ(p.st_Pos.y, v);
    // The direction is the full step from start patch to end patch and is not normalised. The
    // length multiplies it, so a length of 2 ends the beam at z = 20.
    EXPECT_FLOAT_EQ(p.st_Dir.z, 10.0f);
    EXPECT_FLOAT_EQ(p.st_Dir.x, 0.0f);
    EXPECT_EQ(p.f_Length, 2.0f);
  }
  // The ribbon of beam 0 runs from its start to start + direction x length, half-width 0.1 on each side.
  const MATH_tdst_Vector_* v = g->pst_Mesh->dst_Point;
  // Vertices 0 and 1 are the two sides of the start, 2 and 3 those of the end. Averaging a pair
  // cancels the width and leaves the beam's axis.
  EXPECT_FLOAT_EQ((v[0].z + v[1].z) / 2, 0.0f);
  EXPECT_FLOAT_EQ((v[2].z + v[3].z) / 2, 20.0f);
  EXPECT_NEAR(std::hypot(v[1].x - v[0].x, v[1].y - v[0].y), 0.2f, 1e-5f);
  // Two triangles for each of the 6 beams.
  EXPECT_EQ(g->pst_Mesh->dst_Element[0].l_NbTriangles, 12u);
}

TEST_F(Beams, ShortOrMissingInputsQueueNothing) {
  auto g = Make(Grid(0, 2, 2));
  // A length this close to zero stops the work before a mesh is built, so the mesh pointer stays
  // null.
  g->af_Params[0] = 0.0001f;
  g->Unapply(&owner_.geo);
  EXPECT_EQ(MDF_g_NbBeamGensToDraw, 0u);
  EXPECT_EQ(g->pst_Mesh, nullptr);
  g->af_Params[0] = 1.0f;
  owner_.geo.l_NbPoints = 6;  // V6 missing
  g->Unapply(&owner_.geo);
  g->Unapply(nullptr);
  EXPECT_EQ(MDF_g_NbBeamGensToDraw, 0u);
  owner_.geo.l_NbPoints = 7;
  // The same generator works again once its input is complete, so a refused call leaves nothing
  // behind that blocks later ones.
  g->Unapply(&owner_.geo);
  EXPECT_EQ(MDF_g_NbBeamGensToDraw, 1u);
}

TEST_F(Beams, ALoadedMeshGivesThePatchFromItsVertexBuffer) {
  GEO_tdst_Object_* mesh = GEO_pst_Create(7, 0, 0, 0, 0, 0, 1);
  ASSERT_NE(mesh, nullptr);
  // Positions go into the vertex buffer between Lock and Unlock, and the generator reads them
  // after that. A 1 x 1 grid puts its beam at 1/2 along both edges, hence x = 0.5.
  mesh->st_VertexBuffer.Lock();
  for (uint32_t i = 0; i < 7; ++i) mesh->st_VertexBuffer.SetPosition(i, owner_.points[i]);
  mesh->st_VertexBuffer.Unlock();
  auto g = Make(Grid(0, 1, 1));
  g->Unapply(mesh);
  ASSERT_EQ(g->ul_NbPoints, 1u);
  EXPECT_FLOAT_EQ(g->dst_Points[0].st_Pos.x, 0.5f);
  EXPECT_FLOAT_EQ(g->dst_Points[0].st_Dir.z, 10.0f);
  GEO_FreeObject(mesh);
}

TEST_F(Beams, FlaresSitOnEachBeamStartOrOnceAtTheOrigin) {
  auto g = Make(Grid(0, 1, 2, MDF_Cul_BeamGen_Flares));
  g->ul_FlareColor = 0xFF808080u;
  g->af_Params[3] = 0.5f;
  g->Unapply(&owner_.geo);
  GEO_tdst_Object_* mesh = g->pst_Mesh;
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->l_NbElements, 2);
  // Two beams of 4 vertices come first, then two flares of 4, which makes 16. The flares form the
  // second element, with two triangles each.
  EXPECT_EQ(mesh->l_NbPoints, 16);
  EXPECT_EQ(mesh->dst_Element[1].l_NbTriangles, 4u);
  EXPECT_FLOAT_EQ(g->st_PlaneNormal.z, 1.0f);
  for (uint32_t i = 0; i < 2; ++i) {
    const MATH_tdst_Vector_& c = g->dst_Points[i].st_Pos;
    const MATH_tdst_Vector_* f = &mesh->dst_Point[8 + 4 * i];
    // centre - U - V, centre + U - V, centre - U + V, centre + U + V with U, V the patch edges x 0.5.
    const float sx[4] = {-1, 1, -1, 1}, sy[4] = {-1, -1, 1, 1};
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(f[k].x, c.x + 0.5f * sx[k]);
      EXPECT_FLOAT_EQ(f[k].y, c.y + 0.5f * sy[k]);
      EXPECT_FLOAT_EQ(f[k].z, c.z);
      // The first point's colour is at index 1 of the colour array, so flare vertex k of beam i is
      // found at 1 + 8 + 4i + k.
      EXPECT_EQ(mesh->dul_PointColors[1 + 8 + 4 * i + k], 0xFF808080u);
    }
    const GEO_tdst_IndexedTriangle_& t = mesh->dst_Element[1].dst_Triangle[2 * i];
    // Triangle indices count through the whole mesh, not from the start of the flares: flare 0
    // starts at vertex 8 and flare 1 at 12.
    EXPECT_EQ(t.auw_Index[0], 8 + 4 * i);
  }

  // With the extra flag the four beams share one flare: 4 x 4 beam vertices plus 4, and two flare
  // triangles.
  auto one = Make(Grid(0, 2, 2, MDF_Cul_BeamGen_Flares | MDF_Cul_BeamGen_OneFlare));
  one->Unapply(&owner_.geo);
  ASSERT_NE(one->pst_Mesh, nullptr);
  EXPECT_EQ(one->pst_Mesh->l_NbPoints, 4 * 4 + 4);
  EXPECT_EQ(one->pst_Mesh->dst_Element[1].l_NbTriangles, 2u);
  const MATH_tdst_Vector_* f = &one->pst_Mesh->dst_Point[16];
  // Corners 0 and 3 are opposite, so their sum is twice the centre. Zero in x and y puts the flare
  // at the origin.
  EXPECT_FLOAT_EQ(f[0].x + f[3].x, 0.0f);
  EXPECT_FLOAT_EQ(f[0].y + f[3].y, 0.0f);
}

// Explicit points need no patch, but their flares still take the plane of the first three vertices; only
// the skinned type has no flares.
TEST_F(Beams, ExplicitPointFlaresTakeThePlaneOfTheFirstVertices) {
  // The edges are 2 and 3 long on purpose: the flare axes must still come out with length 1, and y
  // cross z gives the normal x.
  const MATH_tdst_Vector_ plane[3] = {{0, 0, 0}, {0, 2, 0}, {0, 0, 3}};
  for (int i = 0; i < 3; ++i) owner_.points[i] = plane[i];
  owner_.geo.l_NbPoints = 3;
  tools::MdfBeamGenDesc d;
  d.type = MDF_Cl_BeamGen_Points;
  d.flags = MDF_Cul_BeamGen_Flares;
  // Each entry is a position followed by a direction.
  d.points = {{0, 0, 0, 0, 0, 1}};
  d.params[0] = 1.0f;
  auto g = Make(d);
  g->Unapply(&owner_.geo);
  EXPECT_FLOAT_EQ(g->st_PlaneNormal.x, 1.0f);
  EXPECT_FLOAT_EQ(g->st_FlareU.y, 1.0f);
  EXPECT_FLOAT_EQ(g->st_FlareV.z, 1.0f);
  EXPECT_NE(g->ul_BeamFlags & MDF_Cul_BeamGen_Flares, 0u);
}

TEST_F(Beams, ViewFadeDimsABeamPointingAtTheEye) {
  // One explicit point at z = -1 pointing at the eye (the origin: the object matrix is the identity).
  tools::MdfBeamGenDesc d;
  d.type = 3;
  d.flags = MDF_Cul_BeamGen_ViewFade;
  d.points = {{0, 0, -1, 0, 0, 1}};
  d.params[0] = 0.5f;
  d.startColor = d.endColor = 0xFFFFFFFFu;
  auto g = Make(d);
  g->Unapply(&owner_.geo);
  ASSERT_NE(g->pst_Mesh, nullptr);
  // Index 1 is the first vertex. Fully faded means that alpha and colour are both 0.
  EXPECT_EQ(g->pst_Mesh->dul_PointColors[1], 0u) << "factor 1 - 500 x 0.002";

  d.flags |= MDF_Cul_BeamGen_Shared;
  auto shared = Make(d);
  shared->Unapply(&owner_.geo);
  ASSERT_NE(shared->pst_Mesh, nullptr);
  // 255 x 0.25 = 63.75 is cut to 0x3F for the alpha, and 255 / 2 = 127.5 to 0x7F for each colour
  // channel.
  EXPECT_EQ(shared->pst_Mesh->dul_PointColors[1], 0x3F7F7F7Fu) << "factor 0.25 on the alpha, colour halved";
}

TEST_F(Beams, SharedVariationGeneratorsJitterAlikeInAFrame) {
  tools::MdfBeamGenDesc d = Grid(0, 2, 2, MDF_Cul_BeamGen_Shared);
  d.params[1] = 0.7f;
  d.params[2] = 3.3f;
  d.params[6] = 0.2f;
  d.params[7] = 1.7f;
  auto a = Make(d);
  auto b = Make(d);
  b->l_Rows = b->l_Columns = 2;
  a->Unapply(&owner_.geo);
  // The second sees other inputs (a moved patch) but reuses the first one's noise.
  for (MATH_tdst_Vector_& p : owner_.points) p.x += 0.37f;
  b->Unapply(&owner_.geo);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(b->dst_Points[i].f_Length, a->dst_Points[i].f_Length);
    // Taking the shift off again leaves the position with its jitter, which must match the first
    // generator's.
    EXPECT_FLOAT_EQ(b->dst_Points[i].st_Pos.x - 0.37f, a->dst_Points[i].st_Pos.x);
  }
}

TEST_F(Beams, TheQueueHolds128AndTheDrawEmptiesIt) {
  GRO_tdst_Struct_ material{};
  std::vector<std::unique_ptr<MDF_BeamGen>> gens;
  for (int i = 0; i < 130; ++i) {
    gens.push_back(Make(Grid(0, 1, 1, MDF_Cul_BeamGen_Flares)));
    // The pointer is set without raising the material's reference count. It is cleared at the end,
    // before the generators go, so that their destructors do not give back a reference nobody
    // took.
    gens.back()->pst_Material = &material;
    gens.back()->Unapply(&owner_.geo);
  }
  EXPECT_EQ(MDF_g_NbBeamGensToDraw, MDF_Cul_BeamGen_MaxDraw);
  GAO_ModifierBeamGen_DrawAllBeams();
  EXPECT_EQ(MDF_g_NbBeamGensToDraw, 0u);
  // Lighting is switched off once for the whole batch, not once per generator.
  EXPECT_EQ(display_.lighting, std::vector<int32_t>{0});
  ASSERT_EQ(display_.draws.size(), 2u * MDF_Cul_BeamGen_MaxDraw) << "beams and flares of each queued one";
  EXPECT_EQ(display_.draws[0].triangles, 2u);
  // One beam and its flare share a mesh, so the beam draw passes all 8 points although its 2
  // triangles use 4.
  EXPECT_EQ(display_.draws[0].points, 8u);
  for (auto& g : gens) g->pst_Material = nullptr;
}

TEST_F(Beams, AnOwnerWithoutVisualDrawsNothingAndADestroyedGeneratorLeavesTheQueue) {
  GRO_tdst_Struct_ material{};
  auto a = Make(Grid(0, 1, 1));
  auto b = Make(Grid(0, 1, 1));
  a->pst_Material = b->pst_Material = &material;
  a->Unapply(&owner_.geo);
  b->Unapply(&owner_.geo);
  a->pst_Material = nullptr;
  a.reset();
  ASSERT_EQ(MDF_g_NbBeamGensToDraw, 1u);
  // Destroying the first entry must close the gap: the second generator moves to slot 0, so the
  // table holds no pointer to freed memory.
  EXPECT_EQ(MDF_g_BeamGenDrawTable[0].pst_Gen, b.get());
  owner_.o.ul_IdentityFlags &= ~OBJ_IdFlag_Visual;
  GAO_ModifierBeamGen_DrawAllBeams();
  EXPECT_TRUE(display_.draws.empty());
  b->pst_Material = nullptr;
}

TEST_F(Beams, TheBeamClockStaysAtZeroWithoutBeamsAndWraps) {
  MDF_gf_BeamGenTime = 12.0f;
  GAO_ModifierBeamGen_DrawAllBeams();
  EXPECT_EQ(MDF_gf_BeamGenTime, 0.0f);
  auto g = Make(Grid(0, 1, 1));
  g->Unapply(&owner_.geo);
  MDF_gf_BeamGenTime = 3600.5f;
  GAO_ModifierBeamGen_DrawAllBeams();
  // The clock wraps by taking off 3600 and keeps the remainder, so 3600.5 becomes 0.5. This needs
  // a queued generator, since an empty queue resets the clock to 0.
  EXPECT_FLOAT_EQ(MDF_gf_BeamGenTime, 0.5f);
}

TEST_F(Beams, PayloadVersionsReadTheirFields) {
  tools::MdfBeamGenDesc d = Grid(0, 4, 5, MDF_Cul_BeamGen_Flares);
  d.params[3] = 0.25f;
  d.startColor = 0x80402010u;
  d.endColor = 0x40FFFFFFu;
  d.flareColor = 0xFF0000FFu;
  d.beamIndex = 7;
  for (uint32_t version : {8u, 4u}) {
    d.version = version;
    auto g = Make(d);
    EXPECT_EQ(g->l_Rows, 4);
    EXPECT_EQ(g->l_Columns, 5);
    EXPECT_EQ(g->af_Params[3], 0.25f);
    EXPECT_EQ(g->ul_BeamIndex, 7u) << version;
    EXPECT_EQ(g->ul_StartColor, 0x80402010u) << version;
  }
  d.version = 2;
  auto v2 = Make(d);
  EXPECT_EQ(v2->ul_BeamIndex, 7u);
  // The expected value comes from the engine's own interpolation, halfway from 0, so the rounding
  // is the same.
  EXPECT_EQ(v2->ul_StartColor, LIGHT_ul_Interpol2Colors(0, 0x80402010u, 0.5f))
      << "colours halved below version 4";
  EXPECT_NE(v2->ul_StartColor, 0x80402010u);
  EXPECT_EQ(v2->ul_FlareColor, LIGHT_ul_Interpol2Colors(0, 0xFF0000FFu, 0.5f));
  d.version = 1;
  EXPECT_EQ(Make(d)->ul_BeamIndex, 0u) << "no beam index before version 2";

  tools::MdfBeamGenDesc none;
  none.version = 0;
  auto v0 = Make(none);
  EXPECT_EQ(v0->ul_StartColor, LIGHT_ul_Interpol2Colors(0, 0xFFFFFFFFu, 0.5f));
  EXPECT_EQ(v0->af_Params[0], 1.0f);

  // A long beam (parameter 0 at 20 or more) turns both colours grey.
  d.version = 8;
  d.params[0] = 20.0f;
  auto grey = Make(d);
  // Worked out: 0x40 + 0xFF = 0x13F has bit 0x80 clear, so the alpha is 0 and the start colour
  // becomes 0x00202020. The end colour is white already and keeps its alpha.
  EXPECT_EQ(grey->ul_StartColor, ((((0x40u + 255u) & 0x80u) / 2u) << 24) | 0x202020u);
  EXPECT_EQ(grey->ul_EndColor, 0x40FFFFFFu);

  tools::MdfBeamGenDesc skin;
  skin.type = 4;
  skin.version = 7;
  skin.targetFlags = 0x2;
  skin.boneIndex = 3;
  skin.skin = {{{1, 2, 3}, {0, 1, 0, 0}, {255, 0, 0, 0}}, {{4, 5, 6}, {2, 0, 0, 0}, {128, 127, 0, 0}}};
  auto s = Make(skin);
  EXPECT_EQ(s->uw_TargetFlags, 0x2);
  EXPECT_EQ(s->uw_BoneIndex, 3);
  ASSERT_EQ(s->ul_NbSkin, 2u);
  EXPECT_EQ(s->dst_Skin[1].st_Pos.z, 6.0f);
  EXPECT_EQ(s->dst_Skin[1].auc_Weights[1], 127);
  // Make still expects the whole payload to be consumed, so the old records are stepped over and
  // not left unread.
  skin.version = 5;
  auto old = Make(skin);
  EXPECT_EQ(old->ul_NbSkin, 0u) << "records before version 7 are skipped";
  EXPECT_EQ(old->uw_BoneIndex, 0);
}

TEST_F(Beams, PayloadsCutShortOrCountingMoreThanTheirBytesAreRefused) {
  tools::MdfBeamGenDesc points;
  points.type = 3;
  points.points = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}};
  tools::MdfBeamGenDesc skin;
  skin.type = 4;
  skin.skin = {{{1, 2, 3}, {0, 0, 0, 0}, {255, 0, 0, 0}}};
  for (const tools::MdfBeamGenDesc& d : {Grid(0, 2, 2), Grid(1, 5, 3), points, skin}) {
    const std::string bytes = tools::MdfBeamGenPayload(d);
    // Tries every length from empty to one byte short. The fresh generator is destroyed right
    // after its failed load, so the destructor must cope with a half-read state.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      std::string part = bytes.substr(0, cut);
      MDF_BeamGen g(&owner_.o, nullptr);
      EXPECT_EQ(g.Load(part.data(), part.data() + part.size()), MDF_Cul_LoadFailed)
          << d.type << " cut " << cut;
    }
  }
  for (tools::MdfBeamGenDesc d : {points, skin}) {
    // The count claims far more records than the one or two that follow, so Load has to check it
    // against the bytes left.
    d.count = 0x10000000;
    std::string bytes = tools::MdfBeamGenPayload(d);
    MDF_BeamGen g(&owner_.o, nullptr);
    EXPECT_EQ(g.Load(bytes.data(), bytes.data() + bytes.size()), MDF_Cul_LoadFailed);
  }
}

TEST_F(Beams, ACopyTakesTheValuesAndItsOwnLists) {
  tools::MdfBeamGenDesc d;
  d.type = 3;
  d.points = {{0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1}};
  d.beamIndex = 4;
  d.params[3] = 0.3f;
  auto source = Make(d);
  auto copy = std::make_unique<MDF_BeamGen>(&owner_.o, source.get());
  copy->ul_Type = MDF_Cul_Type_BeamGen;
  // The source had no flags, so the copy mark is the sole one set.
  EXPECT_EQ(copy->ul_BeamFlags, MDF_Cul_BeamGen_Copy);
  EXPECT_EQ(copy->ul_BeamIndex, 4u);
  EXPECT_EQ(copy->af_Params[3], 0.3f);
  ASSERT_EQ(copy->ul_NbPoints, 2u);
  EXPECT_NE(copy->dst_Points, source->dst_Points);
  // The copy is applied after its source is gone, which would read freed memory if the two shared
  // a point list.
  source.reset();
  copy->Unapply(&owner_.geo);
  EXPECT_EQ(MDF_g_NbBeamGensToDraw, 1u);
  EXPECT_EQ(copy->dst_Points[1].st_Pos.x, 1.0f);

  MDF_Modifier* made = MDF_pst_Modifier_Create(&owner_.o, MDF_Cul_Type_BeamGen, copy.get());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<MDF_BeamGen*>(made)->ul_BeamIndex, 4u);
  MDF_Modifier_Destroy(made);
}

// A loaded generator shares its material with the owner's visual, which is deleted after the modifiers:
// the generator only drops its reference; a copy gives back, through the material's release operation, the
// reference it took.
int g_Destroyed = 0;
TEST_F(Beams, OnlyACopyReleasesTheMaterialALoadedGeneratorSharesWithTheVisual) {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_Unknown];
  const GRO_tdst_Interface_ saved = row;
  // The release operation is looked up by the material's type, so patching this one table row is
  // enough to count releases. A lambda without captures converts to a function pointer, hence the
  // counter outside the test.
  row.pfn_Destroy = [](void*) { ++g_Destroyed; };
  g_Destroyed = 0;
  GRO_tdst_Struct_ material{};
  material.i_Type = GRO_Unknown;
  material.l_NbRef = 1;
  auto loaded = Make(Grid(0, 1, 1));
  loaded->pst_Material = &material;
  auto copy = std::make_unique<MDF_BeamGen>(&owner_.o, loaded.get());
  ASSERT_EQ(copy->pst_Material, &material);
  copy.reset();
  EXPECT_EQ(g_Destroyed, 1);
  loaded.reset();
  // Still 1: the loaded generator went without calling the release operation.
  EXPECT_EQ(g_Destroyed, 1);
  row = saved;
}

}  // namespace
