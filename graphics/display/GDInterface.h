// The abstract display device: the camera of the frame, the matrix stack used while drawing, the lights
// of the frame, the per-draw state that the graphic-object types read and write, and the world whose
// textures are in video memory. Everything that draws goes through its virtual operations; the
// platform's device (GXInterface) derives from it and overrides them. The class also holds the start and
// end of the graphics modules and the frame's common start (BeforeDisplay) and end (AfterDisplay).
#pragma once

#include <cstdint>

#include "graphics/display/CAM.h"
#include "graphics/display/LIGHT.h"
#include "graphics/display/SOFT.h"

struct WOR_tdst_World_;
struct OBJ_tdst_GameObject_;
struct GRO_tdst_Struct_;
struct GEO_tdst_ElementIndexedTriangles_;
struct GEO_tdst_ElementIndexedSprite_;
struct GEO_tdst_UV_;
struct TEX_tdst_Data_;
struct TEX_tdst_File_Desc_;
struct TEX_tdst_Palette_;
struct GDI_tdst_RectExInfo_;
struct tagRECT;
struct GDI_tdst_InstanceLean;
class GEO_VertexBuffer;
class GEO_IndexBuffer;

// ---- What the device needs of the engine and the modules above it -------------------------------
// The shell fills this table at its init. A null entry is skipped: the frame runs without that module.
struct GDI_tdst_ShellHooks_ {
  // The HOME Button Menu's per-frame service.
  void (*pfn_HomeMenuLoop)();
  // Renders every shadow modifier's shadow texture, before the frame.
  void (*pfn_ApplyAllShadows)();
  // The effect module's visibility test of a world's effect list.
  void (*pfn_EffectTest)(WOR_tdst_World_* world);
  // Runs script callback `number` of the object's script instance (0: display, 1: after drawing).
  void (*pfn_ScriptCallback)(OBJ_tdst_GameObject_* object, int32_t number);
  // Tells a world's effect lists that it is attached to a display.
  void (*pfn_WorldAttached)(WOR_tdst_World_* world);
};
// Null clears the table. The table is read at each call, so it must outlive its use.
void GDI_SetShellHooks(const GDI_tdst_ShellHooks_* hooks);
const GDI_tdst_ShellHooks_* GDI_pst_ShellHooks();
// Runs the object's display script callback through the hook table.
void GDI_RunDisplayCallback(OBJ_tdst_GameObject_* object);
void GDI_RunScriptCallback(OBJ_tdst_GameObject_* object, int32_t number);
// The script callback numbers the display runs (the script module's before-draw and after-draw).
constexpr int32_t GDI_Cl_ScriptCallback_BeforeDraw = 0;
constexpr int32_t GDI_Cl_ScriptCallback_AfterDraw = 1;

// What the device needs of the texture list, which lives with the textures and materials above the
// display: whether the list holds textures not yet loaded, the upload of a world's new textures and
// palettes (in the pre-built stream's order), the reset of procedural textures, and the references of a
// visual's texture. A null entry does nothing.
struct GDI_tdst_TextureHooks_ {
  int32_t (*pfnl_HasNewTextures)();
  void (*pfn_LoadWorldTextures)(GDInterface* display, WOR_tdst_World_* world);
  void (*pfn_ReinitProcedural)(GDInterface* display);
  void (*pfn_AddRefTexture)(int16_t index);
  void (*pfn_DestroyTexture)(int16_t index);
};
void GDI_SetTextureHooks(const GDI_tdst_TextureHooks_* hooks);
const GDI_tdst_TextureHooks_* GDI_pst_TextureHooks();

