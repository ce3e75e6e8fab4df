/*
 * Checks the vertex-wave modifier by running it on tiny meshes and reading back the positions it
 * writes. A wave is built from payload bytes, loaded and reinitialised, then applied to a mesh;
 * the displaced vertices land in the scratch vertex buffer of the current display, where the tests
 * read them. The fixture swaps its own clock and display into the engine's globals and puts the
 * old ones back afterwards, so time, camera and object position are set by hand. Waves made
 * through the fixture belong to the test, which destroys them itself. The last two tests look at
 * loaded and copied parameters instead of drawn vertices.
 */
#include "engine/modifiers/MDFmodifier_WaveYourBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/LOAread.h"
#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/Timer.h"
#include "engine/modifiers/MDFstruct.h"
#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/GEOindexbuffer.h"
#include "graphics/kit/GEOobject.h"
#include "tests/engine/modifiers/test_clock.h"
#include "tools/mdfwriter.h"

namespace {

// The sine is 1 and the cosine 0 here, so a vertex at this coordinate shows the full amplitude and
// expected positions can be written as whole steps.
constexpr float kHalfPi = 1.57079633f;

// A mesh of the given positions (and vertex colours) in its vertex buffer.
struct Mesh {
  // Colours are matched to positions by index; an empty list creates a buffer without a colour
  // channel.
  explicit Mesh(const std::vector<MATH_tdst_Vector_>& points, const std::vector<uint32_t>& colours = {}) {
    g.st_Id.i_Type = GRO_Geometric;
    g.st_VertexBuffer.CreateWithoutConstColor(GEO_VertexBuffer::Usage_Default,
                                              static_cast<uint32_t>(points.size()), 0,
                                              static_cast<uint32_t>(colours.size()), 0, 0);
    for (uint32_t i = 0; i < points.size(); ++i) g.st_VertexBuffer.SetPosition(i, points[i]);
    for (uint32_t i = 0; i < colours.size(); ++i) g.st_VertexBuffer.SetColor(i, colours[i]);
  }
  // Value-initialised, so the mesh has no elements until a test attaches some.
  GEO_tdst_Object_ g{};
};

class Wave : public ::testing::Test {
 protected:
  void SetUp() override {
    // Frames last 0.1 s; the speed test relies on this when it turns units per second into a step.
    savedClock_ = modifier_test::StartClock(clock_, 0.1f);
    clock_.m_GameTimeUs = clock_.m_PausedUs = 0;
    savedDisplay_ = GDInterface::GetCurrent();
    display_.pst_ScratchVertexBuffer = &scratch_;
    GDInterface::SetCurrent(&display_);
    MATH_SetIdentityMatrix(&matrix_);
    // The object borrows the fixture's matrix, so changing matrix_.T moves the object.
    object_.pst_GlobalMatrix = &matrix_;
    Camera(0, 0, 0);
  }
  void TearDown() override {
    // scratch_ is declared after display_ and is therefore destroyed first; clearing the pointer
    // keeps display_ from outliving the buffer it points to.
    display_.pst_ScratchVertexBuffer = nullptr;
    GDInterface::SetCurrent(savedDisplay_);
    CTimeManager::sm_pInstance = savedClock_;
  }
  void Camera(float x, float y, float z) { display_.st_Camera.st_Matrix.T = {x, y, z}; }
  // A wave read from its payload, reinitialised as the object's start does.
  MDF_WaveYourBody* Make(const tools::MdfWaveDesc& d) {
    const std::string bytes = tools::MdfWavePayload(d);
    payload_.assign(bytes.begin(), bytes.end());
    auto* w =
        static_cast<MDF_WaveYourBody*>(MDF_pst_Modifier_Create(&object_, MDF_Cul_Type_WaveYourBody, nullptr));
    EXPECT_NE(w, nullptr);
    // Load returns the number of bytes it consumed, so equality with the size proves that reader
    // and writer agree on the layout.
    EXPECT_EQ(w->Load(payload_.data(), payload_.data() + payload_.size()), payload_.size());
    w->Reinit();
    return w;
  }
  // Reads what the last writing Apply left behind. The buffer is not cleared between waves, so the
  // result means something only if the wave under test has written.
  MATH_tdst_Vector_ Drawn(uint32_t i) {
    MATH_tdst_Vector_ p{};
    scratch_.GetPositionCmpr(i, &p);
    return p;
  }

