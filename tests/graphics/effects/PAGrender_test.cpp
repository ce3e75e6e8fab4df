// Drawing particles: the render entry's once-per-frame advance and its transparent queueing, the light
// average and the material mask, and the buffers the three renderers hand to the display, captured at
// the draw of the shared scratch geometry: quads with their index width, frame table, mirrors and pivot;
// strips with their segments, joints and embryo; one drawn object per 3D particle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/base/FrameStages.h"
#include "engine/base/FrameStages_testing.h"
#include "engine/base/Timer.h"
#include "graphics/display/COLOR.h"
#include "graphics/display/DrawList.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/LIGHT.h"
#include "graphics/effects/GFX.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/GEOvertexbuffer.h"
#include "graphics/kit/MATDraw.h"
#include "graphics/kit/MATstruct.h"
#include "tests/graphics/effects/particle_fixture.h"
#include "tests/graphics/effects/shell_object.h"

namespace {

using particles_test::ParticleObject;
using particles_test::ParticleTest;
using particles_test::Plain;

// A display that hands out frame memory and counts view loads.
class Device : public GDInterface {
 public:
  // One vector per request, so pointers already handed out stay good: when the outer vector grows
  // it moves the inner ones, and their storage stays where it is. Nothing is released before the
  // device itself goes.
  std::vector<std::vector<uint8_t>> blocks;
  void* GetFrameMemory(uint32_t size, uint32_t alignment) override {
    // The extra bytes leave room to round the start up. With data at 0x1008 and an alignment of 32
    // the result is 0x1020, which uses 24 of the 32 spare bytes. The mask below needs an alignment
    // that is a power of two.
    blocks.emplace_back(size + alignment);
    auto a = reinterpret_cast<uintptr_t>(blocks.back().data());
    return reinterpret_cast<void*>((a + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1));
  }
};

// One draw of the scratch geometry, as the display received it.
struct Draw {
  std::vector<MATH_tdst_Vector_> positions;
  std::vector<uint32_t> colours;
  std::vector<GEO_tdst_UV_> uvs;
  std::vector<uint32_t> pos, col, uv;  // per index entry
  bool wide = false;
  int32_t points = 0;
  uint32_t displayFlags = 0;
  uint8_t glow = 0;  // the scratch visual's glow byte
};
std::vector<Draw> g_draws;
std::vector<MATH_tdst_Matrix_> g_objectDraws;

// Takes the place of the geometric render function, so it runs in the middle of a renderer's work.
// Everything is copied out here, because the renderers put shared state back once the draw
// returns.
void Capture(OBJ_tdst_GameObject_* object) {
  // Any object other than the shared scratch one is the mesh of a 3D particle. Its matrix is what
  // changes from particle to particle, so that is all that is kept.
  if (object != GFX_gpst_GO) {
    g_objectDraws.push_back(*object->pst_GlobalMatrix);
    return;
  }
  const GEO_VertexBuffer& vb = GFX_gpst_Geo->st_VertexBuffer;
  const GEO_IndexBuffer& ib = GFX_gpst_Geo->dst_Element[0].st_IndexBuffer;
  Draw d;
  for (uint32_t i = 0; i < vb.GetNumPosition(); ++i) d.positions.push_back(vb.GetPosition(i));
  for (uint32_t i = 0; i < vb.GetNumColor(); ++i) d.colours.push_back(vb.GetColor(i));
  for (uint32_t i = 0; i < vb.GetNumTexCoord0(); ++i) d.uvs.push_back(vb.GetTexCoord0(i));
  for (uint32_t i = 0; i < ib.GetVertexCount(); ++i) {
    d.pos.push_back(ib.GetPositionIndex(i));
    d.col.push_back(ib.GetColorIndex(i));
    d.uv.push_back(ib.GetTexCoord0Index(i));
  }
  d.wide = ib.IsWide();
  d.points = GFX_gpst_Geo->l_NbPoints;
  d.displayFlags = GDInterface::GetCurrent()->ul_DrawMask;
  // Read during the draw, since the scratch visual's byte is 0 again by the time a test can look
  // at it.
  d.glow = static_cast<GRO_tdst_Visu_*>(GFX_gpst_GO->pst_Base->pst_Visu)->uc_Glow;
  g_draws.push_back(std::move(d));
}

const GFX_tdst_ShellHooks_ kShell = {&fx_test::MakeShellObject<true>,
                                     &fx_test::RemoveShellObject,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     nullptr};
// What the first particle hook returns. It is a global because the hook is a plain function
// pointer, and a lambda converts to one only if it captures nothing.
int32_t g_running = 1;
const PAG_tdst_ShellHooks_ kParticles = {[] { return g_running; }, nullptr, nullptr, nullptr};

class Render : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    GRO_Struct_InitInterfaces();
    GEO_Init();
    PAG_Init();
    GFX_SetShellHooks(&kShell);
    PAG_SetShellHooks(&kParticles);
    g_running = 1;
    SOFT_l_MatrixStack_Init(&device_.st_MatrixStack);
    device_.st_Camera.pst_ObjectToCameraMatrix = device_.st_MatrixStack.pst_CurrentMatrix;
    // With an identity camera, right is x and up is y, so the expected corners can be written
    // straight in world units.
    MATH_SetIdentityMatrix(&device_.st_Camera.st_Matrix);
    GDInterface::SetCurrent(&device_);
    CTimeManager::sm_pInstance = &time_;
    // Every advance is a sixtieth of a second, the step that the movement and delay tests count
    // in.
    time_.m_DT = time_.m_RealDT = 1.0f / 60;
    // The interface table is global. The old entry is kept so that TearDown can put it back and
    // later tests do not draw into Capture.
    saved_ = GRO_gast_Interface[GRO_Geometric].pfn_Render;
    GRO_gast_Interface[GRO_Geometric].pfn_Render = &Capture;
    // The captured draws are globals too and would otherwise carry over from the test before.
    g_draws.clear();
    g_objectDraws.clear();
  }
  void TearDown() override {
    GRO_gast_Interface[GRO_Geometric].pfn_Render = saved_;
    // Comes before the hooks are cleared, so kShell's make and remove functions are still in place
    // while it runs.
    GFX_End();
    GFX_SetShellHooks(nullptr);
    PAG_SetShellHooks(nullptr);
    CTimeManager::sm_pInstance = nullptr;
    // The device is a member of the fixture, so the current pointer has to be dropped before the
    // fixture is destroyed.
    GDInterface::SetCurrent(nullptr);
    ParticleTest::TearDown();
  }
  // Particles of the first slot placed along x, one unit apart, in their main life.
  static void Place(ParticleObject& o, int n) {
    // Emission sets the particles up first; the loop then overwrites place, speed and phase. The
    // highest index is the newest particle, which the strip tests rely on.
    o.Emit(0.0f, n);
    for (int i = 0; i < n; ++i) {
      PAG_tdst_P_& p = o.Slot().pst_P[i];
      p.st_Pos = {static_cast<float>(i), 0, 0};
      p.st_Speed = {0, 0, 0};
      // A joint flag left set could hide a strip segment, and a birth or death flag would put the
      // particle outside its main life.
      p.ul_Flags &= ~(PAG_P_Birth | PAG_P_Death | PAG_P_StripJoint);
    }
  }
  Device device_;
  CTimeManager time_;
  void (*saved_)(OBJ_tdst_GameObject_*) = nullptr;
};