// The start and close of the graphics modules that live above the display (materials, geometry, text,
// particles, textures, projectors, grass, effects), which InitModule and CloseModule run in their order
// among the display's own. A null entry is skipped.
struct GDI_tdst_ModuleHooks_ {
  void (*pfn_MaterialsInit)();
  void (*pfn_GeometryInit)();
  void (*pfn_StaticLODInit)();
  void (*pfn_StringsInit)();
  void (*pfn_ParticlesInit)();
  void (*pfn_TextureMemoryInit)(uint32_t bytes);
  void (*pfn_TextureListInit)();
  void (*pfn_ProceduralInit)();
  void (*pfn_SubGeometryInit)();
  void (*pfn_ProjectorInit)();
  void (*pfn_TextureProjectorInit)();
  void (*pfn_GrassInit)();
  void (*pfn_StringsClose)();
  void (*pfn_ParticlesClose)();
  void (*pfn_EffectsEnd)();
  void (*pfn_TextureMemoryClose)();
  void (*pfn_TextureListFree)();
  void (*pfn_SpriteGenClose)();
};
void GDI_SetModuleHooks(const GDI_tdst_ModuleHooks_* hooks);
const GDI_tdst_ModuleHooks_* GDI_pst_ModuleHooks();

// Display-flag bits (GDInterface::ul_DisplayFlags).
constexpr uint32_t GDI_Cul_DF_ShowLights = 0x2;
constexpr uint32_t GDI_Cul_DF_ShowCameras = 0x4;
constexpr uint32_t GDI_Cul_DF_ShowUnknown = 0x20;
constexpr uint32_t GDI_Cul_DF_NoDisplay = 0x80;
constexpr uint32_t GDI_Cul_DF_PerObjectA = 0x100;
constexpr uint32_t GDI_Cul_DF_PerObjectB = 0x20000;
constexpr uint32_t GDI_Cul_DF_SkipFlipOnce = 0x200000;
constexpr uint32_t GDI_Cul_DF_ClearMode2Once = 0x400000;
constexpr uint32_t GDI_Cul_DF_No2DPass = 0x4000000;
constexpr uint32_t GDI_Cul_DF_EffectTest = 0x20000000;

// Object draw flags: the bits kept from one object to the next, the drawn-now bit that draw-list replay
// sets, and the bit cleared after each object.
constexpr uint32_t GDI_Cul_ODF_KeptPerObject = 0x0047080C;
constexpr uint32_t GDI_Cul_ODF_DrawNow = 0x4;
constexpr uint32_t GDI_Cul_ODF_Drawn = 0x400;

// The screen-space effect list is drawing: a bit of the render mode and of the object draw flags, which
// the effects' own drawers read.
constexpr uint32_t GDI_Cul_RM_ScreenSpace = 0x800;
constexpr uint32_t GDI_Cul_ODF_ScreenSpace = 0x800;

// What GDInterface::Clear clears: the colour, the depth, and either of them by drawing.
constexpr uint32_t GDI_Cul_Clear_Colour = 1;
constexpr uint32_t GDI_Cul_Clear_Depth = 2;
constexpr uint32_t GDI_Cul_Clear_ByDrawing = 4;

constexpr uint32_t GDI_Cul_DefaultDrawMask = 0x052A517D;

// The fog record sent by request 1 every frame.
struct GDI_tdst_Fog_ {
  int8_t c_Mode;  // 0 linear, 1 exponential, else squared exponential
  uint8_t uc_Flags;  // bit 0: fog on
  float f_Start;
  float f_End;
  uint32_t ul_Color;
  float f_Density;
};

// Where texture coordinate 0 comes from: the first coordinate set, or the position or the normal
// through a matrix.
enum GDI_TexGenSource : int32_t {
  GDI_TexGenSource_TexCoord = 0,
  GDI_TexGenSource_Position = 1,
  GDI_TexGenSource_Normal = 2,
};
enum GDI_LightType : int32_t {
  GDI_LightType_Directional = 1,
  GDI_LightType_PointSoftware = 2,
  GDI_LightType_Point = 3,
  GDI_LightType_Spot = 4,
};

// Requests of the device.
constexpr uint32_t GDI_Cul_Request_SetFog = 1;
// A batch of temporary sprites: opened, one sprite added per request, then closed and drawn.
constexpr uint32_t GDI_Cul_Request_BeforeSprites = 18;
constexpr uint32_t GDI_Cul_Request_AddSprite = 19;
constexpr uint32_t GDI_Cul_Request_AfterSprites = 20;
constexpr uint32_t GDI_Cul_Request_Begin2DEffects = 31;
constexpr uint32_t GDI_Cul_Request_End2DEffects = 32;

