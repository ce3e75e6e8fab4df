// The sound manager over the renderer, the master mixer and the play layer's manager voices.
#include "sound/engine/output/SndManager.h"

#include <new>

#include "sound/engine/data/CMemoryManager.h"
#include "sound/engine/data/RuloDataHooks.h"
#include "sound/engine/graph/CSource.h"
#include "sound/engine/graph/sndtoollock.h"
#include "sound/engine/output/RWii.h"
#include "sound/engine/play/Theme.h"
#include "sound/engine/play/sndparam.h"
#include "sound/engine/play/sndresource.h"
#include "sound/engine/rulodefaultquorallocator.h"

namespace {

// Puts one locked entry point between the play layer and the audio renderer. InstallHooks() fills
// a table of small functions that look up the single manager at call time and forward to it. The
// manager answers either with a ManagerVoice, whose pointer is the handle, or with a hardware
// voice number from 0 to 31 that the renderer interprets. Hardware voices read their sample form
// from m_apHardwareForms, which the manager owns and replaces once the renderer has accepted a new
// one. Init() builds the renderer, virtual player, pools and mixer, and Desinit() takes them down
// after the voices.
SndManager* g_pManager = nullptr;
ManagerVoice* V(void* voice) { return static_cast<ManagerVoice*>(voice); }
// A handle can be empty in two ways, null or SND_C_NO_HANDLE. Anything else is taken for a live
// ManagerVoice, so a stale handle is not detected here.
bool IsVoice(void* voice) { return voice != nullptr && voice != SND_C_NO_HANDLE; }

}  // namespace

SndManager* SndManager::Instance() {
  // Built on first use and null only when memory runs out; the next call then tries again. The
  // construction does not start any output, which is left to Init().
  if (g_pManager == nullptr) {
    void* memory = RuloExt::Memory::Alloc(sizeof(SndManager), 4);
    if (memory == nullptr) return nullptr;
    g_pManager = new (memory) SndManager();
    SND_SetMultitrackExt(g_pManager);
    SND_SetThemeExt(g_pManager);
  }
  return g_pManager;
}

SndManager* SndManager::InstanceIfCreated() { return g_pManager; }

void SndManager::DestroyInstance() {
  if (g_pManager == nullptr) return;
  // The extension is withdrawn only if it is still this manager, so one installed by someone else
  // stays.
  if (SND_GetMultitrackExt() == g_pManager) SND_SetMultitrackExt(nullptr);
  g_pManager->~SndManager();
  RuloExt::Memory::Free(g_pManager, 4);
  g_pManager = nullptr;
}