// ---- Quads ----

TEST_F(Render, QuadIndicesWidenFromSixtyFourParticles) {
  for (int n : {63, 64}) {
    ParticleObject o;
    // The capacity is 64 in both rounds, so the index width is shown to follow the number of live
    // particles and not the room reserved.
    o.Make(Plain(64));
    Place(o, n);
    g_draws.clear();
    PAG_Render2DParticles(&o.object);
    ASSERT_EQ(g_draws.size(), 1u);
    const Draw& d = g_draws[0];
    EXPECT_EQ(d.positions.size(), 4u * n);
    EXPECT_EQ(d.colours.size(), static_cast<size_t>(n));
    // One frame means one set of four corners, shared by every quad.
    EXPECT_EQ(d.uvs.size(), 4u);
    EXPECT_EQ(d.pos.size(), 6u * n);
    // 63 particles have 4 * 63 = 252 corners and keep narrow indices; 64 have 256 and get wide
    // ones.
    EXPECT_EQ(d.wide, n == 64) << n;
    EXPECT_EQ(d.points, 0) << "only the buffers are drawn";
    // Drawn with both faces, unlit, and textured still.
    EXPECT_EQ(d.displayFlags & (0x800u | 0x100u | 0x20u | MAT_Cul_RF_Texturing), 0x800u | MAT_Cul_RF_Texturing);
    // The last quad: its own four corners, its own colour.
    const size_t q = 6u * (n - 1);
    const std::vector<uint32_t> pos(d.pos.begin() + q, d.pos.end()), col(d.col.begin() + q, d.col.end());
    // For n = 64 the first corner is 252, and the two triangles are 252, 253, 254 and 254, 255,
    // 252.
    const uint32_t b = 4u * (n - 1);
    EXPECT_EQ(pos, (std::vector<uint32_t>{b, b + 1, b + 2, b + 2, b + 3, b}));
    EXPECT_EQ(col, std::vector<uint32_t>(6, static_cast<uint32_t>(n - 1)));
  }
}

