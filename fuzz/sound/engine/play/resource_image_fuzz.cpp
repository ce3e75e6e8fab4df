// Reads the input as a loaded resource image (the 128-byte head, then the data part): the wave-marker
// table with every marker's time and name, and the renderer form of a sample, must stay inside the
// image whatever its words say.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/output/SndManager.h"
#include "sound/engine/play/WaveMarkers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const size_t head = size < Rulo::kResourceDiskHeadSize ? size : Rulo::kResourceDiskHeadSize;
  const size_t rest = size - head;
  // Exactly the image's size, so that a read past its end is caught.
  std::vector<uint8_t> image(Rulo::kResourceMemHeadSize + rest, 0);
  std::memcpy(image.data(), data, head);
  std::memcpy(image.data() + Rulo::kResourceMemHeadSize, data + head, rest);
  Rulo::WriteRef(image.data(), Rulo::ResourceLayout::kDataSize, static_cast<uint32_t>(rest));
  const auto* res = reinterpret_cast<const _tdstBlockResourceMem*>(image.data());
  const _tdstWaveMarkerList list = SND_GetWaveMarkerList(res);
  uint32_t sum = 0;
  for (uint32_t i = 0; i < list.ulNbMarkers; ++i) {
    const float t = list.Time(i);
    sum += t > 0.0f ? 1u : 0u;
    if (const char* name = list.Name(i)) sum += static_cast<uint32_t>(std::strlen(name));
  }
  _tdstSampleResourceMem form;
  if (SND_MakeSampleForm(res, &form) && form.pDspHeader[0] != nullptr) sum += form.pDspHeader[0][0];
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
