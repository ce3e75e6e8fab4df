// The platform's display device over GX and VI: the two external frame buffers, the frame's set-up,
// clears and the flip with its GPU watchdog, and the renderer's start-up helpers that the program entry
// and the start cycle call.
#pragma once

#include <cstdint>

#include "framework/memallocstack.h"
#include "graphics/display/GDInterface.h"
#include "graphics/gx/GXIhwstates.h"
#include "platform/gx/gx.h"

struct DVDFileInfo;

class GXInterface : public GDInterface {
 public:
  GXInterface();
  ~GXInterface() override;

  void BeforeDisplay() override;
  // Flags: 1 colour, 2 depth, 4 clear a sub-viewport by drawing.
  void Clear(uint32_t flags, uint32_t colour) override;
  // Copies the EFB into the current XFB, waits for the GPU (at most about 100 ms) and shows the buffer.
  void Flip() override;
  void SetMul2X(int32_t on) override;
  // Recovery from a GPU that never signals draw-done: both XFBs black, GX and the cache reset.
  void AbortFrame();

  // Transforms, lights and meshes with the frame state of the base.
  void SetViewMatrix(MATH_tdst_Matrix_* matrix) override;
  void SetProjectionMatrix(CAM_tdst_Camera_* camera) override;
  // Source 0 texture coordinates, 1 position, 2 normal.
  void SetTexGen(GDI_TexGenSource source, MATH_tdst_Matrix_* matrix) override;
  uint32_t Request(uint32_t kind, uintptr_t data) override;
  void SetTextureBlending(uint32_t texture, uint32_t flags, uint32_t extra, int32_t custom) override;
  void EnableLighting(int32_t on) override { i_LightingEnabled = on; }
  int32_t IsLightingEnable() override { return i_LightingEnabled; }
  void ResetLights() override;
  void SetLight(LIGHT_tdst_Light_* light, GDI_LightType type) override;
  void SetAmbientColor(uint32_t colour) override;
  uint32_t GetAmbientColor() override { return ul_AmbientColor; }
  void ModulateLightsAndAmbientWithColor(uint32_t colour) override;
  void RestoreLightColor() override {}
  void ChangeLightColorForCartoon(LIGHT_tdst_Light_* light) override;
  void DrawRectangle(float x, float y, float w, float h, uint32_t colour, uint32_t flags) override;
  void DrawLineStrips(MATH_tdst_Vector_* points, uint32_t count, uint32_t colour, uint32_t first, uint32_t number,
                      float width) override;
  // The bound vertex buffers (each stream from the topmost buffer that has it) and the index buffer's
  // stored draw command.
  // A stitched element (the override index buffer) is its buckets, each with the blend matrices that
  // BeforeStitching put in view space.
  void DrawTriangles() override;
  // An element of a geometry's per-point arrays (the effects' scratch geometry): its triangles index the
  // `count` points, the geometry's per-point colours and the texture coordinates `uvs` (the first or the
  // second set of the geometry being drawn). Triangles naming an entry outside those arrays are left out.
  void DrawIndexedTriangles(GEO_tdst_ElementIndexedTriangles_* element, MATH_tdst_Vector_* points,
                            GEO_tdst_UV_* uvs, uint32_t count) override;
  // The skinning matrices of the object's blend matrices, once per object.
  void BeforeStitching(OBJ_tdst_GameObject_* object) override;
  // An interface rectangle, batched with the ones before it of the same material.
  void DrawRectangle(const GDI_tdst_RectExInfo_& rectangle) override;
  // A texture and a palette of the texture list, converted into the device's tables.
  void LoadTexture(TEX_tdst_Data_* record, TEX_tdst_File_Desc_* description, uint32_t index) override;
  void LoadPalette(TEX_tdst_Palette_* palette, uint32_t index) override;
  int32_t InitTexture(uint32_t textures, uint32_t palettes) override;
  void SetTexturePalette(uint32_t texture, uint32_t source, uint32_t palette, uint32_t alternate) override;
  void UnloadAllTextures() override;
  void UnloadTexture(uint32_t index) override;
  void UnloadPalette(uint32_t index) override;
  uint32_t GetTexel(uint32_t texture, const GEO_tdst_UV_& uv) override;
  void* CreateCustomTexture(uint32_t width, uint32_t height, void* data, uint8_t format, void* palette) override;
  void* CreateShadowTexture(uint32_t width, uint32_t height) override;
  void* CreateFlashTexture(uint32_t width, uint32_t height) override;
  void* CreateBinkTexture(uint32_t width, uint32_t height) override;
  void FreeCustomTexture(void* texture) override;
  void CopyToTexture(void* texture) override;
  // Scratch memory of the frame: lives until the next Flip; null when the stack is out of room.
  void* GetFrameMemory(uint32_t size, uint32_t alignment) override;
  // Each object's draw starts and ends with the compute area's colour word cleared.
  void BeforeDrawObject() override {
    if (pul_ComputeArea != nullptr) pul_ComputeArea[0] = 0;
  }
  void AfterDrawObject() override {
    if (pul_ComputeArea != nullptr) pul_ComputeArea[0] = 0;
  }
  int32_t DrawsInstances() override { return 1; }

