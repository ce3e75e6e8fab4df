// A sample or silence resource whose head words come from the input, over sound data that is the rest of
// the input: the one-shot path it builds is pulled for at most half a second of output, then destroyed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/sound/engine/play/object_image.h"
#include "platform/os/os.h"
#include "sound/engine/data/RuloObjectManager.h"
#include "sound/engine/data/SNDObjectHandle.h"
#include "sound/engine/internalquor.h"
#include "sound/engine/play/CPath.h"
#include "sound/engine/play/sndresource.h"
#include "tests/sound/engine/sound_engine_once.h"

using play_fuzz::Object;
using play_fuzz::PutBE32;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sound_test::StartEngineOnce();
  if (size < 128) return 0;
  constexpr uint32_t kData = 0x30000100, kResource = 0x20000100;
  // The head as given, with the loader's own words kept sane: the kind (sample or silence), no list,
  // and the sound data this input carries, in memory unless the flags ask for a stream.
  std::vector<uint8_t> head(data, data + 128);
  PutBE32(head, 4, (data[4] & 1) != 0 ? 8 : 1);
  PutBE32(head, 8, data[8] & 5u);
  PutBE32(head, 12, kData);
  PutBE32(head, 24, 0);
  PutBE32(head, 28, 0);
  const std::vector<uint8_t> resource = Object(0x20000000u, head.data(), head.size());
  const std::vector<uint8_t> sound = Object(0x30000000u, data + 128, size - 128);
  Rulo::SND_ObjectManagerBase* registry = Rulo::ObjManager();
  if (registry->LoadObject(kData, sound.data(), static_cast<uint32_t>(sound.size())) &&
      registry->LoadObject(kResource, resource.data(), static_cast<uint32_t>(resource.size()))) {
    const SndResourceHandle res(Rulo::Private::SND_GetReferenceIndex(kResource, false));
    _SND_tdstToolSourceFormat source = {};
    {
      Rulo::DataLockGuard guard;
      if (SndRes::Type(res.GetNativePtr()) == SND_C_RES_SAMPLE) source = SndRes::SourceFormat(res.GetNativePtr());
    }
    _SND_tdstToolFormat format = {1, 1, 2, 32000};
    _SoundParam param{};
    param.rPitch = static_cast<int32_t>(data[0] << 10);
    param.ucPan = data[1];
    param.ulFlags = 1;
    OneShotPath* path = nullptr;
    if (Create_OneShotPath(&path, source, &format, res, &param, nullptr) == 0) {
      int16_t block[1024];
      // Half a second: the fuzzer's sound data is a few hundred samples, so a sound that has not ended by
      // then loops or is held, and pulling it for longer (every sample through the whole chain) reached
      // nothing new.
      for (int i = 0; i < 32 && !path->IsDone(); ++i) {
        CTool* last = path->GetLastTool(0);
        if (last == nullptr) break;
        _SND_tdstToolBufferSample request = {512, block};
        uint32_t produced = 0;
        last->GetDataSample(&request, &produced, nullptr);
      }
      CPath* base = path;
      Destroy_Path(&base);
    }
  }
  Rulo::SND_ObjectManagerBase::ReleaseInstance();
  return 0;
}
