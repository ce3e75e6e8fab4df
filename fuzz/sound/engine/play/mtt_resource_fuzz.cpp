// A multitrack resource whose head and data come from the input: the multitrack conversion builds its
// memory form (element table, embedded stream, rolloff references), every element and the source
// format are read back, and the resource is unloaded again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/os/os.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/sndresource.h"

namespace {
constexpr uint32_t kResource = 0x20000700;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    OSInit();
    SndQuor::StartEngine();
    Rulo::Private::GetDataLoadHooks().loadResourceKind[SND_C_RES_MULTITRACK] = SND_fn_bLoadMultiTrackResourceImage;
    return true;
  }();
  (void)started;
  if (size < 128 || size > (1u << 16)) return 0;
  std::vector<uint8_t> object(40 + size, 0);
  object[35] = 0;
  object[32] = 0x20;  // a resource
  object[39] = 2;
  std::memcpy(object.data() + 40, data, size);
  object[40 + 7] = SND_C_RES_MULTITRACK;
  object[40 + 4] = object[40 + 5] = object[40 + 6] = 0;
  Rulo::SND_ObjectManagerBase* registry = Rulo::ObjManager();
  if (!registry->LoadObject(kResource, object.data(), static_cast<uint32_t>(object.size()))) return 0;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res =
        Rulo::Private::SND_GetReference<_tdstBlockResourceMem>(kResource, false).GetNativePtr();
    if (res != nullptr) {
      uint64_t sum = 0;
      for (uint32_t i = 0; i < SndRes::Multitrack::TrackCount(res); ++i) {
        const _tdstMultiTrackElement e = SndRes::Multitrack::Element(res, i);
        sum += e.ulFrequency + e.ulNbChannels + e.ulSpatialMode;
      }
      const _SND_tdstToolSourceFormat f = SndRes::Multitrack::SourceFormat(res);
      const Rulo::UnionFriendlyObjectHandle<SndData> bytes{f.bStreamed != 0 ? f.hPrefetchData : f.hMemoryData};
      const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.GetNativePtr());
      // The embedded bytes lie inside the resource: read them all.
      for (uint32_t i = 0; p != nullptr && i < bytes.GetSize(); ++i) sum += p[i];
      if (sum == 0xFFFFFFFFFFFFFFFFull) __builtin_trap();
    }
  }
  registry->UnloadObject(kResource);
  return 0;
}