namespace {

// What data loading asks of the output: the tool lock around its changes, and the project's engine
// configuration.
void LockToolsForData() { EnterCriticalSectionTool_(); }
// Pairs with LockToolsForData(): each lock must be followed by one unlock, since the mutex is
// recursive and counts its entries.
void UnlockToolsForData() { QuitCriticalSectionTool_(); }
// Uses g_pManager and not Instance(), so that a configuration call made without a manager reports
// 0 instead of creating one.
int32_t PostInitForData() { return g_pManager != nullptr ? g_pManager->PostInitEngineConf() : 0; }
void PostDesInitForData() {
  if (g_pManager != nullptr) g_pManager->PostDesInitEngineConf();
}

// The play layer's view of the manager.
SndManager* M() { return SndManager::Instance(); }
void* HookPlay(const _tduRefRes& res, _SoundParam* p, int32_t priority, int32_t drop, const RULOFXCHAININFO& chain) {
  // The null test covers a failed allocation in Instance(); the play layer then gets the same
  // empty handle as for a refused sound.
  return M() != nullptr ? M()->Play(res, p, priority, drop, chain) : SND_C_NO_HANDLE;
}
void HookStop(void* v) { M()->Stop(v); }
void HookPause(void* v) { M()->Pause(v); }
void HookResume(void* v) { M()->Resume(v); }
bool HookSetParam(void* v, _SoundParam* p, const RULOFXCHAININFO& chain) { return M()->SetParam(v, p, chain); }
float HookGetPos(void* v) { return M()->GetPos(v); }
bool HookTestIsPlaying(void* v, const CWaveMarkerParams& params) { return M()->TestIsPlaying(v, params); }
bool HookSetDynamic(void* v, int32_t dynamic) { return M()->SetDynamicVoice(v, dynamic); }
bool HookReferenced(void* v, uint32_t id, SND_AtomicRULOObjectType kind) {
  return M()->IsAtomicObjectReferencedByVoice(v, id, kind);
}
bool HookInit(const _SND_tdstToolFormat& format, _SND_tdstInitStruct* init) {
  return M() != nullptr && M()->Init(format, init);
}
// The manager goes with the play layer, so that the next start builds a fresh one.
void HookDesinit() {
  // Desinit() runs here and again from the destructor. The second pass finds no voices and no
  // renderer and leaves early.
  if (SndManager* m = SndManager::Instance()) m->Desinit();
  SndManager::DestroyInstance();
}
void HookSynchro() { M()->Synchro(); }
void* HookCreateMicro(_MicroParam* p, void* micro) { return M()->CreateMicro(p, micro); }
void HookSetMicroParam(void* micro, _MicroParam* p) { M()->SetMicroParam(micro, p); }
void HookDestroyMicro(void* micro) { M()->DestroyMicro(micro); }
void HookSetEffect(uint32_t effect) { M()->SetEffect(effect); }
bool HookAudioMode(int32_t mode) { return M()->IsAudioModeSupported(static_cast<_SND_tdeAudioMode>(mode)); }
float HookLatency() { return M()->GetRendererLatency(); }
uint32_t HookNbHardwareVoices(const _tdstBlockResourceMem* res) { return M()->GetResourceNbHardwareVoice(res); }
uint32_t HookModuleId(const _tdstBlockResourceMem* res) {
  // The renderer asks for the converted form, so a temporary one is built on the stack. Module 0
  // is the answer for anything that does not convert, such as a resource that is not a sample.
  _tdstSampleResourceMem form;
  const CAudioRenderer* r = M()->GetRenderer();
  return r != nullptr && SND_MakeSampleForm(res, &form) ? r->GetHardwareModuleId(form) : 0;
}
int32_t HookHwPlay(const _tduRefRes& res, _SoundParam* p, int32_t priority, int32_t drop, const RULOFXCHAININFO& chain) {
  return M()->PlayHardware(res, p, priority, drop, chain);
}
// Widens the number to pointer size before the cast; the renderer's Index() turns it back into the
// same number.
void* HwHandle(int32_t h) { return reinterpret_cast<void*>(static_cast<intptr_t>(h)); }
void HookHwStop(int32_t* h) {
  // The hardware hooks that go straight to the renderer take the tool lock themselves; those that
  // call a manager method leave it to that method.
  SndToolAutoLock guard;
  if (CAudioRenderer* r = M()->GetRenderer()) {
    // The renderer takes the address of a handle, so it gets a local one and the caller's number
    // stays unchanged.
    void* handle = HwHandle(*h);
    r->Stop(&handle);
  }
}
bool HookHwSetParam(int32_t h, _SoundParam* p, const RULOFXCHAININFO& chain) { return M()->SetParamHardware(h, p, chain); }
void HookHwPause(int32_t h) {
  SndToolAutoLock guard;
  if (CAudioRenderer* r = M()->GetRenderer()) r->Pause(HwHandle(h));
}
void HookHwResume(int32_t h) {
  SndToolAutoLock guard;
  if (CAudioRenderer* r = M()->GetRenderer()) r->Resume(HwHandle(h));
}
bool HookHwTestIsPlaying(int32_t* h) {
  SndToolAutoLock guard;
  CAudioRenderer* r = M()->GetRenderer();
  if (r == nullptr) return false;
  void* handle = HwHandle(*h);
  return r->TestIsPlaying(&handle);
}
float HookHwGetPos(int32_t h) {
  SndToolAutoLock guard;
  CAudioRenderer* r = M()->GetRenderer();
  // -1.0f means that there is no position, as in GetPos() for an empty handle.
  return r != nullptr ? r->GetPos(HwHandle(h)) : -1.0f;
}
int32_t HookHwStreamNew(CTool* tool, const _tduRefRes& res, int32_t priority, uint32_t output, _SoundParam* p,
                        const RULOFXCHAININFO&) {
  // Returns a voice number, or a negative code: -1 when no voice is free and -2 for other
  // failures.
  return M()->NewHardwareStream(tool, res, priority, output, p);
}
bool HookHwStreamSetParam(int32_t h, _SoundParam* p, const RULOFXCHAININFO&) { return M()->SetParamHardwareStream(h, p); }
bool HookHwStreamSetResource(int32_t h, const _tduRefRes& res) { return M()->SetResourceHardwareStream(h, res); }
bool HookSpeakerBus() { return M()->GetRenderer() != nullptr && M()->GetRenderer()->IsSpeakerBusSupportedByHardware(); }
int32_t HookSpeakerAngle(int32_t speaker) {
  return M()->GetRenderer() != nullptr ? M()->GetRenderer()->GetSpeakerBusAngle(static_cast<_tdeSpeaker>(speaker)) : 0;
}
// Multitrack resources convert through the manager's multitrack extension, made on first use.
bool HookLoadMultiTrack(const uint8_t* disk, uint8_t* memory, uint8_t* data, uint32_t size) {
  return M() != nullptr && M()->LoadMultiTrackResource(disk, memory, nullptr, data, size);
}
bool HookStreamTools() { return M()->GetRenderer() != nullptr && M()->GetRenderer()->IsHardwareStreamToolSupported(); }

}  // namespace

