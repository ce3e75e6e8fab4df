// A theme (or another container kind) whose head and data come from the input: the loader converts
// it, then a theme is expanded, walked past its end and wrapped, and its transitions are counted. The
// parts it may name are four loaded silences; any other id is a missing part.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/sound/engine/play/object_image.h"
#include "platform/os/os.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/play/Containers.h"
#include "sound/engine/play/Theme.h"
#include "sound/engine/play/sndresource.h"
#include "tests/sound/engine/sound_engine_once.h"

namespace {

using play_fuzz::Object;
using play_fuzz::PutBE32;

constexpr uint32_t kPart = 0x20000500, kResource = 0x20000600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sound_test::StartEngineOnce();
  if (size < 128 || size > (1u << 16)) return 0;
  Rulo::SND_ObjectManagerBase* registry = Rulo::ObjManager();
  for (uint32_t k = 0; k < 4; ++k) {
    std::vector<uint8_t> silence(128, 0);
    PutBE32(silence, 4, 8);
    float length = 0.25f * static_cast<float>(k);
    uint32_t bits;
    std::memcpy(&bits, &length, 4);
    PutBE32(silence, 28, k == 3 ? 0xBF800000u : bits);  // the last one of unknown length
    const std::vector<uint8_t> object = Object(0x20000000u, silence.data(), silence.size());
    registry->LoadObject(kPart + k, object.data(), static_cast<uint32_t>(object.size()));
  }
  // The kind the input names when it is a container's (2, 3, 4, 7), else a theme; the part ids (every
  // record's first word, by the kind's record size) mapped onto the silences or a missing id.
  static const uint32_t strides[8] = {20, 20, 4, 8, 16, 20, 20, 28};
  const uint32_t named = data[7] & 7;
  const uint32_t kind = named == 2 || named == 3 || named == 4 || named == 7 ? named : 5;
  std::vector<uint8_t> payload(data, data + size);
  PutBE32(payload, 4, kind);
  PutBE32(payload, 8, 0);
  const uint32_t table = (static_cast<uint32_t>(data[12]) << 8 | data[13]) % 256;
  PutBE32(payload, 12, table);
  for (size_t at = 128 + table; at + 4 <= payload.size(); at += strides[kind])
    PutBE32(payload, at, kPart + payload[at + 3] % 5);
  if (kind == 5) {
    // A theme's repeat counts below 64 and its passes below 16: most inputs expanded to the 4,096 entries
    // a theme may hold, one part each, which cost more than everything else; a table of many records still
    // reaches that bound.
    if (payload.size() >= 36) PutBE32(payload, 32, payload[35] & 15u);
    for (size_t at = 128 + table; at + 16 <= payload.size(); at += strides[kind]) PutBE32(payload, at + 12, payload[at + 15] & 63u);
  }
  const std::vector<uint8_t> object = Object(0x20000000u, payload.data(), payload.size());
  if (registry->LoadObject(kResource, object.data(), static_cast<uint32_t>(object.size())) && kind == 5) {
    const _tduRefRes ref = Rulo::Private::SND_GetReference<_tdstBlockResourceMem>(kResource, false);
    CTheme theme(ref);
    float position = 0.0f;
    CThemePart* part = theme.GetFirstPart();
    for (int step = 0; step < 64 && part != nullptr; ++step) {
      theme.EffectiveTransition(part);
      part = theme.GetNextPart(part);
    }
    theme.GetPartFromIdx(data[5], position);
    theme.SetNbPlayedPart(data[6]);
    if (theme.GetOuttroPart() != nullptr) theme.EffectiveTransition(theme.GetOuttroPart());
  }
  registry->UnloadObject(kResource);
  Rulo::SND_ObjectManagerBase::ReleaseInstance();
  return 0;
}
