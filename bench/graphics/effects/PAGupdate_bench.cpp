// One displayed frame of a full particle pool: every particle moved one 1/60 s step under gravity and
// friction, those whose life ended replaced by emission, against a plain structure-of-arrays loop doing
// the same integration and the same respawns. Twenty slots of 500 particles fill the pool's 10,240
// places (a slot holds at most 500, in blocks of 16). Then the same pool drawn as screen-facing quads
// through the GX device, the frame waited for until the rasteriser's workers have drawn it (goal: under
// 2 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/MATH.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/LOAread.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/display/SOFT.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GFXshell_testing.h"
#include "graphics/gx/GXInterface.h"
#include "graphics/kit/GEOobject.h"
#include "graphics/kit/MATstruct.h"
#include "platform/gx/gx.h"
#include "platform/os/os.h"
#include "platform/vi/vi_testing.h"
#include "graphics/effects/PAGstruct.h"
#include "tools/particlewriter.h"

namespace {

constexpr int kSlots = 20;
constexpr int kPerSlot = 500;
constexpr float kLife = 2.0f;

struct Scene {
  OBJ_tdst_GameObject_ object{};
  OBJ_tdst_BasicParts_ base{};
  GRO_tdst_Visu_ visual{};
  MATH_tdst_Matrix_ matrix{};
  PAG_tdst_Struct_* s = nullptr;
  PAG_tdst_Buffers_* b = nullptr;

  Scene() {
    MATH_InitModule();
    PAG_Init();
    std::memset(PAG_g_SectionMaps, 0, sizeof PAG_g_SectionMaps);
    std::srand(1);
    MATH_SetIdentityMatrix(&matrix);
    object.ul_IdentityFlags = OBJ_IdFlag_Visual | OBJ_IdFlag_Base;
    object.pst_Base = &base;
    object.pst_GlobalMatrix = &matrix;
    object.uc_InView = 255;
    base.pst_Visu = &visual;
    tools::ParticleRecordDesc d;
    d.capacity = kPerSlot;
    d.flags = PAG_Flag_Friction;
    d.shape = 4;
    d.shapeSize[0] = 1;
    d.speedMode = 2;
    d.speed[0] = 1, d.speed[1] = 3;
    d.spread[0] = d.spread[1] = 0.5f;
    d.frequency[0] = d.frequency[1] = kPerSlot / kLife;
    d.life[0] = d.life[1] = kLife;
    d.width[0] = d.width[1] = 0.1f;
    d.acceleration[2] = -9.8f;
    const std::string body = tools::WriteParticleRecord(d);
    char* cursor = const_cast<char*>(body.data());
    s = static_cast<PAG_tdst_Struct_*>(PAG_p_CreateFromBuffer(nullptr, &cursor, body.data() + body.size(), nullptr, d.headerVersion));
    s->f_Friction = 0.99f;
    visual.pst_Object = &s->st_Id;
    b = static_cast<PAG_tdst_Buffers_*>(PAG_AllocateBufferStruct(&visual));
    for (int i = 1; i < kSlots; ++i) PAG_i_AddGenerator(s, &object, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    b->f_CurrentFrequency = b->f_Frequency;
    // Fill the slots, then run to a steady state of births and deaths.
    PAG_Generate(&object, s, b, 0.0f, kPerSlot, false, nullptr, 0);
    for (int f = 0; f < 150; ++f) Frame();
  }
  ~Scene() {
    PAG_FreeBuffers(b);
    _MEM_Free(b);
    s->st_Id.l_NbRef = 0;
    PAG_Free(s);
  }
  void Frame() {
    PAG_Update(&object, s, b, 1.0f / 60, false);
    PAG_Generate(&object, s, b, 1.0f / 60, 0, false, nullptr, 0);
  }
  int Alive() const {
    int n = 0;
    for (int i = 0; i < b->l_NbSlots; ++i) n += b->pst_Generators[i].uw_Alive;
    return n;
  }
};

void BM_ParticleFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    scene.Frame();
    benchmark::ClobberMemory();
  }
  state.counters["particles"] = scene.Alive();
}
BENCHMARK(BM_ParticleFrame)->Unit(benchmark::kMicrosecond);