void SndManager::InstallHooks() {
  // The functions find the manager when they are called, so the table holds no pointer to it and
  // stays usable after DestroyInstance() and a new Instance().
  Rulo::Private::SndManagerHooks h;
  h.play = HookPlay;
  h.stop = HookStop;
  h.pause = HookPause;
  h.resume = HookResume;
  h.setParam = HookSetParam;
  h.getPos = HookGetPos;
  h.testIsPlaying = HookTestIsPlaying;
  h.setDynamicVoice = HookSetDynamic;
  h.isAtomicObjectReferencedByVoice = HookReferenced;
  h.init = HookInit;
  h.desinit = HookDesinit;
  h.synchro = HookSynchro;
  h.createMicro = HookCreateMicro;
  h.setMicroParam = HookSetMicroParam;
  h.destroyMicro = HookDestroyMicro;
  h.setEffect = HookSetEffect;
  h.isAudioModeSupported = HookAudioMode;
  h.getRendererLatency = HookLatency;
  h.isHardwareStreamToolSupported = HookStreamTools;
  h.getResourceNbHardwareVoice = HookNbHardwareVoices;
  h.getHardwareModuleId = HookModuleId;
  h.hwPlay = HookHwPlay;
  h.hwStop = HookHwStop;
  h.hwSetParam = HookHwSetParam;
  h.hwPause = HookHwPause;
  h.hwResume = HookHwResume;
  h.hwTestIsPlaying = HookHwTestIsPlaying;
  h.hwGetPos = HookHwGetPos;
  h.hwStreamNew = HookHwStreamNew;
  h.hwStreamSetParam = HookHwStreamSetParam;
  h.hwStreamSetResource = HookHwStreamSetResource;
  h.isSpeakerBusSupported = HookSpeakerBus;
  h.getSpeakerBusAngle = HookSpeakerAngle;
  Rulo::Private::SetSndManagerHooks(&h);
  // These entries are written straight into the shared table. Desinit() clears just the four lock
  // and configuration entries that Init() adds, so the load and unload entries set here stay.
  Rulo::Private::DataLoadHooks& data = Rulo::Private::GetDataLoadHooks();
  data.loadResourceKind[SND_C_RES_MULTITRACK] = HookLoadMultiTrack;
  // The atomic-object unloader hands resources and sound data back to the manager.
  data.unloadResource = [](_tdstBlockResourceMem* resource) {
    if (M() != nullptr) M()->UnloadResource(reinterpret_cast<_tdstSampleResourceMem*>(resource));
  };
  data.unloadSndData = [](SndData* d) {
    if (M() != nullptr) M()->UnloadSndData(d);
  };
}

// Covers a manager destroyed without an earlier Desinit(). After an earlier one it finds little
// left to do.
SndManager::~SndManager() { Desinit(); }


