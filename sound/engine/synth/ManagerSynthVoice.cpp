// The synthesis voice and the synthesis service (see ManagerSynthVoice.h).
#include "sound/engine/synth/ManagerSynthVoice.h"

#include <algorithm>
#include <new>

#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/play/MultitrackExt.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/Theme.h"
#include "sound/engine/play/ToolExt.h"
#include "sound/engine/play/sndresource.h"
#include "sound/engine/synth/CSynthManager.h"

namespace {

// Null and SND_C_NO_HANDLE both come out as nullptr, so callers need a single test. The cast back
// is exact only because StartSynth hands out its ManagerSynthVoice pointer as the void handle; a
// pointer to a base class must not be passed here.
ManagerSynthVoice* S(void* voice) {
  return voice != nullptr && voice != SND_C_NO_HANDLE ? static_cast<ManagerSynthVoice*>(voice) : nullptr;
}

// Called by the play layer's factory once Register has installed it. The effect chain is ignored
// at this point because CreatePath and PlaySynth receive it again when the path is built. A failed
// allocation gives null.
ManagerVoice* MakeSynthVoice(const SndResourceHandle& res, const _SoundParam& param, const RULOFXCHAININFO&,
                             int32_t priority, int32_t dropWhenQuiet) {
  using Voice = ManagerVoiceForVirtualPlayer<ManagerSynthVoice>;
  void* memory = SndTool::Alloc(sizeof(Voice));
  return memory != nullptr ? new (memory) Voice(res, param, priority, dropWhenQuiet) : nullptr;
}

// What the hardware side applies itself: unit pitch, full volume, centre.
void Neutral(_SoundParam& p) {
  p.rPitch = 0x10000;
  p.rVol = 0;
  p.ucPan = 64;
}

}  // namespace

namespace {

// Themes may hold themes: the depth is bounded, so that a theme that holds itself ends the walk.
constexpr uint32_t kMaxThemeDepth = 8;

// Count and rate are maximised separately, so a theme may report a pair that none of its parts
// has: a mono part at 48000 and a stereo part at 22050 give 2 channels at 48000.
_tdstToolFormatPCM OutputFormat(const _tdstBlockResourceMem* res, uint32_t depth) {
  if (res == nullptr) return {0, 0};
  switch (SndRes::Type(res)) {
    case SND_C_RES_SAMPLE: return {SndRes::Channels(res), SndRes::Rate(res)};
    case SND_C_RES_SYNTHESIS: return {SndRes::Word(res, SndSynth::kChannels), SndRes::Word(res, SndSynth::kRate)};
    // The largest channel count and, apart from it, the largest rate of its tracks.
    case SND_C_RES_MULTITRACK: return {SndRes::Multitrack::MaxChannels(res), SndRes::Multitrack::MaxFrequency(res)};
    case SND_C_RES_THEME: {
      _tdstToolFormatPCM most = {0, 0};
      // The outermost resource is depth 0, so themes at depths 0 to 7 are opened and one at depth
      // 8 adds only zeros, which leave the maxima unchanged.
      if (depth >= kMaxThemeDepth) return most;
      const uint32_t parts = ThemeRes::PartCount(res);
      for (uint32_t i = 0; i < parts; ++i) {
        const _tdstToolFormatPCM f = OutputFormat(ThemeRes::Part(res, i).ref.GetNativePtr(), depth + 1);
        most.ulNbChannels = std::max(most.ulNbChannels, f.ulNbChannels);
        most.ulFrequency = std::max(most.ulFrequency, f.ulFrequency);
      }
      return most;
    }
    default: return {0, 0};
  }
}

}  // namespace

_tdstToolFormatPCM SND_GetResourceOutputFormat(const _tdstBlockResourceMem* res) { return OutputFormat(res, 0); }

// ---- The voice --------------------------------------------------------------------------------------