TEST_F(Render, QuadsFaceTheCameraAroundTheirPivot) {
  // The pivot shifts the centred corners by 1 - 2 * pivot on each axis. For (0, 1) that is +1 in u
  // and -1 in v, so u runs from 0 to 2 and v from -2 to 0, and corner 1 lies on the particle's own
  // position.
  struct Case {
    float pu, pv;
    float u[4], v[4];  // corners in units of the half axes
  } cases[] = {
      {0.5f, 0.5f, {-1, -1, 1, 1}, {-1, 1, 1, -1}},
      {0, 1, {0, 0, 2, 2}, {-2, 0, 0, -2}},
  };
  for (const Case& c : cases) {
    ParticleObject o;
    o.Make(Plain());
    o.s->f_PivotU = c.pu;
    o.s->f_PivotV = c.pv;
    Place(o, 1);
    o.Slot().pst_P[0].st_Pos = {5, 6, 7};
    o.Slot().pst_P[0].f_Width = 2;
    o.Slot().pst_P[0].f_Height = 3;
    g_draws.clear();
    PAG_Render2DParticles(&o.object);
    ASSERT_EQ(g_draws.size(), 1u);
    // The camera's right and up are x and y: half axes (2, 0, 0) and (0, 3, 0).
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(g_draws[0].positions[k].x, 5 + 2 * c.u[k]) << c.pu << " corner " << k;
      EXPECT_FLOAT_EQ(g_draws[0].positions[k].y, 6 + 3 * c.v[k]) << c.pu << " corner " << k;
      EXPECT_FLOAT_EQ(g_draws[0].positions[k].z, 7);
    }
  }
}