bool SndManager::Init(const _SND_tdstToolFormat& format, _SND_tdstInitStruct* init) {
  SndToolAutoLock guard;
  // A second Init() changes nothing and reports success; the format and init data of that call are
  // ignored.
  if (m_pRenderer != nullptr) return true;
  if (Create_RWii(&m_pRenderer, format, init) == 0) return false;
  // Comes after the renderer because GetMaxAudibleVoices() asks it and would return 0 without one,
  // which would size the player for no voices.
  if (InitVirtualPlayer(GetMaxAudibleVoices()) == 0) return false;
  SND_SetVirtualPlayer(&GetVirtualPlayer());
  // The block caches of the multitrack demultiplexer's track buffers.
  if (!CMemoryManager::InitializeBlockMemoryPool() || !CDataMemoryManager::InitializeDataBlockMemoryPool()) return false;
  Rulo::Private::DataLoadHooks& data = Rulo::Private::GetDataLoadHooks();
  // Set before the mixer is built. Desinit() recognises its own entries by comparing toolLock, so
  // the four have to be set and cleared together.
  data.toolLock = LockToolsForData;
  data.toolUnlock = UnlockToolsForData;
  data.postInitEngineConf = PostInitForData;
  data.postDesInitEngineConf = PostDesInitForData;
  if (InitMixer(format) != 1) return false;
  // Makes the mixer the renderer's child, which RWii::GetData() pulls. Until this succeeds each
  // pull gives silence. The failure returns in this method undo nothing: Desinit() takes down what
  // was built.
  m_lMixerChildId = m_pRenderer->AddChild(GetMasterMixer());
  if (m_lMixerChildId == -1) return false;
  // The renderer picked its software mode from the console's setting when it was constructed; the
  // tools have to mix in the same one.
  SetAudioModeTool(m_pRenderer->GetSoftwareAudioMode());
  SND_SetToolExt(this);
  SND_SetClientBufferExt(this);
  return true;
}

void SndManager::Desinit() {
  SndToolAutoLock guard;
  // The voices go before the mixer they feed (they leave it as they stop).
  RuloVector<ManagerVoice*>& voices = ManagerVoice::List();
  // The loop ends because DeleteManagerVoice() takes the voice off this list. Working from the
  // last entry means that no index goes stale as the list shrinks.
  while (voices.Size() > 0) {
    ManagerVoice* v = voices[voices.Size() - 1];
    v->Stop();
    ManagerVoice::DeleteManagerVoice(v);
  }
  DeleteAllBuffers();
  for (uint32_t i = 0; i < 32; ++i) FreeHardwareForm(i);
  // Each shared pointer is cleared only if it still leads to this manager, and the virtual
  // player's before DesInit(), so that nobody reaches it through the global while it shuts down.
  if (SND_GetVirtualPlayer() == &GetVirtualPlayer()) SND_SetVirtualPlayer(nullptr);
  GetVirtualPlayer().DesInit();
  if (SND_GetToolExt() == this) SND_SetToolExt(nullptr);
  if (SND_GetClientBufferExt() == this) SND_SetClientBufferExt(nullptr);
  // Without a renderer Init() never got past its first step, or this is a second pass. Hooks and
  // pools were then not set up or are already gone, so only the mixer is left.
  if (m_pRenderer == nullptr) {
    DestroyMixer();
    return;
  }
  // The mixer is detached before the renderer is destroyed and outlives it, so the renderer never
  // holds a pointer to a dead child.
  if (m_pRenderer->GetChild() != nullptr) m_pRenderer->RemoveChild(m_pRenderer->GetChildID());
  m_lMixerChildId = -1;
  Rulo::Private::DataLoadHooks& data = Rulo::Private::GetDataLoadHooks();
  if (data.toolLock == LockToolsForData) {
    data.toolLock = nullptr;
    data.toolUnlock = nullptr;
    data.postInitEngineConf = nullptr;
    data.postDesInitEngineConf = nullptr;
  }
  Destroy_RWii(&m_pRenderer);
  DestroyMixer();
  // The pools end last and in the reverse order of their start, after the voices and the mixer
  // that could still hold blocks from them.
  CDataMemoryManager::TerminateDataBlockMemoryPool();
  CMemoryManager::TerminateBlockMemoryPool();
}

bool SndManager::IsAudioModeSupported(_SND_tdeAudioMode mode) const {
  SndToolAutoLock guard;
  return m_pRenderer != nullptr && m_pRenderer->IsHardwareAudioModeSupported(mode);
}