ManagerSynthVoice::ManagerSynthVoice(const SndResourceHandle& res, const _SoundParam& param, int32_t priority,
                                     int32_t dropWhenQuiet)
    : ManagerToolVoice(res, param, priority, dropWhenQuiet) {
  // StartSynth checks this mark before it casts a factory-made voice down to ManagerSynthVoice.
  m_ePathKind = ePathSynth;
  // A positioned mono synthesis sound streams to a hardware voice when the renderer has them.
  {
    // The resource is read under the data lock, and the block ends the lock before the renderer
    // hooks are called.
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* r = res.GetNativePtr();
    bHwStreamCompatible =
        r != nullptr && (param.ulFlags & SND_C_PARAM_NO_POSITION) == 0 && SndRes::Word(r, SndSynth::kChannels) == 1 ? 1 : 0;
  }
  const Rulo::Private::SndManagerHooks& hooks = Rulo::Private::GetSndManagerHooks();
  const bool streams = hooks.hwStreamNew != nullptr && hooks.isHardwareStreamToolSupported != nullptr &&
                       hooks.isHardwareStreamToolSupported();
  // The switch needs all three: a compatible sound, a renderer with both hooks set and support
  // reported, and a first output that is still software.
  if (bHwStreamCompatible != 0 && streams && FirstOutputIsSoftware()) {
    // With bSoftware now 0, FirstOutputIsSoftware turns false. From here on CreatePath takes the
    // resource's own format instead of the mixer's, and PlaySynth neutralises the path's
    // parameters.
    m_pOutputs[0] = {0, -2};
    ++m_ulNbHwStreamOutputs;
  }
}

void ManagerSynthVoice::Register() { ManagerVoice::SetSynthVoiceMaker(MakeSynthVoice); }

bool ManagerSynthVoice::IsVoiceVirtual() const { return m_pPath == nullptr || m_lVirtualState == 3; }

bool ManagerSynthVoice::CreatePath(const _SoundParam& param, const RULOFXCHAININFO& chain) {
  // Neutral may overwrite pitch, volume and pan, so it works on a copy and the caller's parameters
  // survive.
  _SoundParam copy = param;
  _SND_tdstToolFormat format = {1, 1, 0, 0};
  if (FirstOutputIsSoftware()) {
    const ToolExt* ext = SND_GetToolExt();
    // A software output is mixed by the master mixer, so the path must produce that mixer's
    // format; without a mixer there is no format to build for and creation fails.
    if (ext == nullptr || ext->GetMasterMixer() == nullptr) return false;
    ext->GetMasterMixer()->GetOutputFormat(format);
  } else {
    _tdstToolFormatPCM pcm;
    {
      Rulo::DataLockGuard guard;
      pcm = SND_GetResourceOutputFormat(m_hResource.GetNativePtr());
    }
    format = {1, 1, pcm.ulNbChannels, pcm.ulFrequency};
    Neutral(copy);
  }
  SynthPath* path = nullptr;
  if (Create_SynthPath(path, &format, m_hResource, &copy, &chain) != 0) return false;
  m_pPath = path;
  return true;
}

int32_t ManagerSynthVoice::PlaySynth(_SoundParam& param, const RULOFXCHAININFO& chain, const _tdstSynthParam& synth) {
  // The path is built on the first start and reused by later ones, which is how several
  // excitations come to share one voice.
  if (m_pPath == nullptr && !CreatePath(param, chain)) return 0;
  _SoundParam copy = param;
  if (!FirstOutputIsSoftware()) Neutral(copy);
  SynthPath* path = Path();
  // Parameters, effects and occlusion are set before the excitation starts, so that its first
  // samples are already produced with them.
  path->SetPublicSndParam(&copy, 0);
  path->SetUserEffectParams(chain, 0);
  path->SetOccObstParams(&copy.stOccObst);
  int32_t result = 1;
  switch (synth.eType) {
    case SND_eSynthTypeImpact:
      // An impact on a virtual voice is skipped yet result stays 1, so the start counts as a
      // success. Rolling and scraping are started on the path even then.
      if (!IsVoiceVirtual()) result = path->StartImpacting(synth.u.stImpact);
      break;
    case SND_eSynthTypeRolling: result = path->StartRolling(synth.u.stRolling); break;
    case SND_eSynthTypeScraping: result = path->StartScraping(synth.u.stScraping); break;
    default: break;
  }
  // Only the first successful start connects the voice. A rolling added to a voice that already
  // plays an impact just joins the connected path.
  if (result != 0 && m_bConnected == 0) {
    if (m_ulNbHwStreamOutputs != 0) {
      // Hardware stream outputs go through the virtual player, which hands the stream tool the real
      // parameters: the path's are neutral.
      _SoundParam real = param;
      result = InternalPlay(&real, chain) ? 1 : 0;
    } else {
      result = ConnectToolVoice(chain) ? 1 : 0;
    }
    m_bConnected = 1;
  }
  return result;
}

