#include "graphics/gx/GXInterface.h"

#include <new>

#include "platform/os/os.h"

float FRAME_BUFFER_WIDTH = 640.0f;
float FRAME_BUFFER_HEIGHT = 480.0f;

GDInterface* GDInterface::Create() { return new (std::nothrow) GXInterface; }

void GXInterface::Flip() {
  // One field of the console's 59.94 Hz video; a late frame starts a new schedule instead of catching up.
  constexpr int64_t kField = static_cast<int64_t>(OS_TIMER_CLOCK) * 1001 / 60000;
  const int64_t now = OSGetTime();
  if (m_NextFieldTicks == 0 || now >= m_NextFieldTicks) {
    m_NextFieldTicks = now + kField;
    return;
  }
  OSSleepTicks(m_NextFieldTicks - now);
  m_NextFieldTicks += kField;
}

void GXI_ComputeXFBSize() {}
void GXI_alloc_font() {}
void GXI_HW_States_Init() {}

GXI_tdst_HW_States g_GXI_HW_States;
void GX_GXRestoreHwStates(const GXI_tdst_HW_States*) {}
void GXI_ResetNeutralStatesForExternalPlugins() {}

void GXI_ErrBegin() {}
void GXI_ErrPrint(const char*) {}
void GXI_ErrPrintVC(const char*) {}
void GXI_ErrEnd() {}