TEST_F(Render, SheetsHaveAFrameTableAndMirrorsTurnTheMapping) {
  tools::ParticleRecordDesc d = Plain();
  d.columns = 4, d.rows = 2;
  ParticleObject o;
  o.Make(d);
  Place(o, 2);
  // The frame number sits in the flags from bit 8 up. Frame 5 of a sheet with four columns is
  // column 1 of row 1, and its corners start at table entry 5 * 4 = 20.
  o.Slot().pst_P[0].ul_Flags |= 5u << 8;
  o.Slot().pst_P[1].ul_Flags |= (5u << 8) | PAG_P_MirrorU | PAG_P_MirrorV;
  PAG_Render2DParticles(&o.object);
  ASSERT_EQ(g_draws.size(), 1u);
  const Draw& dr = g_draws[0];
  // The table covers the whole sheet, 4 * 2 frames of four corners, whichever frames the particles
  // show.
  ASSERT_EQ(dr.uvs.size(), 32u);
  const GEO_tdst_UV_ expect[4] = {{0.25f, 0.5f}, {0.25f, 0}, {0.5f, 0}, {0.5f, 0.5f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(dr.uvs[20 + k].fU, expect[k].fU) << k;
    EXPECT_FLOAT_EQ(dr.uvs[20 + k].fV, expect[k].fV) << k;
  }
  EXPECT_EQ(std::vector<uint32_t>(dr.uv.begin(), dr.uv.begin() + 6), (std::vector<uint32_t>{20, 21, 22, 22, 23, 20}));
  // Both mirrors: the texture turned half a turn.
  EXPECT_EQ(std::vector<uint32_t>(dr.uv.begin() + 6, dr.uv.end()), (std::vector<uint32_t>{22, 23, 20, 20, 21, 22}));
}

TEST_F(Render, FrameBlendingDrawsEachParticleTwiceOnItsFrameAndTheNext) {
  tools::ParticleRecordDesc d = Plain();
  d.columns = 2, d.rows = 2;
  d.options = PAG_Option_FrameBlend;
  d.lifeColor = d.deathColor = 0xFF808080u;
  ParticleObject o;
  o.Make(d);
  Place(o, 1);
  PAG_tdst_P_& p = o.Slot().pst_P[0];
  p.ul_Flags |= (3u << 8) | (1u << 16);  // the last frame, one tick of two
  p.uc_AnimStep = 0x82;
  PAG_Render2DParticles(&o.object);
  ASSERT_EQ(g_draws.size(), 1u);
  const Draw& dr = g_draws[0];
  // Both draws of the particle share one set of corners. Only the colour and the mapping differ,
  // hence two colours and twelve indices.
  EXPECT_EQ(dr.positions.size(), 4u);
  ASSERT_EQ(dr.colours.size(), 2u);
  EXPECT_EQ(dr.pos.size(), 12u);
  // One tick of two is a weight of one half, and 255 / 2 cut to a whole number is 0x7F.
  EXPECT_EQ(dr.colours[0] >> 24, 0x7Fu) << "half way to the next frame";
  // No loop, no ping-pong: the next frame of the last frame is itself.
  EXPECT_EQ(dr.uv[0], 12u);
  // Frame 3 starts at table entry 3 * 4 = 12, for the second quad as for the first.
  EXPECT_EQ(dr.uv[6], 12u);
  // The second quad takes the second colour, which carries the next frame's share of the blend.
  EXPECT_EQ(dr.col[6], 1u);
}

TEST_F(Render, QuadsAndStripsDrawWithTheParticleVisualsGlowByte) {
  for (int8_t mode : {PAG_Render_Quads, PAG_Render_Strips}) {
    tools::ParticleRecordDesc d = Plain(8);
    d.renderMode = mode;
    ParticleObject o;
    o.Make(d);
    Place(o, 3);
    // Set on the particles' own visual, not on the scratch one that is drawn, so the renderer has
    // to carry it across.
    o.visual.uc_Glow = GRO_Cuc_Glow_NoDeferB;
    g_draws.clear();
    if (mode == PAG_Render_Quads)
      PAG_Render2DParticles(&o.object);
    else
      PAG_RenderStripParticles(&o.object);
    ASSERT_EQ(g_draws.size(), 1u) << int(mode);
    EXPECT_EQ(g_draws[0].glow, GRO_Cuc_Glow_NoDeferB) << int(mode);
    // The scratch visual is shared, so a glow byte left on it would reach whatever is drawn
    // through it next.
    EXPECT_EQ(static_cast<GRO_tdst_Visu_*>(GFX_gpst_GO->pst_Base->pst_Visu)->uc_Glow, 0) << int(mode);
  }
}

// ---- Strips ----

TEST_F(Render, StripsJoinTheirPointsNewestFirst) {
  tools::ParticleRecordDesc d = Plain(8);
  d.renderMode = PAG_Render_Strips;
  d.stripA = 2;  // the strip's direction is Z: its sides run along x x view
  ParticleObject o;
  o.Make(d);
  Place(o, 3);
  PAG_RenderStripParticles(&o.object);
  ASSERT_EQ(g_draws.size(), 1u);
  const Draw& dr = g_draws[0];
  EXPECT_EQ(dr.positions.size(), 6u);
  EXPECT_EQ(dr.colours.size(), 3u);
  ASSERT_EQ(dr.pos.size(), 12u);
  // Point k owns vertices 2k and 2k + 1, and the segment from k to k + 1 is the triangles 2k,
  // 2k+1, 2k+2 and 2k+1, 2k+3, 2k+2. Three points therefore give two segments and twelve entries.
  EXPECT_EQ(dr.pos, (std::vector<uint32_t>{0, 1, 2, 1, 3, 2, 2, 3, 4, 3, 5, 4}));
  // There is one colour per point, so each colour index is the position index halved.
  EXPECT_EQ(dr.col, (std::vector<uint32_t>{0, 0, 1, 0, 1, 1, 1, 1, 2, 1, 2, 2}));
  // Point 0 is the newest particle (x = 2); its two vertices sit either side of it.
  EXPECT_FLOAT_EQ((dr.positions[0].x + dr.positions[1].x) / 2, 2.0f);
  EXPECT_NE(dr.positions[0].y, dr.positions[1].y);
}

TEST_F(Render, AnEmbryoSegmentJoinsTheNewestPointToTheEmitter) {
  tools::ParticleRecordDesc d = Plain(8);
  d.renderMode = PAG_Render_Strips;
  d.stripB = 1;
  ParticleObject o;
  o.matrix.T = {4, 0, 0};
  o.Make(d);
  Place(o, 3);
  // Index 2 is the newest of the three particles, at x = 2. Its stored distance is the base from
  // which the embryo's V goes on.
  o.Slot().puw_StripDistance[2] = 5;
  PAG_RenderStripParticles(&o.object);
  ASSERT_EQ(g_draws.size(), 1u);
  const Draw& dr = g_draws[0];
  // Three particles and the emitter make four pairs of vertices, and so three segments of six
  // indices.
  EXPECT_EQ(dr.positions.size(), 8u);
  ASSERT_EQ(dr.pos.size(), 18u);
  // The alpha byte is 0 at the emitter's end, which is what makes the segment fade out towards it.
  EXPECT_EQ(dr.colours[0], 0x00000001u);
  EXPECT_EQ(std::vector<uint32_t>(dr.pos.begin(), dr.pos.begin() + 6), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
  EXPECT_FLOAT_EQ((dr.positions[0].x + dr.positions[1].x) / 2, 4.0f) << "pair 0 at the emitter";
  // V = the newest particle's distance + |emitter - newest| / |newest - older| = 5 + 2 / 1.
  EXPECT_FLOAT_EQ(dr.uvs[0].fV, 7.0f);
  // A strip break on the newest particle hides the embryo.
  o.Slot().pst_P[2].ul_Flags |= PAG_P_StripBreak;
  g_draws.clear();
  PAG_RenderStripParticles(&o.object);
  ASSERT_EQ(g_draws.size(), 1u);
  // A hidden segment keeps its six entries, all pointing at vertex 0. Such triangles have no area,
  // so nothing shows, and the other segments keep their places in the buffer.
  EXPECT_EQ(std::vector<uint32_t>(g_draws[0].pos.begin(), g_draws[0].pos.begin() + 6), std::vector<uint32_t>(6, 0));
}

TEST_F(Render, TheSegmentBetweenTwoJointsIsHidden) {
  tools::ParticleRecordDesc d = Plain(8);
  d.renderMode = PAG_Render_Strips;
  ParticleObject o;
  o.Make(d);
  Place(o, 4);
  // Walk order 3, 2, 1, 0: the joints 2 and 1 hide segment 2; segments 1 and 3 stay.
  o.Slot().pst_P[2].ul_Flags |= PAG_P_StripJoint;
  // A segment is hidden only when both of its ends are joints. Segment 1 runs from 3 to 2 and
  // segment 3 from 1 to 0, so each of them has just one.
  o.Slot().pst_P[1].ul_Flags |= PAG_P_StripJoint;
  PAG_RenderStripParticles(&o.object);
  ASSERT_EQ(g_draws.size(), 1u);
  const Draw& dr = g_draws[0];
  ASSERT_EQ(dr.pos.size(), 18u);
  EXPECT_EQ(std::vector<uint32_t>(dr.pos.begin() + 6, dr.pos.begin() + 12), std::vector<uint32_t>(6, 0));
  EXPECT_EQ(dr.pos[0], 0u);
  EXPECT_EQ(dr.pos[2], 2u);
  // Entry 14 is the third index of the third segment, 2 * 2 + 2 = 6, so the hidden segment before
  // it has not shifted the numbering.
  EXPECT_EQ(dr.pos[14], 6u);
}

// ---- 3D particles ----

TEST_F(Render, EachParticleDrawsTheObjectAtItsPlaceAndTheMatrixComesBack) {
  fx_test::ShellObject drawn{};
  drawn.object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
  drawn.object.pst_Base = &drawn.base;
  drawn.object.pst_GlobalMatrix = &drawn.matrix;
  MATH_SetIdentityMatrix(&drawn.matrix);
  // A place where no particle is, so a draw that kept the object's own position, or a matrix that
  // was not restored, would show.
  drawn.matrix.T = {9, 9, 9};
  GRO_tdst_Visu_ visual{};
  GRO_tdst_Struct_ geometry{};
  // Sends the object's draw to the table entry that the fixture has replaced with Capture.
  geometry.i_Type = GRO_Geometric;
  visual.pst_Object = &geometry;
  drawn.base.pst_Visu = &visual;
  tools::ParticleRecordDesc d = Plain();
  d.renderMode = PAG_Render_Objects;
  d.width[0] = d.width[1] = 2;
  d.height[0] = d.height[1] = 2;
  d.scale3D[0] = d.scale3D[1] = 2;
  ParticleObject o;
  o.Make(d);
  o.s->pst_Object3D = &drawn.object;
  Place(o, 2);
  o.Slot().pst_P[1].ul_Rotation = 0x80000000u | (128u << 22);  // -pi/2 about X
  PAG_Render3DParticles(&o.object);
  ASSERT_EQ(g_objectDraws.size(), 2u);
  EXPECT_FLOAT_EQ(g_objectDraws[0].T.x, 0.0f);
  EXPECT_FLOAT_EQ(g_objectDraws[1].T.x, 1.0f);
  EXPECT_FLOAT_EQ(g_objectDraws[0].Sx, 2.0f);
  EXPECT_FLOAT_EQ(g_objectDraws[0].I.x, 1.0f) << "no rotation: the object's own";
  // Turning the y axis (0, 1, 0) by -pi/2 about X gives (0, 0, -1), so z tells the direction of
  // the turn as well as its size.
  EXPECT_NEAR(g_objectDraws[1].J.z, -1.0f, 1e-5f) << "a quarter turn back about X";
  EXPECT_EQ(drawn.matrix.T.x, 9.0f);
  // The tint belongs to the device and would outlast this renderer if the last particle's value
  // were left in it.
  EXPECT_EQ(device_.ul_ParticleTint, 0u);
}

// ---- The render entry ----

TEST_F(Render, TheEntryAdvancesOncePerDisplayedFrameAndOnlyWhileTheEngineRuns) {
  tools::ParticleRecordDesc d = Plain();
  // 6 units a second is 6 / 60 = 0.1 per advance, and the particle moves towards lower y.
  d.speed[0] = d.speed[1] = 6;
  ParticleObject o;
  o.Make(d);
  device_.ul_FrameCount = 1;
  PAG_Render(&o.object);
  ASSERT_EQ(o.Slot().uw_Alive, 1);
  EXPECT_EQ(g_draws.size(), 1u);
  const float y = o.Slot().pst_P[0].st_Pos.y;
  PAG_Render(&o.object);  // the same frame: drawn again, not advanced
  EXPECT_EQ(g_draws.size(), 2u);
  EXPECT_EQ(o.Slot().pst_P[0].st_Pos.y, y);
  EXPECT_EQ(o.Slot().uw_Alive, 1);
  device_.ul_FrameCount = 2;
  PAG_Render(&o.object);
  EXPECT_FLOAT_EQ(o.Slot().pst_P[0].st_Pos.y, y - 0.1f);
  // The frame number still changes below, so the stopped engine is the only thing holding the
  // particle back.
  g_running = 0;
  device_.ul_FrameCount = 3;
  PAG_Render(&o.object);
  EXPECT_FLOAT_EQ(o.Slot().pst_P[0].st_Pos.y, y - 0.1f);
  // Out of view: advanced, not drawn.
  g_running = 1;
  o.object.uc_InView = 0;
  device_.ul_FrameCount = 4;
  const size_t draws = g_draws.size();
  PAG_Render(&o.object);
  EXPECT_EQ(g_draws.size(), draws);
  // Two advances since y was read, in frames 2 and 4. The time of frame 3, when the engine was
  // stopped, is not made up later.
  EXPECT_FLOAT_EQ(o.Slot().pst_P[0].st_Pos.y, y - 0.2f);
}

// The advance is the frame's particle stage, on a clock that every read moves on by a millisecond: one
// stretch for the frame's first draw, nothing for a second draw of the same frame.
int64_t g_clockNs = 0;
int64_t StepClock() { return g_clockNs += 1000000; }

TEST_F(Render, TheAdvanceIsChargedToTheFramesParticleStage) {
  ParticleObject o;
  o.Make(Plain());
  // Installed before the frame begins, so that every reading of the frame comes from the stepping
  // clock.
  BAS_FrameStages_SetClockForTesting(&StepClock);
  BAS_FrameStages_ResetForTesting();
  BAS_FrameStages_Begin();
  {
    // The inner braces end this scope before the frame is closed, so the render stage's last
    // stretch is counted.
    const BAS_FrameStageScope render(BAS_FrameStage_Render);
    device_.ul_FrameCount = 1;
    PAG_Render(&o.object);
    PAG_Render(&o.object);
  }
  BAS_FrameStages_End();
  double means[BAS_FrameStage_Count];
  ASSERT_TRUE(BAS_b_FrameStageMeans(1, means));
  // Four clock readings, 1 ms apart: render starts, the advance starts, the advance ends, render
  // ends. The middle gap is the particles' 1 ms and the outer two are render's. If the second draw
  // opened the stage too, the means would be 2 and 3.
  EXPECT_EQ(means[BAS_FrameStage_Particles], 1.0);
  EXPECT_EQ(means[BAS_FrameStage_Render], 2.0);  // before and after the advance
  EXPECT_EQ(o.Slot().uw_Alive, 1);
  // The clock is shared state, and later tests must not go on reading the stepping one.
  BAS_FrameStages_SetClockForTesting(nullptr);
  BAS_FrameStages_ResetForTesting();
}

TEST_F(Render, AStartDelayHoldsTheSetUntilItHasBeenShownThatLong) {
  tools::ParticleRecordDesc d = Plain();
  // 0.05 seconds is three steps of 1/60, so frames 1 and 2 show nothing and the first particle
  // comes in frame 3.
  d.startDelay[0] = d.startDelay[1] = 0.05f;
  ParticleObject o;
  o.Make(d);
  for (uint32_t f = 1; f <= 3; ++f) {
    device_.ul_FrameCount = f;
    PAG_Render(&o.object);
    // The slot may have no particle array while the delay runs, so the pointer is checked before
    // the count is read.
    EXPECT_EQ(o.Slot().pst_P == nullptr ? 0 : o.Slot().uw_Alive, f < 3 ? 0 : 1) << f;
  }
}

TEST_F(Render, ATransparentSetWaitsForTheFlush) {
  DrawListManager* m = DrawListManager::CreateInstance();
  ParticleObject o;
  o.Make(Plain());
  o.b->ul_Flags |= PAG_Flag_Transparent;
  device_.ul_FrameCount = 1;
  PAG_Render(&o.object);
  EXPECT_EQ(m->m_Transparent.ul_Size, 1u);
  EXPECT_EQ(o.Slot().pst_P, nullptr) << "queued before any update";
  EXPECT_TRUE(g_draws.empty());
  device_.ul_ObjectDrawFlags = 0x4;  // the flush's call
  PAG_Render(&o.object);
  EXPECT_EQ(o.Slot().uw_Alive, 1);
  EXPECT_EQ(g_draws.size(), 1u);
  // The flush is imitated only by its draw flag, so the test has to empty the queue itself.
  m->m_Transparent.ul_Size = 0;
}

TEST_F(Render, EmptySpentSlotsAreRetiredButNeverTheFirst) {
  ParticleObject o;
  o.Make(Plain());
  // The first slot is as spent and empty as the added one, so its survival comes from being first
  // and not from having work left.
  o.Slot().l_Budget = 0;
  const int32_t id = PAG_i_AddGenerator(o.s, &o.object, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
  PAG_tdst_Generator_* added = nullptr;
  // The call returns an id and not an index, so the new slot is found by searching for it.
  for (int32_t i = 0; i < o.b->l_NbSlots; ++i)
    if (o.b->pst_Generators[i].l_Id == id) added = &o.b->pst_Generators[i];
  ASSERT_NE(added, nullptr);
  added->l_Budget = 0;
  o.b->f_Frequency = 0;
  device_.ul_FrameCount = 1;
  PAG_Render(&o.object);
  EXPECT_EQ(o.Slot(0).l_Id, 1);
  EXPECT_EQ(o.b->l_NbInUse, 1);
}

TEST_F(Render, LightsAverageByDistanceAndCapPerChannel) {
  // The light falls off in a straight line from near 1 to far 3. At distance 2 each light counts
  // (3 - 2) / (3 - 1) = 0.5, and two halves of 200 add up to 200, or 0xC8. At 0 both count in
  // full, and 400 is capped at 0xFF. At 5 nothing arrives, but the alpha byte is still full.
  struct Case {
    float distance;
    uint32_t colour;
    uint32_t expect;
  } cases[] = {{2, 200, 0xFF0000C8u}, {0, 200, 0xFF0000FFu}, {5, 200, 0xFF000000u}};
  for (const Case& c : cases) {
    ParticleObject lights[2];
    LIGHT_tdst_Light_ records[2] = {};
    OBJ_tdst_GameObject_* list[2];
    for (int k = 0; k < 2; ++k) {
      records[k].st_Id.i_Type = GRO_Light;
      records[k].ul_Color = c.colour;
      records[k].f_Near = 1;
      records[k].f_Far = 3;
      lights[k].visual.pst_Object = &records[k].st_Id;
      lights[k].matrix.T = {c.distance, 0, 0};
      list[k] = &lights[k].object;
    }
    LIGHT_tdst_List_ l{2, 2, list};
    ParticleObject at;
    uint32_t colour = 0;
    PAG_LIGHT_ComputeAverageColor(&l, &at.object, &colour);
    EXPECT_EQ(colour, c.expect) << c.distance;
  }
}

}  // namespace