  uint32_t ul_AmbientColor = 0;
  int32_t i_Mul2X = 0;
  int32_t i_FirstFrame = 1;
  int32_t i_TexGenFromGeometry = 0;
  int32_t i_Texturing = 0;
  uint8_t* p_XfbA = nullptr;
  uint8_t* p_XfbB = nullptr;
  uint8_t* p_CurrentXfb = nullptr;
  // Set by the post-retrace callback, consumed by Flip.
  volatile int32_t i_Retrace = 0;
  // Frames left before Flip turns the black level off again; 0 = nothing pending.
  int32_t i_UnblankCountdown = 0;
  // The frame's stack (0x2E0000 bytes of the second bank's pages) and its marker of the last Flip.
  Quor::MemAllocStack* p_FrameMemory = nullptr;
  uintptr_t ul_FrameMarker = 0;
  int32_t i_LightingEnabled = 0;
  uint8_t uc_LightCount = 0;
  uint32_t ul_LightMask = 0;
  uint32_t ul_FrameWidth = 0;
  uint32_t ul_FrameHeight = 0;
  int32_t i_Border = 0;
  // The blending flags of the last material set (SetTextureBlending).
  uint32_t ul_CurrentBlendingFlags = 0;
  GXLightObj ast_Lights[4] = {};
  // The engine light each hardware light was sent for.
  const LIGHT_tdst_Light_* apst_LightSent[4] = {};
  // Colour arrays of a draw when there is no frame memory: the constant colours and the masked copy.
  struct ColourScratch {
    uint32_t* pul_Colours;
    uint32_t ul_Count;
  };
  ColourScratch ast_ColourScratch[2] = {};
  // Filled per stitched object: bone matrices in view space and their normal matrices.
  Mtx ast_SkinPos[512];
  Mtx ast_SkinNrm[512];
};

// One texel of a CMPR texture of `size` bytes at (u, v), wrapped: 0xBBGGRRFF, or 0 for a transparent
// texel, a texture of no size or a texel outside the data.
uint32_t GXI_GetCmprTexel(const uint8_t* data, uint32_t size, uint32_t width, uint32_t height, float u, float v);

// ---- Start-up, video modes and the loading screen --------------------------------------------------
// The size of one external frame buffer for the console's television format; before the device exists.
void GXI_ComputeXFBSize();
// Brings VI and GX up in the render mode of the console's settings.
void GXI_Init();
// Puts GX into the neutral state that foreign renderers expect, then the renderer's own.
void GXI_ResetNeutralStatesForExternalPlugins();
// The display-copy filter of the mode (bright false) or a brightened one.
void GXI_FreeFX(bool bright, bool second = false);
// The post-retrace callback: the retrace flag, and the loading screen while it is active.
void VIPostCallback(uint32_t retraceCount);
// One retrace of the loading screen's fade: state 1 in, 2 out to the pulse minimum, 3 out to black.
void GXI_LoadingScreenFade();
// One retrace of the loading screen: the fade, the picture of texture map 0 as a 128-pixel square in
// the fade's grey, copied into the current frame buffer.
void GXI_ExecuteLoadingScreen();
// Switches the loading screen on (fading in) over the disc's loading picture "loading.tpl", read at the
// first call that finds it and kept; 0, with the screen left as it is, when the disc has no readable
// picture. The main thread draws nothing until it is switched off.
int32_t GXI_StartLoadingScreen();
// Fades the picture out to black, waiting for the retraces that draw the fade, then switches it off.
void GXI_StopLoadingScreen();
// What the loading screen and the flip need of the shell (the HOME Button Menu, the reset request, the
// background loader); filled by the shell, each entry may be null.
struct GXI_tdst_LoadingHooks {
  void (*pfn_HomeMenuSmallUpdate)();
  bool (*pfn_HomeIconShown)();
  void (*pfn_DrawHomeIcon)();
  bool (*pfn_WantReset)();
  // Wakes the background loader in the loader's speed mode.
  void (*pfn_WakeLoader)();
  // The disc media-error check, run while strap files are read.
  void (*pfn_CheckMediaError)();
  // The number of the current territory's locale (the interface's languages); null: 0.
  int32_t (*pfnl_CurrentLocale)();
};
// ---- Strap screens -------------------------------------------------------------------------------
// The strap files' buffers (a whole TPL file each, 0x200000 bytes at most).
extern uint8_t* splashMemA;
extern uint8_t* splashMemB;
// Allocates buffer A and loads strap file A into it; 0 (nothing kept) when either fails.
int32_t GXI_InitStrapTextures();
// Reads "strap<A|B><locale>[_16x9].tpl", else "strap<A|B>0.tpl"; 0 when neither exists (or the buffer is
// missing or too small).
int32_t GXI_SplashScreenLoadTex(uint8_t* buffer, bool isA);
// Draws strap A or B full screen; the caller copies and flips.
void GXI_SplashScreenRender(bool isA, bool alreadyBound);
// Reads the opened file whole (`length`: its length rounded up to 32 bytes) into `buffer` at priority 2,
// running the media-error check until the read is done, and closes it; false when the read failed.
bool GXI_ReadWholeFile(DVDFileInfo* file, void* buffer, uint32_t length);
// The disc media-error check of the shell's hooks; nothing until they are filled.
void GXI_CheckMediaError();
void GXI_WiiStrapThread_stop();
void GXI_SetLoadingHooks(const GXI_tdst_LoadingHooks* hooks);
// The table in force, or null.
const GXI_tdst_LoadingHooks* GXI_pst_GetLoadingHooks();
// The table in force, or one whose slots are all empty.
const GXI_tdst_LoadingHooks& GXI_LoadingHooks();
// The after-effects' full-screen pass set-up: colour source GX_SRC_REG or GX_SRC_VTX, a texture or not,
// a depth test (greater-or-equal, no update) or not, the TEV mode and the blend factors.
void GXI_AE_PrepareBlending(uint32_t source, bool textured, bool depthTest, uint32_t tevMode, uint32_t src,
                            uint32_t dst);
