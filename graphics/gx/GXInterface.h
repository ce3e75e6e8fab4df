// The platform's display device over GX and the renderer's helpers that the program entry and the start
// cycle call. Least form: frames are paced at the console's field rate and go nowhere yet.
#pragma once

#include <cstdint>

#include "graphics/display/GDInterface.h"

class GXInterface : public GDInterface {
 public:
  // Swaps the frame buffers: here, waits for the next field of the video rate.
  void Flip() override;

 private:
  int64_t m_NextFieldTicks = 0;
};

// The external frame-buffer size, computed at program start.
void GXI_ComputeXFBSize();
// Allocates the debug font at program start.
void GXI_alloc_font();
// Resets the renderer's cache of GX hardware state.
void GXI_HW_States_Init();

// The frame-buffer size in pixels.
extern float FRAME_BUFFER_WIDTH;
extern float FRAME_BUFFER_HEIGHT;

// The renderer's cache of GX hardware state. Least form: nothing is cached yet.
struct GXI_tdst_HW_States {
  uint32_t ul_Flags = 0;
};
extern GXI_tdst_HW_States g_GXI_HW_States;
// Sends a saved hardware-state record back to GX.
void GX_GXRestoreHwStates(const GXI_tdst_HW_States* states);
// Puts GX into the neutral state that external libraries expect.
void GXI_ResetNeutralStatesForExternalPlugins();

// The full-screen error display: open it, print a line, print a line centred, close and show it.
// Lines are in Windows-1252 or Shift-JIS.
void GXI_ErrBegin();
void GXI_ErrPrint(const char* text);
void GXI_ErrPrintVC(const char* text);
void GXI_ErrEnd();