  CTimeManager clock_;
  CTimeManager* savedClock_ = nullptr;
  GDInterface display_;
  GDInterface* savedDisplay_ = nullptr;
  GEO_VertexBuffer scratch_;
  OBJ_tdst_GameObject_ object_{};
  MATH_tdst_Matrix_ matrix_{};
  std::vector<char> payload_;
};

// Z moves by sin(y) + sin(x): a vertex at (0, pi/2, 0) rises by the amplitude in use.
tools::MdfWaveDesc ZWave(float amplitude) {
  tools::MdfWaveDesc d;
  // From this version on the payload's own distance flag counts; older ones load with fading
  // switched on.
  d.version = 32;
  d.flags = MDF_Cul_Wave_Z | MDF_Cul_Wave_TwoSines | MDF_Cul_Wave_Distance;
  // The first two numbers are the value and its maximum; with both equal, the amplitude in use is
  // the given one.
  d.amplitude = {amplitude, amplitude, 1, 1};
  // A zero speed holds the phase at 0, so the expected rises need no time term.
  d.speed = {0, 0, 1, 1};
  return d;
}

TEST_F(Wave, TheWaveFadesBetweenThirtyAndFiftyFiveUnitsFromTheCamera) {
  struct Case {
    float distance, rise;
  } cases[] = {{10, 2}, {30, 2}, {std::sqrt(1962.5f), 1}, {55, 0}, {80, 0}};
  for (const Case& c : cases) {
    Mesh mesh({{0, kHalfPi, 0}});
    MDF_WaveYourBody* w = Make(ZWave(2));
    Camera(c.distance, 0, 0);
    // Cleared for each case, because the check below tells from this value whether this Apply used
    // the scratch buffer.
    display_.ul_ScratchVertexBufferInUse = 0;
    w->Apply(&mesh.g);
    EXPECT_EQ(display_.ul_ScratchVertexBufferInUse, c.rise > 0 ? 1u : 0u) << c.distance;
    // A fully faded wave writes nothing, and the buffer would still hold an earlier case's
    // vertices.
    if (c.rise > 0) {
      EXPECT_NEAR(Drawn(0).z, c.rise, 1e-4f) << c.distance;
    }
    MDF_Modifier_Destroy(w);
  }
}

// With TwoSines the chosen axis moves by the sines of the two other coordinates: Z gets 1 + 1 = 2,
// X gets 1 + 0 = 1. Without it the chosen coordinate drives the two other axes, one by its sine
// and one by its cosine.
TEST_F(Wave, EachAxisMovesByItsOwnFormula) {
  // f = 1, phase 0, amplitude 1; the vertex (pi/2, pi/2, 0): sin = 1, cos = 0 at pi/2, sin 0 at 0.
  struct Case {
    uint32_t flags;
    MATH_tdst_Vector_ moved;
  } cases[] = {
      {MDF_Cul_Wave_X | MDF_Cul_Wave_TwoSines, {kHalfPi + 1, kHalfPi, 0}},
      {MDF_Cul_Wave_X, {kHalfPi, kHalfPi + 1, 0}},
      {MDF_Cul_Wave_Y | MDF_Cul_Wave_TwoSines, {kHalfPi, kHalfPi + 1, 0}},
      {MDF_Cul_Wave_Y, {kHalfPi + 1, kHalfPi, 0}},
      {MDF_Cul_Wave_Z | MDF_Cul_Wave_TwoSines, {kHalfPi, kHalfPi, 2}},
      {MDF_Cul_Wave_Z, {kHalfPi, kHalfPi + 1, 0}},                   // sin(0) on x, cos(0) on y
      {MDF_Cul_Wave_X | MDF_Cul_Wave_Z, {kHalfPi, kHalfPi + 1, 0}},  // X wins
  };
  for (const Case& c : cases) {
    Mesh mesh({{kHalfPi, kHalfPi, 0}});
    tools::MdfWaveDesc d = ZWave(1);
    d.flags = c.flags;
    MDF_WaveYourBody* w = Make(d);
    w->Apply(&mesh.g);
    const MATH_tdst_Vector_ p = Drawn(0);
    EXPECT_NEAR(p.x, c.moved.x, 1e-4f) << c.flags;
    EXPECT_NEAR(p.y, c.moved.y, 1e-4f) << c.flags;
    EXPECT_NEAR(p.z, c.moved.z, 1e-4f) << c.flags;
    MDF_Modifier_Destroy(w);
  }
}

// TwoSines only picks a formula; with no axis chosen there is nothing to apply it to. The position
// count of 0 shows that the scratch buffer was not even filled with a plain copy.
TEST_F(Wave, WithoutAxisOrRippleNothingIsWrittenAndTheMeshDrawsItself) {
  Mesh mesh({{0, kHalfPi, 0}});
  tools::MdfWaveDesc d = ZWave(1);
  d.flags = MDF_Cul_Wave_TwoSines;
  MDF_WaveYourBody* w = Make(d);
  w->Apply(&mesh.g);
  EXPECT_EQ(display_.ul_ScratchVertexBufferInUse, 0u);
  EXPECT_EQ(scratch_.GetNumPosition(), 0u);
  MDF_Modifier_Destroy(w);
}

// The alpha is the top byte of the colour. At 0x80 the weight and its inverse are both 0.5, so it
// is the rows with alpha 0 that tell them apart: 0 as it stands, 1 inverted.
TEST_F(Wave, VertexAlphaWeightsTheWave) {
  // Alpha 128 of 256: half; inverted: the other half. Alpha 0 does not move.
  struct Case {
    uint32_t flags, colour;
    float rise;
  } cases[] = {{MDF_Cul_Wave_ColorAlpha, 0x80FFFFFFu, 0.5f},
               {MDF_Cul_Wave_ColorAlpha | MDF_Cul_Wave_InvertAlpha, 0x80FFFFFFu, 0.5f},
               {MDF_Cul_Wave_ColorAlpha, 0x00FFFFFFu, 0.0f},
               {MDF_Cul_Wave_ColorAlpha | MDF_Cul_Wave_InvertAlpha, 0x00FFFFFFu, 1.0f}};
  for (const Case& c : cases) {
    Mesh mesh({{0, kHalfPi, 0}}, {c.colour});
    tools::MdfWaveDesc d = ZWave(1);
    d.flags |= c.flags;
    MDF_WaveYourBody* w = Make(d);
    w->Apply(&mesh.g);
    EXPECT_NEAR(Drawn(0).z, c.rise, 1e-4f) << c.flags << " " << c.colour;
    MDF_Modifier_Destroy(w);
  }
}

// The rise is scaled by 1 - speed / limit and held at 0: 5 against a limit of 10 leaves 0.5, while
// 25 would give -1.5 and so gives 0.
TEST_F(Wave, AnObjectFasterThanTheSpeedLimitDoesNotWave) {
  struct Case {
    float perSecond, rise;
  } cases[] = {{10, 0}, {25, 0}, {5, 0.5f}, {0, 1}};
  for (const Case& c : cases) {
    Mesh mesh({{0, kHalfPi, 0}});
    tools::MdfWaveDesc d = ZWave(1);
    d.speedLimit = 10;
    // With a smoothing of 1 the new speed takes full effect in a single frame.
    d.smoothing = 1;
    MDF_WaveYourBody* w = Make(d);
    w->Apply(&mesh.g);  // the first frame measures from the origin
    // The position carries over from case to case, but only the step between the two Apply calls
    // matters. It ends at x = 4, well inside the 30 units where distance fading begins.
    matrix_.T.x += c.perSecond * 0.1f;
    w->Apply(&mesh.g);
    EXPECT_NEAR(Drawn(0).z, c.rise, 1e-4f) << c.perSecond;
    MDF_Modifier_Destroy(w);
  }
}

// A filter of -1 selects the whole mesh, and 42 matches no element. That last case must still
// rewrite the scratch buffer with unmoved vertices, since the case before it left them all raised.
TEST_F(Wave, AnElementFilterMovesOnlyThatElementsVertices) {
  // Three elements of sub-materials 1, 7 and 9 whose triangles start at vertices 0, 2 and 4.
  struct Case {
    int32_t filter;
    const char* moved;  // by vertex
  } cases[] = {{7, "..MM.."}, {9, "....MM"}, {1, "MM...."}, {-1, "MMMMMM"}, {42, "......"}};
  for (const Case& c : cases) {
    Mesh mesh(std::vector<MATH_tdst_Vector_>(6, MATH_tdst_Vector_{0, kHalfPi, 0}));
    GEO_tdst_ElementIndexedTriangles_ elements[3]{};
    const int16_t ids[3] = {1, 7, 9};
    for (uint32_t e = 0; e < 3; ++e) {
      elements[e].l_MaterialId = ids[e];
      ASSERT_TRUE(
          elements[e].st_IndexBuffer.Create(GEO_IndexBuffer::Usage_Mem2, 3, 0, GEO_IB_Cul_Position, 0));
      // The indices are 2e, 2e + 1, 2e, for example 2, 3, 2 for the second element, so no vertex
      // is shared and a moved vertex names its element.
      for (uint32_t v = 0; v < 3; ++v) elements[e].st_IndexBuffer.SetPositionIndex(v, 2 * e + (v % 2));
    }
    mesh.g.l_NbElements = 3;
    mesh.g.dst_Element = elements;
    tools::MdfWaveDesc d = ZWave(1);
    d.elementFilter = c.filter;
    MDF_WaveYourBody* w = Make(d);
    w->Apply(&mesh.g);
    std::string moved;
    for (uint32_t i = 0; i < 6; ++i) moved += Drawn(i).z > 0.5f ? 'M' : '.';
    EXPECT_EQ(moved, c.moved) << c.filter;
    MDF_Modifier_Destroy(w);
    // The element array is a local declared after the mesh and is destroyed before it, so the mesh
    // must let go of the pointer first.
    mesh.g.dst_Element = nullptr;
  }
}

TEST_F(Wave, APausedWaveAndAStillClockLeaveThePhase) {
  Mesh mesh({{0, 0, 0}});
  tools::MdfWaveDesc d = ZWave(1);
  d.speed = {1, 1, 1, 1};
  MDF_WaveYourBody* w = Make(d);
  clock_.m_GameTimeUs = 100000;  // 0.1 s: phase 30 x 1 x 0.1 = 3
  w->Apply(&mesh.g);
  EXPECT_NEAR(w->st.f_Phase, 3.0f, 1e-5f);
  // Both coordinates are 0, so the two sines see the phase alone: 2 x sin(3), about 0.28.
  EXPECT_NEAR(Drawn(0).z, 2.0f * fOptSin(3.0f), 1e-5f);
  w->SetFlagsOn(MDF_C_Modifier_Paused);
  // Another 0.1 s would bring the phase to 6 if the pause did not hold it.
  clock_.m_GameTimeUs = 200000;
  w->Apply(&mesh.g);
  EXPECT_NEAR(w->st.f_Phase, 3.0f, 1e-5f);
  MDF_Modifier_Destroy(w);
}

TEST_F(Wave, TheRippleRingsOutwardsAndAZeroDurationOrWidthStaysFinite) {
  // Progress 0.5 of a radius-4 ripple: the ring stands at 2; a vertex on it stays, one far off moves by
  // amplitude x cos(k (r - d)).
  Mesh mesh({{2, 0, 0}, {0, 0, 0}});
  tools::MdfWaveDesc d = ZWave(1);
  d.flags = MDF_Cul_Wave_Ripple;
  // The third number is the duration, 2 s, so one second gives progress 0.5 and a ring at 0.5 x 4
  // = 2. The vertex at the origin then moves by 0.5 x cos(2), about -0.21.
  d.ripple = {0, 0.5f, 2.0f, 0, 0, 4.0f, 0.5f, 1.0f};
  MDF_WaveYourBody* w = Make(d);
  w->Apply(&mesh.g);  // restart: the clock starts now
  clock_.m_GameTimeUs = 1000000;
  w->Apply(&mesh.g);
  EXPECT_NEAR(w->st.f_RippleProgress, 0.5f, 1e-6f);
  EXPECT_NEAR(Drawn(0).z, 0.0f, 1e-6f);
  EXPECT_NEAR(Drawn(1).z, 0.5f * std::cos(2.0f), 1e-5f);
  EXPECT_EQ(display_.ul_ScratchVertexBufferInUse, 1u);
  MDF_Modifier_Destroy(w);

  // Duration and width are both 0 here. One second still passes after the restart, and the check
  // asks for finite positions, not for a particular shape.
  d.ripple = {0, 0.5f, 0.0f, 0, 0, 4.0f, 0.0f, 1.0f};
  w = Make(d);
  w->Apply(&mesh.g);
  clock_.m_GameTimeUs = 2000000;
  w->Apply(&mesh.g);
  EXPECT_TRUE(std::isfinite(Drawn(0).z));
  EXPECT_TRUE(std::isfinite(Drawn(1).z));
  MDF_Modifier_Destroy(w);
}

TEST_F(Wave, OlderPayloadsTakeTheDefaultsOfTheFieldsTheyLack) {
  struct Case {
    uint32_t version;
    uint32_t bytes;
    int32_t filter;
    float maximum, speedLimit, filePhase;
    bool distance;
  } cases[] = {
      {24, 28, -1, 1.5f, 0, 0, true},    // no maxima; the filter is dropped
      {26, 64, 3, 3, 0, 0, true},        // maxima
      {29, 104, 3, 3, 7, 0, true},       // speed limit, smoothing and the ripple
      {31, 112, 3, 3, 7, 0.25f, true},   // file phase and the unused word
      {32, 112, 3, 3, 7, 0.25f, false},  // the distance flag is the file's own
  };
  for (const Case& c : cases) {
    tools::MdfWaveDesc d;
    d.version = c.version;
    // The value 1.5 and the maximum 3 differ on purpose: a payload without maxima must take its
    // maximum from the value, which shows as 1.5.
    d.amplitude = {1.5f, 3, 0.5f, 2};
    d.elementFilter = 3;
    d.speedLimit = 7;
    d.filePhase = 0.25f;
    const std::string bytes = tools::MdfWavePayload(d);
    ASSERT_EQ(bytes.size(), c.bytes) << c.version;
    std::vector<char> p(bytes.begin(), bytes.end());
    // Loaded without Reinit, so the fields are checked just as Load left them.
    MDF_WaveYourBody w(&object_, nullptr);
    EXPECT_EQ(w.Load(p.data(), p.data() + p.size()), c.bytes) << c.version;
    EXPECT_EQ(w.st.l_ElementFilter, c.filter) << c.version;
    EXPECT_EQ(w.st.st_Amplitude.f_Max, c.maximum) << c.version;
    EXPECT_EQ(w.st.f_SpeedLimit, c.speedLimit) << c.version;
    EXPECT_EQ(w.st.f_FilePhase, c.filePhase) << c.version;
    EXPECT_EQ((w.st.ul_Flags & MDF_Cul_Wave_Distance) != 0, c.distance) << c.version;
    // Cut anywhere, the payload is refused.
    for (size_t cut = 0; cut < p.size(); cut += 4) {
      MDF_WaveYourBody s(&object_, nullptr);
      EXPECT_EQ(s.Load(p.data(), p.data() + cut), MDF_Cul_LoadFailed) << c.version << " " << cut;
    }
  }
}

TEST_F(Wave, ADuplicateCopiesTheParameters) {
  tools::MdfWaveDesc d = ZWave(3);
  d.flags |= MDF_Cul_Wave_Noise;
  MDF_WaveYourBody* w = Make(d);
  // Passing an existing modifier as the last argument makes a copy of it; Make passes null there
  // for a new one.
  MDF_Modifier* copy = MDF_pst_Modifier_Create(&object_, MDF_Cul_Type_WaveYourBody, w);
  ASSERT_NE(copy, nullptr);
  const auto* c = static_cast<MDF_WaveYourBody*>(copy);
  EXPECT_EQ(c->st.ul_Flags, w->st.ul_Flags);
  EXPECT_EQ(c->st.st_Amplitude.f_Value, 3.0f);
  // The random phase is copied and not drawn anew, so the duplicate starts from the same phase
  // offset as its source.
  EXPECT_EQ(c->st.f_RandomPhase, w->st.f_RandomPhase);
  MDF_Modifier_Destroy(copy);
  MDF_Modifier_Destroy(w);
}

}  // namespace