void* SndManager::Play(const _tduRefRes& res, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                       const RULOFXCHAININFO& chain) {
  SndToolAutoLock guard;
  if (param == nullptr) return SND_C_NO_HANDLE;
  ManagerVoice* voice =
      ManagerVoice::CreateManagerVoice(SndResourceHandle(res.m_index), *param, chain, priority, dropWhenQuiet);
  if (voice == nullptr) return SND_C_NO_HANDLE;
  // On success the ManagerVoice pointer itself is the handle. It stays valid until Stop(), or
  // until TestIsPlaying() or SetParam() returns false, because each of these deletes the voice. A
  // voice that refuses to start is deleted at once.
  if (voice->Play(param, chain)) return voice;
  ManagerVoice::DeleteManagerVoice(voice);
  return SND_C_NO_HANDLE;
}

uint32_t SndManager::GetMaxAudibleVoices() const { return m_pRenderer != nullptr ? m_pRenderer->GetMaxAudibleVoices() : 0; }

void SndManager::Synchro() {
  SndToolAutoLock guard;
  // The virtual player is brought up to date first, then the renderer passes the step on to the
  // sample layer.
  GetVirtualPlayer().Synchro();
  if (m_pRenderer != nullptr) m_pRenderer->Synchro();
}

uint32_t SndManager::GetResourceNbHardwareVoice(const _tdstBlockResourceMem* resource) const {
  SndToolAutoLock guard;
  // An unresolved resource counts as zero voices. ThemeNbHardwareVoice() relies on this when it
  // passes on a part whose pointer is null.
  if (m_pRenderer == nullptr || resource == nullptr) return 0;
  switch (SndRes::Type(resource)) {
    case SND_C_RES_SAMPLE:
      return m_pRenderer->GetNbRequiredHardwareVoices(SndRes::Channels(resource),
                                                      static_cast<_SND_tdeTypeZip>(SndRes::Codec(resource)));
    case SND_C_RES_MULTITRACK: {
      // The tracks play together, so their needs add up: two stereo DSP-ADPCM tracks and one track
      // of codec 1 need 2 + 2 + 1 = 5 voices.
      uint32_t sum = 0;
      for (uint32_t i = 0; i < SndRes::Multitrack::TrackCount(resource); ++i) {
        const _tdstMultiTrackElement e = SndRes::Multitrack::Element(resource, i);
        sum += m_pRenderer->GetNbRequiredHardwareVoices(e.ulNbChannels, static_cast<_SND_tdeTypeZip>(e.ulCodec));
      }
      return sum;
    }
    case SND_C_RES_THEME: return ThemeNbHardwareVoice(resource, 0);
    // A synthesis voice streams one mono output.
    case SND_C_RES_SYNTHESIS:
      return m_pRenderer->IsHardwareStreamToolSupported() ? m_pRenderer->GetNbRequiredHardwareVoices(1, static_cast<_SND_tdeTypeZip>(1))
                                                          : 0;
    default: return 0;
  }
}

// The most any part of the theme needs; themes nest, the depth is bounded.
uint32_t SndManager::ThemeNbHardwareVoice(const _tdstBlockResourceMem* theme, uint32_t depth) const {
  uint32_t most = 0;
  // The first call has depth 0, so eight levels are looked at and deeper ones count as zero. This
  // also ends the recursion for a theme that contains itself.
  if (depth >= 8) return most;
  for (uint32_t i = 0; i < ThemeRes::PartCount(theme); ++i) {
    const _tdstBlockResourceMem* part = ThemeRes::Part(theme, i).ref.GetNativePtr();
    // A nested theme is followed here and not through GetResourceNbHardwareVoice(), which would
    // start again at depth 0 and lose the bound.
    const uint32_t need = part != nullptr && SndRes::Type(part) == SND_C_RES_THEME ? ThemeNbHardwareVoice(part, depth + 1)
                                                                                  : GetResourceNbHardwareVoice(part);
    // The largest need wins and nothing is added up: parts that need 2, 5 and 1 voices give 5.
    if (need > most) most = need;
  }
  return most;
}

void SndManager::FreeHardwareForm(uint32_t i) {
  // An index out of range or an empty slot is ignored, and a freed slot is set to null, so a
  // repeated call cannot free the same form twice.
  if (i >= 32 || m_apHardwareForms[i] == nullptr) return;
  RuloExt::Memory::Free(m_apHardwareForms[i], 4);
  m_apHardwareForms[i] = nullptr;
}