// The same work as plain arrays: one step of the same integration, a life count-down and a respawn
// drawn from rand() for each particle whose life ended.
void BM_PlainArraysFrame(benchmark::State& state) {
  const int n = kSlots * kPerSlot;
  std::vector<float> x(n), y(n), z(n), vx(n), vy(n), vz(n), life(n);
  std::srand(1);
  const auto respawn = [&](int i) {
    const float r = static_cast<float>(std::rand()) / 32767.0f;
    x[i] = y[i] = z[i] = 0;
    vx[i] = r, vy[i] = -2, vz[i] = 1 - r;
    life[i] = kLife;
  };
  for (int i = 0; i < n; ++i) {
    respawn(i);
    life[i] = kLife * static_cast<float>(i) / static_cast<float>(n);
  }
  const float az = -9.8f / 60.0f, step = 1.0f / 60.0f;
  for (auto _ : state) {
    for (int i = 0; i < n; ++i) {
      life[i] -= step;
      if (life[i] < step) respawn(i);
      x[i] += vx[i] * step;
      y[i] += vy[i] * step;
      z[i] += vz[i] * step;
      vz[i] += az;
      vx[i] *= 0.99f, vy[i] *= 0.99f, vz[i] *= 0.99f;
    }
    benchmark::ClobberMemory();
  }
  state.counters["particles"] = n;
}
BENCHMARK(BM_PlainArraysFrame)->Unit(benchmark::kMicrosecond);

// The GX device with its display frame memory in an arena of its own, emptied at each frame's start
// (the benchmark has no second memory bank to take it from).
class ArenaGX : public GXInterface {
 public:
  std::vector<uint8_t> arena = std::vector<uint8_t>(8u << 20);
  size_t used = 0;
  void* GetFrameMemory(uint32_t size, uint32_t alignment) override {
    const auto base = reinterpret_cast<uintptr_t>(arena.data());
    const uintptr_t at = (base + used + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    if (at + size > base + arena.size()) return nullptr;
    used = at + size - base;
    return reinterpret_cast<void*>(at);
  }
};

void BM_ParticleQuadsDrawnGX(benchmark::State& state) {
  // The pool run until it is full, as in the update's benchmark.
  Scene scene;
  while (scene.Alive() < kSlots * kPerSlot * 99 / 100) scene.Frame();
  OSInit();
  VIHostUseManualRetrace(true);
  GRO_Struct_InitInterfaces();
  GEO_Init();
  MAT_Init();
  GXI_ComputeXFBSize();
  GFX_SetShellHooks(&gfx_testing::kShell);
  {
    ArenaGX d;
    CTimeManager time;
    CTimeManager::sm_pInstance = &time;
    d.st_Camera.ul_Flags = CAM_Cul_Flags_Perspective;
    d.st_Camera.f_FieldOfVision = 1.5707964f;
    d.st_Camera.f_NearPlane = 1.0f, d.st_Camera.f_FarPlane = 1000.0f, d.st_Camera.f_YoverX = 1.0f;
    d.st_Camera.f_ViewportWidth = d.st_Camera.f_ViewportHeight = d.st_Camera.f_ViewportRatio = 1.0f;
    d.st_ScreenFormat = {4, 1.0f, 0.75f, 2};
    d.l_Width = 640, d.l_Height = 448;
    MATH_SetIdentityMatrix(&d.st_Camera.st_Matrix);
    SOFT_l_MatrixStack_Init(&d.st_MatrixStack);
    d.ul_DrawMask = d.ul_DefaultDrawMask;
    // The pool around the emitter, seen from 12 units back: world to camera moves it 12 ahead.
    MATH_tdst_Matrix_ view;
    MATH_SetIdentityMatrix(&view);
    view.T = {0.0f, 0.0f, 12.0f};
    view.lType |= MATH_Ci_Translation;
    GFX_NeedGeomEx(4, 4, 1, 2, 1);
    for (auto _ : state) {
      d.used = 0;
      d.BeforeDisplay();
      SOFT_MatrixStack_Reset(&d.st_MatrixStack, &view);
      d.st_Camera.pst_ObjectToCameraMatrix = d.st_MatrixStack.pst_CurrentMatrix;
      PAG_Render2DParticles(&scene.object);
      GXDrawDone();
    }
    state.counters["particles"] = scene.Alive();
    state.counters["arena_bytes"] = static_cast<double>(d.used);
    GFX_End();
    CTimeManager::sm_pInstance = nullptr;
    GDInterface::pst_Instance = nullptr;
  }
  GFX_SetShellHooks(nullptr);
}
BENCHMARK(BM_ParticleQuadsDrawnGX)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
