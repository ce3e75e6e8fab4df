/*
 * Runs the platform-independent part of the display: module start and close, binding to the screen
 * and to a world, and the common start and end of a frame. Work that belongs to modules above the
 * display is reached through three hook tables, and a missing table or entry is skipped. A device
 * is attached first, which sets the size and camera format that BeforeDisplay uses. Each frame
 * then runs BeforeDisplay, the drawing and AfterDisplay, which share the one-shot bits in
 * ul_DisplayFlags.
 */
#include "graphics/display/GDInterface.h"
#include "platform/host/hook_table.h"

#include "engine/base/LOAref.h"
#include "engine/objects/WORstruct.h"
#include "graphics/display/GDInterface_testing.h"
#include "graphics/display/GRO.h"

namespace {

host::HookTable<GDI_tdst_ShellHooks_> s_ShellHooks("display shell");
host::HookTable<GDI_tdst_TextureHooks_> s_TextureHooks("display textures");

void ReinitProcedural(GDInterface* d) {
  if (s_TextureHooks.Get() != nullptr && s_TextureHooks.Get()->pfn_ReinitProcedural != nullptr) s_TextureHooks.Get()->pfn_ReinitProcedural(d);
}
gdi_testing::AttachObserver s_AttachObserver = nullptr;

// The display's height; the width is the frame buffer's.
constexpr int32_t kDisplayHeight = 448;
constexpr int32_t kDefaultDisplayWidth = 640;

}  // namespace

void gdi_testing::SetAttachObserver(AttachObserver observer) { s_AttachObserver = observer; }

void GDI_SetShellHooks(const GDI_tdst_ShellHooks_* hooks) { s_ShellHooks.Install(hooks); }
const GDI_tdst_ShellHooks_* GDI_pst_ShellHooks() { return s_ShellHooks.Get(); }
namespace {
host::HookTable<GDI_tdst_ModuleHooks_> s_ModuleHooks("display modules");
// The entry is named by a pointer to member, so one null test serves hooks of any signature.
template <typename F, typename... A>
void Run(F GDI_tdst_ModuleHooks_::*entry, A... args) {
  if (s_ModuleHooks.Get() != nullptr && s_ModuleHooks.Get()->*entry != nullptr) (s_ModuleHooks.Get()->*entry)(args...);
}
}  // namespace

void GDI_SetModuleHooks(const GDI_tdst_ModuleHooks_* hooks) { s_ModuleHooks.Install(hooks); }
const GDI_tdst_ModuleHooks_* GDI_pst_ModuleHooks() { return s_ModuleHooks.Get(); }
void GDI_SetTextureHooks(const GDI_tdst_TextureHooks_* hooks) { s_TextureHooks.Install(hooks); }
const GDI_tdst_TextureHooks_* GDI_pst_TextureHooks() { return s_TextureHooks.Get(); }

void GDI_RunScriptCallback(OBJ_tdst_GameObject_* object, int32_t number) {
  if (s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_ScriptCallback != nullptr)
    s_ShellHooks.Get()->pfn_ScriptCallback(object, number);
}

void GDI_RunDisplayCallback(OBJ_tdst_GameObject_* object) {
  GDI_RunScriptCallback(object, GDI_Cl_ScriptCallback_BeforeDraw);
}

GDInterface* GDInterface::pst_Instance = nullptr;
GDInterface* GDI_pst_GlobalDD = nullptr;
int32_t (*GDI_gpfnl_FrameBufferWidth)() = nullptr;

GDInterface::GDInterface() {
  st_ScreenFormat.ul_Flags = GDI_Cul_SFF_HeightDrives;
  st_ScreenFormat.f_PixelYoverX = 1.0f;
  st_ScreenFormat.f_ScreenYoverX = 1.0f;
  st_ScreenFormat.l_ScreenRatioConst = 2;
  CAM_Engine_Init(&st_Camera);
  SOFT_l_MatrixStack_Init(&st_MatrixStack);
  LIGHT_List_Init(&st_LightList, 100);
  // Points into this very object, so a bytewise copy of the device would write to the first one's
  // scratch words.
  pul_ComputeArea = aul_ComputeArea;
}

GDInterface::~GDInterface() {
  SOFT_MatrixStack_Destroy(&st_MatrixStack);
  LIGHT_List_Close(&st_LightList);
  pul_ComputeArea = nullptr;
  // Another device may have become current since, and that one must stay current.
  if (pst_Instance == this) pst_Instance = nullptr;
}

// The hooked modules are looked up during this call, so the module table has to be installed
// beforehand; otherwise they are passed over without a message.
void GDInterface::InitModule() {
  using H = GDI_tdst_ModuleHooks_;
  GRO_Struct_InitInterfaces();
  Run(&H::pfn_MaterialsInit);
  LIGHT_Init();
  Run(&H::pfn_GeometryInit);
  Run(&H::pfn_StaticLODInit);
  CAM_Init();
  WAY_Init();
  Run(&H::pfn_StringsInit);
  Run(&H::pfn_ParticlesInit);
  Run(&H::pfn_TextureMemoryInit, 20000000u);
  Run(&H::pfn_TextureListInit);
  Run(&H::pfn_ProceduralInit);
  Run(&H::pfn_SubGeometryInit);
  Run(&H::pfn_ProjectorInit);
  Run(&H::pfn_TextureProjectorInit);
  Run(&H::pfn_GrassInit);
}

void GDInterface::CloseModule() {
  using H = GDI_tdst_ModuleHooks_;
  Run(&H::pfn_StringsClose);
  Run(&H::pfn_ParticlesClose);
  Run(&H::pfn_EffectsEnd);
  Run(&H::pfn_TextureMemoryClose);
  Run(&H::pfn_TextureListFree);
  Run(&H::pfn_SpriteGenClose);
}