// Stops one type of excitation but lets the path as a whole decide the voice's fate: as long as
// IsDone is false the voice lives on. After a 0, SynthesisExt::StopSynth deletes the voice.
int32_t ManagerSynthVoice::StopSynth(_tdeSynthType type) {
  SynthPath* path = Path();
  if (path != nullptr) {
    if (type == SND_eSynthTypeImpact) path->StopImpact();
    if (type == SND_eSynthTypeRolling) path->StopRolling();
    if (type == SND_eSynthTypeScraping) path->StopScraping();
  }
  if (path == nullptr || path->IsDone()) {
    Stop();
    return 0;
  }
  return 1;
}

bool ManagerSynthVoice::IsSynthImpacting() const { return Path() != nullptr && Path()->IsImpacting(); }
bool ManagerSynthVoice::IsSynthRolling() const { return Path() != nullptr && Path()->IsRolling(); }
bool ManagerSynthVoice::IsSynthScraping() const { return Path() != nullptr && Path()->IsScraping(); }

bool ManagerSynthVoice::SetParamSynthRolling(const SND_tdstSynthRollingParam& rolling) {
  // False tells SynthesisExt that the voice no longer plays, and it then deletes the voice.
  const bool playing = TestIsPlaying();
  if (playing) Path()->SetParam(rolling);
  return playing;
}

bool ManagerSynthVoice::SetParamSynthScraping(const SND_tdstSynthScrapingParam& scraping) {
  const bool playing = TestIsPlaying();
  if (playing) Path()->SetParam(scraping);
  return playing;
}

void ManagerSynthVoice::InternalStop(int32_t mode) {
  // Matches PlaySynth, which starts no impact on a virtual voice; rolling and scraping are not
  // stopped here.
  if (mode == 0 && Path() != nullptr) Path()->StopImpact();
  ManagerToolVoice::InternalStop(mode);
}

int32_t ManagerSynthVoice::InternalIsVirtualisable() const {
  // The channel is asked rather than this voice's path, because the manager keeps the records of
  // the excitations that share the voice there.
  return CSynthManager::GetInstance()->IsVoiceVirtualisable(static_cast<CSynthManager::CSynthChannel*>(m_pSynthChannel))
             ? 1
             : 0;
}

// ---- The service ------------------------------------------------------------------------------------

SynthesisExt* SND_GetSynthesisExt() {
  // Built on the first call and shared by every caller; the pointer stays owned by this function.
  static SynthesisExt ext;
  return &ext;
}

int32_t SynthesisExt::LoadSynthResource(const uint8_t* head, const uint8_t* data, uint32_t dataSize,
                                        _tdstSynthResourceMem* mem) {
  return SndSynth::LoadSynthResource(head, data, dataSize, mem);
}