// Generated textures: the 1D ramp, the heat-shimmer noise.
extern GXTexObj g_TexObjRamp1D;
extern GXTexObj g_TexObjNoise;
extern uint16_t* g_pusDataNoise;
// Before the 2D pass: the black cover while error handling is on, the scissor opened, fog off.
void GXI_Swap();
// Allocates the debug font at program start.
void GXI_alloc_font();

extern GXRenderModeObj g_st_mode;
extern GXRenderModeObj* g_pst_mode;
extern uint32_t GXI_MaxExternalFrameBufferSize;
extern int32_t g_bLoadingScreenOn;
extern int32_t g_bLoadingScreenIsActive;
extern int32_t g_eLoadingScreenState;
extern float g_fLoadingScreenFadeProgress;
extern int32_t g_bLoadingScreenFirstFrame;
extern uint32_t g_ulTexObjLoadingScreenIndex;
extern uint8_t g_bHandleError;
extern int32_t g_bLowerBrightness;
// Set by the draw-done callback.
extern volatile uint8_t gbDrawDoneOccured;

// The frame-buffer size in pixels.
extern float FRAME_BUFFER_WIDTH;
extern float FRAME_BUFFER_HEIGHT;

// The renderer's global record.
constexpr uint32_t GXI_Cul_ViewStackSize = 100;
struct GXI_tdst_Globals {
  float f_FrameTime;
  // Cleared at each frame start: [0] and [1] the two special-draw flags of the materials.
  uint32_t aul_FrameWords[4];
  Mtx44 st_Ortho2D;
  Mtx44 st_OrthoWide;
  Mtx st_Identity;
  // The current view matrix and the stack that takes matrices instead while the push flag is set.
  Mtx st_ViewMatrix;
  uint32_t ul_ViewStackCount;
  Mtx ast_ViewStack[GXI_Cul_ViewStackSize];
  uint32_t ul_PushViewMatrix;
  // The camera's near and far distances of the last projection (fog).
  float f_CameraNear, f_CameraFar;
  // The current texture carries a second (mask) texture.
  uint32_t ul_SecondStage;
  // Fog as the fog request set it (GX fog type, start, end, divisor in world units).
  uint8_t uc_FogEnable;
  uint8_t uc_FogToBlack;
  uint32_t ul_FogType;
  GXColor st_FogColor;
  float f_FogStart, f_FogEnd, f_FogDivisor;
  // Set by whoever flushes the draw lists' glow list while it does.
  uint32_t ul_GlowFlush;
  // The floor-reflection probe: its enable and the plane it found.
  uint32_t ul_ReflectionProbe;
  uint32_t ul_ReflectionValid;
  float f_ReflectionX, f_ReflectionY, f_ReflectionHeight;
  // The screen height that pixel reads flip y with.
  uint32_t ul_ScreenHeight;
  // Vertex-colour flags; a lit or precomputed-colour mesh draw clears bit 0x4.
  uint32_t ul_VertexColorFlags;
};
extern GXI_tdst_Globals gs_st_Globals;

// ---- Error screen --------------------------------------------------------------------------------
// The full-screen error display: open it, print a line, print a line centred, close and show it.
// Lines are in Windows-1252 or Shift-JIS.
void GXI_ErrBegin();
void GXI_ErrPrint(const char* text);
void GXI_ErrPrintVC(const char* text);
void GXI_ErrEnd();
// Draws a string with its top-left corner at pixel (x, y); blend kind 0 none, 1 alpha, 4 additive.
void GXI_DrawText(int32_t x, int32_t y, const char* text, int32_t ignored, uint32_t colour, int32_t selector,
                  int32_t kind);
void GXI_init_font();
// The error page's pen: set while the page is up, its position and the line height in pixels.
extern int32_t gi_crash;
extern int32_t gi_crashX;
extern int32_t gi_crashY;
extern int32_t gi_crashH;
extern float g_FontScale;
