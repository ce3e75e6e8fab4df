#include "graphics/kit/GEOdisplay.h"

#include "graphics/display/GDInterface.h"

// The device of this build keeps no frame memory and nothing per buffer yet.
void* GEO_p_DisplayFrameMemory(uint32_t, uint32_t) { return nullptr; }

void GEO_DisplayOnDestroy(GEO_VertexBuffer*) {}

void GEO_DisplayOnDestroy(GEO_IndexBuffer*) {}

uint32_t GEO_ul_DisplayFrameCounter() {
  const GDInterface* d = GDInterface::pst_Instance;
  return d != nullptr ? d->ul_FrameCounter : 0;
}

uint32_t GEO_ul_DisplayRenderFlags() { return 0; }

void GEO_DisplayBeforeStitching(OBJ_tdst_GameObject_*) {}

uint32_t GEO_ul_DisplaySetRenderFlags(uint32_t visualFlags) { return visualFlags; }

uint8_t GEO_uc_DisplayObjectLOD() { return 255; }
