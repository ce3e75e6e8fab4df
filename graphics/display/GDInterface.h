// The abstract display device: the device being drawn with and the global device that new views take,
// the frame's before- and after-display steps, clears, the attached world, and the graphics modules'
// start and stop. The platform's device derives from it (GXInterface). Least form: the device keeps its
// flags, its frame counter and its attached world; drawing does nothing yet.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

// ---- What the device needs of the engine shell -----------------------------------------------------
// The shell fills this table at its init. Until then, and for a null entry, the after-display step runs
// no HOME Button Menu service.
struct GDI_tdst_ShellHooks_ {
  // The HOME Button Menu's per-frame service.
  void (*pfn_HomeMenuLoop)();
};
// Null clears the table. The table is read at each call, so it must outlive its use.
void GDI_SetShellHooks(const GDI_tdst_ShellHooks_* hooks);

class GDInterface {
 public:
  // Render flag bits.
  static constexpr uint32_t Cul_RF_Attached = 0x2;               // set by the program entry
  static constexpr uint32_t Cul_RF_SkipFlipOnce = 0x200000;      // the next after-display step does not flip
  static constexpr uint32_t Cul_RF_NoWorldClear = 0x20000000;    // the world render does not clear
  static constexpr uint32_t Cul_RF_NoScreenEffects = 0x4000000;  // no screen-space effect list

  GDInterface() = default;
  virtual ~GDInterface() = default;
  GDInterface(const GDInterface&) = delete;
  GDInterface& operator=(const GDInterface&) = delete;

  // Creates the platform's display device (a GXInterface); null when it cannot be allocated.
  static GDInterface* Create();
  static void InitModule();
  static void CloseModule();

  // Attaches the device to the screen (rectangle null: the whole screen) and makes it the instance.
  void AttachDisplay(void* rectangle);
  // Starts the drawing of a frame.
  virtual void BeforeDisplay();
  // Runs the HOME Button Menu service, then, unless the skip-flip flag is set (it is cleared then),
  // waits out disc errors (the loader's disc-error wait) and shows the frame.
  void AfterDisplay();
  // Shows the finished frame; the abstract device's version does nothing.
  virtual void Flip() {}
  // Clears the buffers that `flags` selects (1 colour, 2 depth, 4 stencil).
  virtual void Clear(uint32_t flags, uint32_t colour);
  // Detaches the previous world and attaches the given one.
  void AttachWorld(WOR_tdst_World_* world);
  void DetachWorld() { pst_World = nullptr; }

  static GDInterface* pst_Instance;

  uint32_t ul_RenderFlags = 0;
  uint32_t ul_RenderMode = 0;
  // Incremented once per displayed frame.
  uint32_t ul_FrameCounter = 0;
  WOR_tdst_World_* pst_World = nullptr;
  uint32_t ul_LastClearFlags = 0;
  uint32_t ul_LastClearColor = 0;
};

// The global display device: the one `main` creates.
extern GDInterface* GDI_pst_GlobalDD;

// The draw-list manager singleton.
class DrawListManager {
 public:
  // Creates the instance when absent and returns it.
  static DrawListManager* CreateInstance();
  static DrawListManager* sm_pInstance;
  void FlushTransparent() {}
};