void SndManager::ToHardwareParam(_SoundParam* param, SND_tdstHwVoiceParam& out) const {
  _PrivateSoundParam priv{};
  // The format chosen here has to be the one the renderer uses when it reads the result; both come
  // from GetPositionFormatForRenderer(). The callers have already refused a null param, which is
  // read without a test below.
  const _tdePositionFormat format = m_pRenderer != nullptr ? m_pRenderer->GetPositionFormatForRenderer() : SND_ePositionPan;
  SND_fn_vSndParToPrivSndPar(param, &priv, format);
  out = SND_tdstHwVoiceParam{};
  out.rVol = priv.rVol;
  out.rPitch = priv.rPitch;
  // The position fields are read according to the format they were filled in. An angle has no pan
  // value to copy, so the fixed 64 is used, and the Dolby value is passed on for the
  // pan-with-Dolby format alone.
  out.ucPan = format == SND_ePositionAngle ? 64 : priv.uPosition.ucPan;
  out.ucDolby = format == SND_ePositionPanDolby ? priv.uPosition.ucDolby : 0;
  out.stOccObst = param->stOccObst;
  out.pvGameObject = param->pvGameObject;
  out.pvObjectType = param->pvObjectType;
  out.pvUserData = param->pvUserData;
  out.lEventId = param->lSoundRequestId;
}

int32_t SndManager::PlayHardware(const _tduRefRes& res, _SoundParam* param, int32_t priority, int32_t,
                                 const RULOFXCHAININFO&) {
  SndToolAutoLock guard;
  if (m_pRenderer == nullptr || param == nullptr) return -1;
  // On the heap and not on the stack because the voice goes on reading the form after this call.
  // From here each exit must either free it or store it in its slot.
  auto* form = static_cast<_tdstSampleResourceMem*>(RuloExt::Memory::Alloc(sizeof(_tdstSampleResourceMem), 4));
  if (form == nullptr) return -1;
  bool made;
  {
    // The data lock covers just the lookup and conversion of the resource and is released before
    // the renderer is called.
    Rulo::DataLockGuard data;
    made = SND_MakeSampleForm(res.GetNativePtr(), form);
  }
  SND_tdstHwVoiceParam hw;
  ToHardwareParam(param, hw);
  // A sample that could not be converted becomes -1 here and so shares the cleanup below with a
  // refused voice.
  const int32_t handle = made ? m_pRenderer->Play(form, &hw, priority, 0) : -1;
  if (handle < 0 || handle >= 32) {
    RuloExt::Memory::Free(form, 4);
    return -1;
  }
  // The voice plays from this form; the one the voice had before is no longer read.
  FreeHardwareForm(static_cast<uint32_t>(handle));
  // The voice number doubles as the slot index. The slot owns the form until the next sound on
  // that voice or until Desinit().
  m_apHardwareForms[handle] = form;
  return handle;
}

int32_t SndManager::NewHardwareStream(CTool* tool, const _tduRefRes& res, int32_t priority, uint32_t output,
                                      _SoundParam* param) {
  SndToolAutoLock guard;
  if (m_pRenderer == nullptr || param == nullptr || tool == nullptr) return -2;
  auto* form = static_cast<_tdstSampleResourceMem*>(RuloExt::Memory::Alloc(sizeof(_tdstSampleResourceMem), 4));
  if (form == nullptr) return -2;
  bool made;
  {
    Rulo::DataLockGuard data;
    made = SND_MakeSampleForm(res.GetNativePtr(), form);
  }
  // A stream of no sample (a synthesis voice's) has no voice words of its own: the voice goes without.
  if (!made) {
    // Not an error: the call goes on with a null form, and the slot of the new voice then stays
    // empty.
    RuloExt::Memory::Free(form, 4);
    form = nullptr;
  }
  SND_tdstHwVoiceParam hw;
  ToHardwareParam(param, hw);
  const int32_t handle = m_pRenderer->GetNewHardwareStreamTool(tool, form, priority, static_cast<int32_t>(output), hw);
  // The renderer did not take the voice, so the form is still owned here. Its own negative code is
  // kept, which lets the caller tell "no free voice" (-1) from the other failures (-2).
  if (handle < 0 || handle >= 32) {
    RuloExt::Memory::Free(form, 4);
    return handle < 0 ? handle : -2;
  }
  FreeHardwareForm(static_cast<uint32_t>(handle));
  // Stored before the parameters are applied. If these are refused the stream stops, but the form
  // has an owner and goes with the next use of the slot or with Desinit().
  m_apHardwareForms[handle] = form;
  // A refused parameter set stops the stream tool again.
  if (!m_pRenderer->SetParamHardwareStreamTool(reinterpret_cast<void*>(static_cast<intptr_t>(handle)), &hw)) return -2;
  return handle;
}