class GDInterface {
 public:
  // Older names of the display-flag bits, kept for their callers.
  static constexpr uint32_t Cul_RF_Attached = 0x2;  // set by the program entry
  static constexpr uint32_t Cul_RF_SkipFlipOnce = GDI_Cul_DF_SkipFlipOnce;
  static constexpr uint32_t Cul_RF_NoWorldClear = GDI_Cul_DF_EffectTest;
  static constexpr uint32_t Cul_RF_NoScreenEffects = GDI_Cul_DF_No2DPass;

  GDInterface();
  virtual ~GDInterface();
  GDInterface(const GDInterface&) = delete;
  GDInterface& operator=(const GDInterface&) = delete;

  // Creates the platform's display device (a GXInterface); null when it cannot be allocated.
  static GDInterface* Create();
  // Starts the graphic-object types and the display modules; CloseModule closes them.
  static void InitModule();
  static void CloseModule();
  static GDInterface* GetCurrent() { return pst_Instance; }
  static void SetCurrent(GDInterface* display) { pst_Instance = display; }

  // Binds the device to the screen (640 x 448 at most, the frame buffer's width) and makes it current;
  // fits the camera, readies the texture tables. Returns what OnAttachDisplay returns.
  int32_t AttachDisplay(void* rectangle);
  // Attaches a world (the previous one is forgotten). 1, or 0 when called on no device.
  // A world already attached is forgotten (procedural textures reset); the new one's textures are
  // uploaded when the texture list has new ones, and the world is told it is attached.
  int32_t AttachWorld(WOR_tdst_World_* world);
  int32_t DetachWorld();
  // Uploads the world's new textures and palettes through the texture hooks.
  void LoadWorldTextures(WOR_tdst_World_* world);

  // ---- Virtual operations, in slot order ----
  virtual int32_t OnAttachDisplay(tagRECT*) { return 1; }
  virtual int32_t OnDetachDisplay() { return 1; }
  virtual int32_t OnReadaptDisplay(tagRECT*) { return 1; }
  // Frame start: shadows, camera fit, projection, view matrix, clear, fog request, frame count; the
  // light list is emptied even with display off (flag 0x80).
  virtual void BeforeDisplay();
  // Frame end: the effect test, the HOME Button Menu step, then unless the skip flag (cleared then) or
  // no-display is set, the disc check and the flip.
  virtual void AfterDisplay();
  // Clears what `mode` selects (GDI_Cul_Clear_* bits); the base records the call.
  virtual void Clear(uint32_t mode, uint32_t colour);
  virtual void Flip() {}
  virtual void SetViewMatrix(MATH_tdst_Matrix_*) {}
  virtual void SetProjectionMatrix(CAM_tdst_Camera_*) {}
  virtual void SetTexGen(GDI_TexGenSource, MATH_tdst_Matrix_*) {}
  virtual void BeforeStitching(OBJ_tdst_GameObject_*) {}
  virtual uint32_t Request(uint32_t, uintptr_t) { return 0; }
  virtual void SetMul2X(int32_t) {}
  virtual void SetTextureBlending(uint32_t, uint32_t, uint32_t, int32_t) {}
  virtual void SetUseMipmaps(int32_t) {}
  virtual void EnableLighting(int32_t) {}
  virtual int32_t IsLightingEnable() { return 0; }
  virtual void ResetLights() {}
  virtual void SetLight(LIGHT_tdst_Light_*, GDI_LightType) {}
  virtual void SetAmbientColor(uint32_t) {}
  virtual uint32_t GetAmbientColor() { return 0; }
  virtual void ModulateLightsAndAmbientWithColor(uint32_t) {}
  virtual void RestoreLightColor() {}
  virtual void ChangeLightColorForCartoon(LIGHT_tdst_Light_*) {}
  virtual void DrawRectangle(float, float, float, float, uint32_t, uint32_t) {}
  virtual void DrawRectangle(const GDI_tdst_RectExInfo_&) {}
  virtual void DrawIndexedTriangles(GEO_tdst_ElementIndexedTriangles_*, MATH_tdst_Vector_*, GEO_tdst_UV_*,
                                    uint32_t) {}
  virtual void DrawIndexedSprites(GEO_tdst_ElementIndexedSprite_*, MATH_tdst_Vector_*, uint32_t) {}
  virtual void DrawLineStrips(MATH_tdst_Vector_*, uint32_t, uint32_t, uint32_t, uint32_t, float) {}
  virtual void DrawTriangles() {}
  virtual void FlashDrawTriangles(int32_t, int32_t, int32_t, float (*)[2]) {}
  virtual void OnDestroy(GEO_VertexBuffer*) {}
  virtual void OnDestroy(GEO_IndexBuffer*) {}
  virtual int32_t InitTexture(uint32_t, uint32_t) { return 0; }
  virtual void LoadTexture(TEX_tdst_Data_*, TEX_tdst_File_Desc_*, uint32_t) {}
  virtual int32_t StoreTexture(TEX_tdst_Data_*, TEX_tdst_File_Desc_*, uint32_t) { return 0; }
  virtual void LoadPalette(TEX_tdst_Palette_*, uint32_t) {}
  virtual void SetTexturePalette(uint32_t, uint32_t, uint32_t, uint32_t) {}
  virtual void UnloadAllTextures() {}
  virtual void UnloadTexture(uint32_t) {}
  virtual void UnloadPalette(uint32_t) {}
  virtual void SetTextureTarget(uint32_t, uint32_t) {}
  virtual uint32_t GetTexel(uint32_t, const GEO_tdst_UV_&) { return 0; }
  virtual void* CreateCustomTexture(uint32_t, uint32_t, void*, uint8_t, void*) { return nullptr; }
  virtual void* CreateShadowTexture(uint32_t, uint32_t) { return nullptr; }
  virtual void* CreateFlashTexture(uint32_t, uint32_t) { return nullptr; }
  virtual void* CreateBinkTexture(uint32_t, uint32_t) { return nullptr; }
  virtual void FreeCustomTexture(void*) {}
  virtual void CopyToTexture(void*) {}
  // A block of the frame's memory of `size` bytes at `alignment`, given back with the frame; null when none.
  virtual void* GetFrameMemory(uint32_t /*size*/, uint32_t /*alignment*/) { return nullptr; }
  virtual void BeforeDrawObject() {}
  virtual void AfterDrawObject() {}
  // Host: 1 when the device draws a geometry once per copy of pv_DrawInstances in one call.
  virtual int32_t DrawsInstances() { return 0; }