int32_t GDInterface::AttachDisplay(void* rectangle) {
  pst_Instance = this;
  l_Width = GDI_gpfnl_FrameBufferWidth != nullptr ? GDI_gpfnl_FrameBufferWidth() : kDefaultDisplayWidth;
  l_Height = kDisplayHeight;
  // The larger side maps to 255: at 640 x 448 the scale is 255 / 640, about 0.398.
  f_ScreenScale255 = 255.0f / static_cast<float>(l_Width > l_Height ? l_Width : l_Height);
  CAM_AssignCameraToDevice(&st_ScreenFormat, &st_Camera, l_Width, l_Height);
  const int32_t result = OnAttachDisplay(static_cast<tagRECT*>(rectangle));
  // Runs after OnAttachDisplay, so the platform has done its own attaching before the texture
  // tables are set up. Its result is dropped; the caller gets that of OnAttachDisplay.
  InitTexture(1537, 1024);
  return result;
}

void GDInterface::BeforeDisplay() {
  if ((ul_DisplayFlags & GDI_Cul_DF_NoDisplay) == 0) {
    // Shadow textures are rendered before the camera, projection and clear are set up for the
    // frame, so whatever state they leave in these is replaced below.
    if (s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_ApplyAllShadows != nullptr) s_ShellHooks.Get()->pfn_ApplyAllShadows();
    CAM_AssignCameraToDevice(&st_ScreenFormat, &st_Camera, l_Width, l_Height);
    SetProjectionMatrix(&st_Camera);
    // The inverse has to be computed before the next line, which makes it the base of the matrix
    // stack; in the other order the frame would draw with the previous view.
    CAM_Inverse(&st_Camera);
    SOFT_MatrixStack_Reset(&st_MatrixStack, &st_Camera.st_InverseMatrix);
    const uint32_t colour = pst_World != nullptr ? pst_World->ul_BackgroundColor : 0;
    // Keeps the colour already in the frame for one frame and clears only the depth. The bit is
    // removed here, so the next displayed frame clears both unless it is set again.
    if ((ul_DisplayFlags & GDI_Cul_DF_ClearMode2Once) != 0) {
      Clear(GDI_Cul_Clear_Depth, colour);
      ul_DisplayFlags &= ~GDI_Cul_DF_ClearMode2Once;
    } else {
      Clear(GDI_Cul_Clear_Colour | GDI_Cul_Clear_Depth, colour);
    }
    Request(GDI_Cul_Request_SetFog, reinterpret_cast<uintptr_t>(&st_Fog));
    ++ul_FrameCount;
  }
  LIGHT_List_Reset(&st_LightList);
}

float GFXF_f_depth = 0.0f;
uint32_t GFXF_ul_Color = 0;

void GDInterface::AfterDisplay() {
  if ((ul_DisplayFlags & GDI_Cul_DF_EffectTest) != 0 && pst_World != nullptr && s_ShellHooks.Get() != nullptr &&
      s_ShellHooks.Get()->pfn_EffectTest != nullptr)
    s_ShellHooks.Get()->pfn_EffectTest(pst_World);
  if (s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_HomeMenuLoop != nullptr) s_ShellHooks.Get()->pfn_HomeMenuLoop();
  // Either bit ends the frame without a flip, and the skip bit is consumed even when no-display
  // was the reason. ul_FrameCounter then stays behind ul_FrameCount if BeforeDisplay counted the
  // frame.
  if ((ul_DisplayFlags & (GDI_Cul_DF_SkipFlipOnce | GDI_Cul_DF_NoDisplay)) != 0) {
    ul_DisplayFlags &= ~GDI_Cul_DF_SkipFlipOnce;
    return;
  }
  // The media wait comes before the flip, so a frame is not shown or counted until it returns.
  LOA_MediaErrorWait();
  Flip();
  ++ul_FrameCounter;
}

// Only remembers the request; erasing pixels is left to the derived device.
void GDInterface::Clear(uint32_t mode, uint32_t colour) {
  ul_LastClearFlags = mode;
  ul_LastClearColor = colour;
}

int32_t GDInterface::AttachWorld(WOR_tdst_World_* world) {
  if (pst_World != nullptr) {
    // The procedural reset runs while pst_World still names the old world. Attaching the same
    // world again takes this path too.
    ReinitProcedural(this);
    pst_World = nullptr;
  }
  pst_World = world;
  if (world != nullptr) {
    // The upload is skipped when the list reports nothing new, and also when there is no hook to
    // ask.
    if (s_TextureHooks.Get() != nullptr && s_TextureHooks.Get()->pfnl_HasNewTextures != nullptr &&
        s_TextureHooks.Get()->pfnl_HasNewTextures() != 0)
      LoadWorldTextures(world);
    if (s_ShellHooks.Get() != nullptr && s_ShellHooks.Get()->pfn_WorldAttached != nullptr) s_ShellHooks.Get()->pfn_WorldAttached(world);
  }
  // Called last, after textures and effect lists have been handled, and for a null world as well.
  if (s_AttachObserver != nullptr) s_AttachObserver(this, world);
  return 1;
}

// Gives 1 even when no world was attached, so it can be called twice; the procedural reset then
// runs only the first time.
int32_t GDInterface::DetachWorld() {
  if (pst_World != nullptr) {
    ReinitProcedural(this);
    pst_World = nullptr;
  }
  return 1;
}

void GDInterface::LoadWorldTextures(WOR_tdst_World_* world) {
  if (s_TextureHooks.Get() != nullptr && s_TextureHooks.Get()->pfn_LoadWorldTextures != nullptr)
    s_TextureHooks.Get()->pfn_LoadWorldTextures(this, world);
}