bool SndManager::SetParamHardwareStream(int32_t handle, _SoundParam* param) {
  SndToolAutoLock guard;
  if (m_pRenderer == nullptr || param == nullptr) return false;
  SND_tdstHwVoiceParam hw;
  ToHardwareParam(param, hw);
  // On false the renderer has already stopped the stream if there was one, so the caller must not
  // use the handle again.
  return m_pRenderer->SetParamHardwareStreamTool(reinterpret_cast<void*>(static_cast<intptr_t>(handle)), &hw);
}

bool SndManager::SetResourceHardwareStream(int32_t handle, const _tduRefRes& res) {
  SndToolAutoLock guard;
  // The handle is range-checked here because it indexes the form table below as well as the
  // renderer's voices.
  if (m_pRenderer == nullptr || handle < 0 || handle >= 32) return false;
  auto* form = static_cast<_tdstSampleResourceMem*>(RuloExt::Memory::Alloc(sizeof(_tdstSampleResourceMem), 4));
  if (form == nullptr) return false;
  bool made;
  {
    Rulo::DataLockGuard data;
    made = SND_MakeSampleForm(res.GetNativePtr(), form);
  }
  // The new form is offered while the old one is still in place. If the conversion fails or the
  // voice does not exist, the new form is freed and the old one stays in its slot.
  if (!made || !m_pRenderer->UpdateResHardwareStreamTool(reinterpret_cast<void*>(static_cast<intptr_t>(handle)), form)) {
    RuloExt::Memory::Free(form, 4);
    return false;
  }
  // The voice reads the new form from now on: the old one can go.
  FreeHardwareForm(static_cast<uint32_t>(handle));
  m_apHardwareForms[handle] = form;
  return true;
}

bool SndManager::SetParamHardware(int32_t handle, _SoundParam* param, const RULOFXCHAININFO&) {
  SndToolAutoLock guard;
  if (m_pRenderer == nullptr || param == nullptr) return false;
  SND_tdstHwVoiceParam hw;
  ToHardwareParam(param, hw);
  // A false result means that the change was refused; unlike the stream variant, nothing is
  // stopped or freed here.
  return m_pRenderer->SetParam(reinterpret_cast<void*>(static_cast<intptr_t>(handle)), &hw);
}

void SndManager::Stop(void* voice) {
  SndToolAutoLock guard;
  if (!IsVoice(voice)) return;
  // Stop first, then delete: the voice has to leave the mixer before its memory goes. The caller's
  // handle dangles afterwards and must be dropped.
  V(voice)->Stop();
  ManagerVoice::DeleteManagerVoice(V(voice));
}

void SndManager::Pause(void* voice) const {
  SndToolAutoLock guard;
  if (IsVoice(voice)) V(voice)->Pause();
}

void SndManager::Resume(void* voice) const {
  SndToolAutoLock guard;
  if (IsVoice(voice)) V(voice)->Resume();
}

float SndManager::GetPos(void* voice) const {
  SndToolAutoLock guard;
  return IsVoice(voice) ? V(voice)->GetPos() : -1.0f;
}

bool SndManager::TestIsPlaying(void* voice, const CWaveMarkerParams&) {
  SndToolAutoLock guard;
  if (!IsVoice(voice)) return false;
  if (V(voice)->TestIsPlaying()) return true;
  // Asking has a side effect: a voice that has finished is deleted as soon as this reports false.
  // The caller must then forget the handle and neither ask again nor stop it.
  ManagerVoice::DeleteManagerVoice(V(voice));
  return false;
}

bool SndManager::SetParam(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain) {
  SndToolAutoLock guard;
  if (!IsVoice(voice)) return false;
  if (V(voice)->SetParam(param, chain)) return true;
  // A refused change deletes the voice, so false means that the handle is dead, just as in
  // TestIsPlaying().
  ManagerVoice::DeleteManagerVoice(V(voice));
  return false;
}

