// The list of the manager voice kinds: which kind plays a resource of each type, and the synthesis
// voices' maker that their module installs. The only file of the folder that knows every kind.
#include <new>

#include "sound/engine/play/ManagerHardwareVoice.h"
#include "sound/engine/play/ManagerVoice.h"
#include "sound/engine/play/ThemeVoice.h"
#include "sound/engine/play/sndresource.h"

namespace {

ManagerVoiceMaker g_synthVoiceMaker = nullptr;

template <class T>
ManagerVoice* Make(const SndResourceHandle& res, const _SoundParam& param, int32_t priority,
                   int32_t dropWhenQuiet) {
  void* memory = SndTool::Alloc(sizeof(ManagerVoiceForVirtualPlayer<T>));
  if (memory == nullptr) return nullptr;
  return new (memory) ManagerVoiceForVirtualPlayer<T>(res, param, priority, dropWhenQuiet);
}

}  // namespace

ManagerVoiceMaker ManagerVoice::SetSynthVoiceMaker(ManagerVoiceMaker maker) {
  const ManagerVoiceMaker old = g_synthVoiceMaker;
  g_synthVoiceMaker = maker;
  return old;
}

ManagerVoice* ManagerVoice::CreateManagerVoice(const SndResourceHandle& res, const _SoundParam& param,
                                               const RULOFXCHAININFO& chain, int32_t priority,
                                               int32_t dropWhenQuiet) {
  uint32_t type;
  bool software;
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = res.GetNativePtr();
    // A reference to nothing loaded has no kind: no voice is made for it.
    if (r == nullptr) return nullptr;
    type = SndRes::Type(r);
    software = type == SND_C_RES_SAMPLE && SndRes::IsSoftwareCodec(r);
  }
  ManagerVoice* voice;
  if (type == SND_C_RES_SILENCE || type == SND_C_RES_MULTITRACK || software) {
    voice = Make<ManagerToolVoice>(res, param, priority, dropWhenQuiet);
  } else if (type == SND_C_RES_THEME) {
    voice = Make<ManagerThemeVoice>(res, param, priority, dropWhenQuiet);
  } else if (type == SND_C_RES_SYNTHESIS && g_synthVoiceMaker != nullptr) {
    voice = g_synthVoiceMaker(res, param, chain, priority, dropWhenQuiet);
  } else {
    // A sample for the audio processor, and every other type: its play fails unless it is a sample.
    voice = Make<ManagerHardwareVoice>(res, param, priority, dropWhenQuiet);
  }
  if (voice == nullptr) return nullptr;
  if (!List().PushBack(voice)) {
    voice->~ManagerVoice();
    SndTool::Free(voice);
    return nullptr;
  }
  return voice;
}