void* SynthesisExt::StartSynth(void* voice, const _tduRefRes& res, int32_t a, _SoundParam& param,
                               const _tdstSynthParam& synth, void* channel, int32_t b, const RULOFXCHAININFO& chain) {
  // Held for the whole start, so creation, parameter setting and connection form one step for
  // other users of the tool lock.
  SndToolAutoLock lock;
  ManagerSynthVoice* v = S(voice);
  const bool created = v == nullptr;
  if (created) {
    ManagerVoice* made;
    {
      SndResourceHandle handle;
      {
        // The data lock covers only the making of the handle. It is released before the factory
        // runs, since the voice's constructor takes that lock itself.
        Rulo::DataLockGuard guard;
        handle = SndResourceHandle(res.m_index);
      }
      made = ManagerVoice::CreateManagerVoice(handle, param, chain, a, b);
      // The handle is emptied while the lock is held, so its destructor, which runs after the
      // guard is gone, has no reference left to drop.
      Rulo::DataLockGuard guard;
      handle = SndResourceHandle();
    }
    if (made == nullptr) return SND_C_NO_HANDLE;
    // The factory makes a synthesis voice for every synthesis resource, and nothing else for one.
    if (made->bIsToolVoice == 0 || static_cast<ManagerToolVoice*>(made)->m_ePathKind != ManagerToolVoice::ePathSynth) {
      ManagerVoice::DeleteManagerVoice(made);
      return SND_C_NO_HANDLE;
    }
    v = static_cast<ManagerSynthVoice*>(made);
  }
  // InternalIsVirtualisable passes this pointer to the synthesis manager, so it has to be in place
  // before PlaySynth may connect the voice.
  v->SetSynthChannelId(channel);
  // Only a voice made by this call is deleted on failure. An existing one may still carry other
  // excitations, so it is kept and its handle is returned even though the new excitation did not
  // start.
  if (v->PlaySynth(param, chain, synth) == 0 && created) {
    ManagerVoice::DeleteManagerVoice(v);
    return SND_C_NO_HANDLE;
  }
  return v;
}

int32_t SynthesisExt::StopSynth(void* voice, _tdeSynthType type) {
  SndToolAutoLock lock;
  ManagerSynthVoice* v = S(voice);
  if (v == nullptr) return 0;
  const int32_t result = v->StopSynth(type);
  // After a 0 the handle is dead and the caller must drop it.
  if (result == 0) ManagerVoice::DeleteManagerVoice(v);
  return result;
}

bool SynthesisExt::IsVoiceVirtual(void* voice) const {
  SndToolAutoLock lock;
  // A handle that is none counts as virtual, whereas the three playing queries below answer false
  // for it.
  return S(voice) == nullptr || S(voice)->IsVoiceVirtual();
}

bool SynthesisExt::IsSynthImpacting(void* voice) const {
  SndToolAutoLock lock;
  return S(voice) != nullptr && S(voice)->IsSynthImpacting();
}

bool SynthesisExt::IsSynthRolling(void* voice) const {
  SndToolAutoLock lock;
  return S(voice) != nullptr && S(voice)->IsSynthRolling();
}

bool SynthesisExt::IsSynthScraping(void* voice) const {
  SndToolAutoLock lock;
  return S(voice) != nullptr && S(voice)->IsSynthScraping();
}

bool SynthesisExt::SetParamSynthRolling(void* voice, const SND_tdstSynthRollingParam& rolling) {
  SndToolAutoLock lock;
  ManagerSynthVoice* v = S(voice);
  if (v == nullptr) return false;
  const bool ok = v->SetParamSynthRolling(rolling);
  // A false result from a real voice also ends it: the voice is deleted here, so the caller must
  // forget the handle.
  if (!ok) ManagerVoice::DeleteManagerVoice(v);
  return ok;
}

bool SynthesisExt::SetParamSynthScraping(void* voice, const SND_tdstSynthScrapingParam& scraping) {
  SndToolAutoLock lock;
  ManagerSynthVoice* v = S(voice);
  if (v == nullptr) return false;
  const bool ok = v->SetParamSynthScraping(scraping);
  // Same rule as for rolling: after false the handle must not be used again.
  if (!ok) ManagerVoice::DeleteManagerVoice(v);
  return ok;
}