  static GDInterface* pst_Instance;

  // ---- Engine-side state ----
  uint32_t ul_UseVertexColors = 0;
  uint32_t ul_UseConstantColor = 0;
  // The local alpha of the material level being drawn, which the renderer's texture environment takes as
  // its constant alpha while the level has flag 0x400; the material draw sets it before the blending.
  uint8_t uc_LocalAlpha = 0;
  // The renderer's trail switch: 1 while the trails draw, read where the renderer sets up colour generation.
  uint32_t ul_TrailSwitch = 0;
  uint32_t ul_UVSet = 0;
  void* pst_ProjectorGraphicObject = nullptr;
  OBJ_tdst_GameObject_* pst_ProjectorObject = nullptr;
  // The display's own vertex buffer and the flag that the current draw binds it above the mesh's.
  // Host: the platform's device makes and destroys it, since the vertex-buffer class lives in the
  // geometry module above the display.
  GEO_VertexBuffer* pst_ScratchVertexBuffer = nullptr;
  uint32_t ul_ScratchVertexBufferInUse = 0;
  GEO_VertexBuffer* apst_BoundVertexBuffers[8] = {};
  uint32_t ul_BoundVertexBufferCount = 0;
  GEO_IndexBuffer* pst_IndexBuffer = nullptr;
  GEO_IndexBuffer* pst_OverrideIndexBuffer = nullptr;
  uint8_t uc_OverrideIndexBufferCount = 0;
  // Set by a caller that has chosen the element index buffer itself: the mesh draws one element with it.
  uint32_t ul_ElementOverride = 0;
  // The mesh's per-point positions, for draws from the legacy arrays (null: none).
  MATH_tdst_Vector_* pst_LegacyPoints = nullptr;
  // The per-vertex colours of the current draw, one per point of the mesh being drawn (null: none).
  uint32_t* pul_CurrentVertexColors = nullptr;
  // Host: the copies the next geometry draw makes of its mesh, on a device that draws instances (null:
  // one). Each copy, ul_DrawInstanceStride bytes apart: 12 floats of a 3 x 4 transform by rows (mesh to
  // the current matrix's space), then a colour word 0xAARRGGBB that stands for the vertices' colour.
  // byte 52 of a copy is its variant, by which pst_DrawInstanceLean (null: none) leans it.
  const void* pv_DrawInstances = nullptr;
  uint32_t ul_DrawInstanceCount = 0;
  uint32_t ul_DrawInstanceStride = 0;
  const GDI_tdst_InstanceLean* pst_DrawInstanceLean = nullptr;
  uint32_t ul_DefaultDrawMask = GDI_Cul_DefaultDrawMask;
  uint32_t ul_ObjectDrawFlags = 0;
  uint32_t ul_DrawMask = GDI_Cul_DefaultDrawMask;
  float f_ScreenScale255 = 0.0f;
  OBJ_tdst_GameObject_* pst_CurrentObject = nullptr;
  OBJ_tdst_GameObject_* pst_CurrentAnimObject = nullptr;
  int32_t l_Reflection = 0;  // 1 while an object carrying a shadow modifier draws its bones
  // The animated object whose light set the parts being drawn share (the skeleton draw sets it), the
  // ambient of the object being drawn (0 between objects) and the ambient of objects that compute none.
  OBJ_tdst_GameObject_* pst_LightOwner = nullptr;
  uint32_t ul_ObjectAmbientColor = 0;
  uint32_t ul_DefaultAmbientColor = 0;
  GRO_tdst_Struct_* pst_CurrentGraphicObject = nullptr;
  int32_t l_Width = 0;
  int32_t l_Height = 0;
  GDI_tdst_ScreenFormat_ st_ScreenFormat{};
  CAM_tdst_Camera_ st_Camera{};
  LIGHT_tdst_List_ st_LightList{};
  SOFT_tdst_MatrixStack_ st_MatrixStack{};
  // The software-compute scratch words: word 0 is cleared before every object, word 1 holds the
  // constant colour of a draw.
  uint32_t* pul_ComputeArea = nullptr;
  GDI_tdst_Fog_ st_Fog{};
  uint32_t ul_LoadedTextureCount = 0;
  uint32_t ul_LoadedTextureCount2 = 0;
  // Display flags (GDI_Cul_DF_*); ul_RenderFlags is the same word under its older name.
  uint32_t ul_DisplayFlags = 0;
  uint32_t& ul_RenderFlags = ul_DisplayFlags;
  uint32_t ul_RenderMode = 0;  // GDI_Cul_RM_ScreenSpace while the screen-space effect list draws
  WOR_tdst_World_* pst_World = nullptr;
  MATH_tdst_Matrix_ st_ProjectionTextureMatrix{};
  uint32_t ul_ProjectionTextureIndex = 0;
  void* pst_ProjectionMaterial = nullptr;
  // Frames started by BeforeDisplay.
  uint32_t ul_FrameCount = 0;
  // Frames shown by AfterDisplay.
  uint32_t ul_FrameCounter = 0;
  // The world render: a byte set before visibility, the level-of-detail factor and projection scale.
  uint8_t uc_VisibilityPass = 0;
  float f_LODFactor = 1.0f;
  float f_ProjectionScale = 1.0f;
  // What the 3D particles set for the materials they draw: a tint used as ambient colour (0 none), and
  // texture-coordinate offsets per texture level with their enable bit 0x1.
  uint32_t ul_ParticleTint = 0;
  float af_TexOffset[10][2] = {};
  uint32_t ul_TexOffsetFlags = 0;
  // The last clear, as the base records it.
  uint32_t ul_LastClearFlags = 0;
  uint32_t ul_LastClearColor = 0;

 private:
  uint32_t aul_ComputeArea[8] = {};
};

// The global display device: the one `main` creates, which every world view copies.
extern GDInterface* GDI_pst_GlobalDD;
// The frame buffer's width in pixels, which the platform's renderer sets; null: 640.
// The depth (camera-space units) and colour of the pixel the last read-pixel request read (request 27).
extern float GFXF_f_depth;
extern uint32_t GFXF_ul_Color;
extern int32_t (*GDI_gpfnl_FrameBufferWidth)();
