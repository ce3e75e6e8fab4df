// Binds a mutated TPL file and describes its textures, touching the first and last texel byte of each.
#include <cstddef>
#include <cstdint>

#include "platform/gx/tpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPLPalette pal{data, static_cast<uint32_t>(size), 0};
  TPLBind(&pal);
  for (uint32_t id = 0; id < pal.numDescriptors && id < 64; ++id) {
    GXTexObj obj;
    TPLGetGXTexObjFromPalette(&pal, &obj, id);
    const uint8_t* texels = static_cast<const uint8_t*>(GXGetTexObjData(&obj));
    const uint32_t bytes = GXGetTexBufferSize(GXGetTexObjWidth(&obj), GXGetTexObjHeight(&obj),
                                              GXGetTexObjFmt(&obj), GX_FALSE, 0);
    if (texels == nullptr || bytes == 0) continue;
    volatile uint8_t first = texels[0];
    volatile uint8_t last = texels[bytes - 1];
    (void)first;
    (void)last;
  }
  return 0;
}