bool SndManager::SetDynamicVoice(void* voice, int32_t dynamic) {
  if (IsVoice(voice)) V(voice)->SetDynamic(dynamic);
  // True also for an empty handle, so the result does not show whether there was a voice to
  // change.
  return true;
}

bool SndManager::IsAtomicObjectReferencedByVoice(void* voice, uint32_t id, SND_AtomicRULOObjectType kind) {
  SndToolAutoLock guard;
  return IsVoice(voice) && V(voice)->IsAtomicObjectReferenced(id, kind);
}

void* SndManager::CreateMicro(_MicroParam* param, void* micro) const {
  SndToolAutoLock guard;
  if (m_pRenderer != nullptr) m_pRenderer->CreateMicro(param);
  // The handle passed in is handed back unchanged, with or without a renderer; no new object is
  // made for it here.
  return micro;
}

void SndManager::SetMicroParam(void*, _MicroParam* param) const {
  SndToolAutoLock guard;
  if (m_pRenderer != nullptr) m_pRenderer->SetMicroParam(param);
}

void SndManager::DestroyMicro(void*) const {
  SndToolAutoLock guard;
  if (m_pRenderer != nullptr) m_pRenderer->DestroyMicro();
}

void SndManager::SetEffect(uint32_t effect) const {
  SndToolAutoLock guard;
  if (m_pRenderer != nullptr) m_pRenderer->SetEffect(effect);
}

uint32_t SndManager::GetResourceNbHardwareVoice(const _tdstSampleResourceMem& resource) const {
  SndToolAutoLock guard;
  // The same question for a form that is already converted. Only samples have such a count, so any
  // other type gives 0.
  if (m_pRenderer == nullptr || resource.stHead.ulType != SND_C_RES_SAMPLE) return 0;
  return m_pRenderer->GetNbRequiredHardwareVoices(resource.ulNbChannels, resource.eCodec);
}

bool SndManager::LoadSampleResource(const _tdstBlockResourceDisk* disk, _tdstSampleResourceMem* mem, char* extra,
                                    char* data, uint32_t dataSize) const {
  return m_pRenderer != nullptr && m_pRenderer->LoadSampleResource(disk, mem, extra, data, dataSize);
}

void SndManager::UnloadResource(_tdstSampleResourceMem* mem) const {
  if (mem == nullptr) return;
  // The type is tested before it is overwritten below. Once it is SND_C_RES_NONE, a second unload
  // of the same resource no longer reaches the renderer.
  if (mem->stHead.ulType == SND_C_RES_SAMPLE && m_pRenderer != nullptr)
    m_pRenderer->UnLoadSampleResource(mem);
  mem->stHead.ulType = SND_C_RES_NONE;
}

void SndManager::UnloadSndData(SndData* data) const {
  if (m_pRenderer != nullptr) m_pRenderer->UnloadSndData(data);
}

float SndManager::GetRendererLatency() const { return m_pRenderer != nullptr ? m_pRenderer->GetLatency() : 0.0f; }

int32_t SndManager::PostInitEngineConf() {
  SndToolAutoLock guard;
  // 0 means failure and 1 success. The steps below stop at the first failure without undoing the
  // earlier ones.
  if (m_pRenderer == nullptr) return 0;
  // Streamed samples read through the source module, which starts once the project's settings are in.
  if (!SND_fn_bInitSourceModule()) return 0;
  if (!m_pRenderer->PostInitEngineConf()) return 0;
  const _tdstHwModuleInfo* table = nullptr;
  uint32_t count = 0;
  m_pRenderer->GetHardwareModuleInfo(&table, &count);
  // The table comes from the renderer, whose own PostInitEngineConf() has just written the voice
  // count. An empty table leaves the virtual player with the settings it got in Init().
  if (table != nullptr && count != 0) GetVirtualPlayer().SetHwModuleInfo(GetMaxAudibleVoices(), table, count);
  return 1;
}

void SndManager::PostDesInitEngineConf() const {
  SndToolAutoLock guard;
  // The reverse of the start: the renderer lets go first, then the source module that streamed
  // samples read through is shut down. The module's shutdown is called even when there is no
  // renderer.
  if (m_pRenderer != nullptr) m_pRenderer->PostDesInitEngineConf();
  SND_fn_vDesInitSourceModule();
}
