/*
 * Passes requests from the geometry code to the current display device, which is looked up again
 * at each call, so callers need not hold or test a device pointer.
 */
#include "graphics/kit/GEOdisplay.h"

#include "engine/objects/OBJstruct.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/GRO.h"

void* GEO_p_DisplayFrameMemory(uint32_t alignment, uint32_t size) {
  // The device takes size before alignment, the reverse of this function's order.
  GDInterface* d = GDInterface::pst_Instance;
  return d != nullptr ? d->GetFrameMemory(size, alignment) : nullptr;
}

void GEO_DisplayOnDestroy(GEO_VertexBuffer* buffer) {
  if (GDInterface* d = GDInterface::pst_Instance) d->OnDestroy(buffer);
}

void GEO_DisplayOnDestroy(GEO_IndexBuffer* buffer) {
  if (GDInterface* d = GDInterface::pst_Instance) d->OnDestroy(buffer);
}

uint32_t GEO_ul_DisplayFrameCounter() {
  const GDInterface* d = GDInterface::pst_Instance;
  return d != nullptr ? d->ul_FrameCount : 0;
}

uint32_t GEO_ul_DisplayRenderFlags() {
  const GDInterface* d = GDInterface::pst_Instance;
  return d != nullptr ? d->ul_DrawMask : 0;
}

void GEO_DisplayBeforeStitching(OBJ_tdst_GameObject_* object) {
  if (GDInterface* d = GDInterface::pst_Instance) d->BeforeStitching(object);
}

uint32_t GEO_ul_DisplaySetRenderFlags(uint32_t visualFlags) {
  GDInterface* d = GDInterface::pst_Instance;
  if (d == nullptr) return visualFlags;
  // A bit stays when both words have it, while the GRO_Cul_DM_EitherSide bits need only one.
  // Default 0x28 with visual 0x48 gives 0x08, plus whichever of 0x20 and 0x40 are EitherSide bits.
  d->ul_DrawMask =
      (d->ul_DefaultDrawMask & visualFlags) | ((d->ul_DefaultDrawMask | visualFlags) & GRO_Cul_DM_EitherSide);
  return d->ul_DrawMask;
}

// The level-of-detail byte the visibility pass gave the object being drawn this frame (255, the nearest,
// without one).
uint8_t GEO_uc_DisplayObjectLOD() {
  const GDInterface* d = GDInterface::pst_Instance;
  return d != nullptr && d->pst_CurrentObject != nullptr ? d->pst_CurrentObject->uc_InView : 255;
}
