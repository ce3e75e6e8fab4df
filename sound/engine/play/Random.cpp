// Randoms (see Containers.h): one child (or a silence) per play, chosen by weight with repeats barred,
// or shuffled so that every element plays once per cycle. The choice state lives in the resource
// (native words the loader set at kRandomState), shared by every play of it.
#include <new>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/graph/CTool.h"
#include "sound/engine/play/Containers.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndplay.h"
#include "sound/engine/play/sndslots.h"

namespace {

namespace RL = Rulo::ResourceLayout;

// Picks one element, or a silence, for a random resource and wraps the started child in a small
// voice whose handle the caller polls, pauses and stops. Choosing runs under the data lock and
// updates the history kept inside the resource, so two plays of the same random influence each
// other's picks. The weighted and the shuffled draw share the state words but use them
// differently. Polled calls are forwarded to the child; a false answer means the voice has been
// freed and its handle must be dropped.
constexpr uint32_t kElementSize = 16;
// These are word offsets from kRandomState, so their order is part of the memory layout. In the
// weighted draw eLastChoice is an element index, or -1 for silence; the shuffled draw writes it
// just when a cycle closes.
enum StateWord : uint32_t { eResetPending, eLastChoice, eLastElement, eChoicesLeft, eGuard, eSilenceTaken };

// The random's block, read and written under the data lock.
struct RandomBlock {
  // Borrowed from GetNativePtr, so a block must not outlive the lock it was made under.
  uint8_t* res;
  uint32_t Count() const { return SndRes::Word(Res(), 0x1C); }
  int32_t SilenceWeight() const { return static_cast<int32_t>(SndRes::Word(Res(), 0x20)); }
  uint32_t SilenceMayRepeat() const { return SndRes::Word(Res(), 0x24); }
  uint32_t Shuffle() const { return SndRes::Word(Res(), 0x28); }
  int32_t State(StateWord w) const { return static_cast<int32_t>(Rulo::ReadRef(res, RL::kRandomState + 4 * w)); }
  void SetState(StateWord w, int32_t v) const { Rulo::WriteRef(res, RL::kRandomState + 4 * w, static_cast<uint32_t>(v)); }
  // Each record holds reference, weight, may-repeat flag and played flag at offsets 0, 4, 8 and
  // 12. The list offset counts from the end of the resource head, hence the added head size.
  uint32_t ElementAt(uint32_t i) const {
    return Rulo::kResourceMemHeadSize + SndRes::Word(Res(), RL::kContainerListOffset) + i * kElementSize;
  }
  _tduRefRes Ref(uint32_t i) const { return _tduRefRes{Rulo::ReadRef(res, ElementAt(i))}; }
  int32_t Weight(uint32_t i) const { return static_cast<int32_t>(Rulo::ReadBE32(res, ElementAt(i) + 4)); }
  uint32_t MayRepeat(uint32_t i) const { return Rulo::ReadBE32(res, ElementAt(i) + 8); }
  uint32_t Played(uint32_t i) const { return Rulo::ReadBE32(res, ElementAt(i) + 12); }
  void SetPlayed(uint32_t i, uint32_t v) const { Rulo::WriteBE32(res, ElementAt(i) + 12, v); }
  const _tdstBlockResourceMem* Res() const { return reinterpret_cast<const _tdstBlockResourceMem*>(res); }
};

// Subtracts weights from a random number until one covers the rest. With a silence weight of
// 0x4000 and two elements of 0x6000, a draw of 0x9000 leaves 0x5000 and picks element 0. If
// element 0 is barred its weight still comes off, leaving -0x1000, so element 1 takes over its
// share.
_tduRefRes ChooseWeighted(const RandomBlock& b) {
  const int32_t count = static_cast<int32_t>(b.Count());
  // -2 equals neither an element index nor the -1 of silence, so it bars nothing.
  int32_t barred = -2;
  // Kept across silences: after element 2 and then a silence, element 2 is still barred if it may
  // not repeat.
  const int32_t lastElement = b.State(eLastElement);
  if (lastElement >= 0 && lastElement < count && b.MayRepeat(static_cast<uint32_t>(lastElement)) == 0) barred = lastElement;
  int32_t guard = -2;
  const int32_t lastChoice = b.State(eLastChoice);
  if (lastChoice >= 0 && lastChoice < count && b.MayRepeat(static_cast<uint32_t>(lastChoice)) == 0) {
    guard = lastChoice;
  } else if (lastChoice == -1 && b.SilenceMayRepeat() == 0) {
    guard = -1;
  }
  int32_t c = SND_fn_rGetRandomSnd(0x10000);
  int32_t chosen = -1;
  if (!(c < b.SilenceWeight() && guard != -1)) {
    c -= b.SilenceWeight();
    chosen = -2;
    for (int32_t f = 0; f < count; ++f) {
      const int32_t w = b.Weight(static_cast<uint32_t>(f));
      if (c <= w && f != barred) {
        chosen = f;
        break;
      }
      c -= w;
    }
    // Nothing chosen: element 0, unless it may not follow itself.
    if (chosen == -2) chosen = guard == 0 || count == 0 ? -1 : 0;
  }
  b.SetState(eLastChoice, chosen);
  if (chosen >= 0) b.SetState(eLastElement, chosen);
  return chosen >= 0 ? b.Ref(static_cast<uint32_t>(chosen)) : _tduRefRes{0};
}

// Draws a rank k among the choices left, then finds the element by counting unplayed ones; an
// untaken silence has the highest rank. With three elements and a silence at the start of a cycle,
// a draw of 0x8000 gives x = 0.5 and k = 2, which is element 2. Once element 0 has been played,
// rank 0 means element 1.
_tduRefRes fn_GetShuffleElement(const RandomBlock& b) {
  const uint32_t count = b.Count();
  const int32_t choicesLeft = b.State(eChoicesLeft);
  if (choicesLeft <= 0) return _tduRefRes{0};
  const float x = static_cast<float>(SND_fn_rGetRandomSnd(0x10000)) / 65536.0f;
  int32_t k = static_cast<int32_t>(x * static_cast<float>(choicesLeft));
  if (x == 1.0f) k -= 1;
  if (k >= choicesLeft) k = choicesLeft - 1;
  if (k < 0) k = 0;
  // At the first draw of a cycle nothing is played, so rank and element index agree and k can be
  // compared with the choice that closed the last cycle. On a match k moves to its neighbour,
  // wrapping to 0.
  if (b.State(eGuard) != 0 && b.State(eLastChoice) != -2 && k == b.State(eLastChoice)) {
    b.SetState(eGuard, 0);
    k = k == choicesLeft - 1 ? 0 : k + 1;
  }
  if (b.SilenceWeight() > 0 && k == choicesLeft - 1 && b.State(eSilenceTaken) == 0) {
    b.SetState(eSilenceTaken, 1);
    b.SetState(eChoicesLeft, choicesLeft - 1);
    if (choicesLeft - 1 == 0) {
      // Silence has no index, so the element count stands for it: that is its rank when a cycle
      // opens, which the repeat test above compares against.
      b.SetState(eLastChoice, static_cast<int32_t>(count));
      b.SetState(eResetPending, 1);
    }
    return _tduRefRes{0};
  }
  int32_t unplayed = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (b.Played(i) != 0) continue;
    if (unplayed++ != k) continue;
    b.SetPlayed(i, 1);
    b.SetState(eChoicesLeft, choicesLeft - 1);
    if (choicesLeft - 1 == 0) {
      b.SetState(eLastChoice, static_cast<int32_t>(i));
      // The played flags stay set until the next choice, which sees this word and opens a new
      // cycle.
      b.SetState(eResetPending, 1);
    }
    return b.Ref(i);
  }
  return _tduRefRes{0};
}

_tduRefRes ChooseShuffled(const RandomBlock& b) {
  if (b.State(eResetPending) != 0) {
    for (uint32_t i = 0; i < b.Count(); ++i) b.SetPlayed(i, 0);
    b.SetState(eResetPending, 0);
    b.SetState(eChoicesLeft, static_cast<int32_t>(b.Count()) + (b.SilenceWeight() > 0 ? 1 : 0));
    b.SetState(eGuard, 1);
    b.SetState(eSilenceTaken, 0);
  }
  return fn_GetShuffleElement(b);
}

// The child handle counts just while silent is 0, so test silent before using it.
struct RandomVoice {
  void* child;
  _tduRefRes random;
  uint32_t silent;
};

// Placement new built the voice, so destruction and release are separate steps. The child is not
// stopped here.
void Free(RandomVoice* voice) {
  voice->~RandomVoice();
  SndTool::Free(voice);
}

template <typename Forward>
bool Poll(void* handle, Forward forward) {
  RandomVoice* voice = static_cast<RandomVoice*>(handle);
  if (voice->silent == 0 && forward(voice->child)) return true;
  Free(voice);
  return false;
}

}  // namespace

// Each successful call writes the history, so asking twice for one play uses up two choices.
_tduRefRes SND_fn_tdGetEffectiveResourceRandom(_tduRefRes random) {
  Rulo::DataLockGuard guard;
  _tdstBlockResourceMem* res = random.GetNativePtr();
  if (res == nullptr) return _tduRefRes{0};
  const RandomBlock block{reinterpret_cast<uint8_t*>(res)};
  return block.Shuffle() != 0 ? ChooseShuffled(block) : ChooseWeighted(block);
}

void* SND_fn_lPlayRandom(int32_t canalVoice, _tduRefRes random, _SoundParam* param, int32_t priority,
                         int32_t dropWhenQuiet, const RULOFXCHAININFO& chain) {
  void* memory = SndTool::Alloc(sizeof(RandomVoice));
  if (memory == nullptr) return SND_C_NO_HANDLE;
  RandomVoice* voice = new (memory) RandomVoice{SND_C_NO_HANDLE, random, 0};
  const _tduRefRes choice = SND_fn_tdGetEffectiveResourceRandom(random);
  if (!choice) {
    // A zero reference means a drawn silence or nothing to choose from. The caller still gets a
    // valid handle, which its first poll ends.
    voice->silent = 1;
    return voice;
  }
  voice->child = SND_fn_lPlaySnd(choice, canalVoice, param, priority, dropWhenQuiet, chain);
  if (voice->child == SND_C_NO_HANDLE) {
    Free(voice);
    return SND_C_NO_HANDLE;
  }
  return voice;
}

bool SND_fn_bSetParamRandom(void* handle, _SoundParam* param, const RULOFXCHAININFO& chain) {
  return Poll(handle, [&](void* child) { return SND_fn_bSetParamSnd(child, param, chain); });
}
bool SND_fn_bTestIsPlayingRandom(void* handle, const CWaveMarkerParams& params) {
  return Poll(handle, [&](void* child) { return SND_fn_bTestIsPlayingSnd(child, params); });
}
bool RND_SetDynamicVoice(void* handle, int32_t dynamic) {
  return Poll(handle, [&](void* child) { return SNDPLAY_SetDynamicVoice(child, dynamic); });
}

void SND_fn_vStopRandom(void* handle) {
  RandomVoice* voice = static_cast<RandomVoice*>(handle);
  if (voice->silent == 0) SND_fn_vStopSnd(voice->child);
  Free(voice);
}

void SND_fn_vPauseRandom(void* handle) {
  RandomVoice* voice = static_cast<RandomVoice*>(handle);
  if (voice->silent == 0) SND_fn_vPauseSnd(voice->child);
}
void SND_fn_vResumeRandom(void* handle) {
  RandomVoice* voice = static_cast<RandomVoice*>(handle);
  if (voice->silent == 0) SND_fn_vResumeSnd(voice->child);
}
float SND_fn_fGetPosRandom(void* handle) {
  RandomVoice* voice = static_cast<RandomVoice*>(handle);
  return voice->silent != 0 ? -1.0f : SND_fn_fGetPosSnd(voice->child);
}
bool SND_fn_vGetWaveMarkerOccurenceListRandom(void* handle, const CWaveMarkerParams& params) {
  RandomVoice* voice = static_cast<RandomVoice*>(handle);
  return voice->silent != 0 || SND_fn_vGetWaveMarkerOccurenceListSnd(voice->child, params);
}
bool RND_IsAtomicObjectReferenced(void* handle, uint32_t id, SND_AtomicRULOObjectType kind) {
  RandomVoice* voice = static_cast<RandomVoice*>(handle);
  if (kind == SND_AtomicType_Resource && voice->random.GetObjectId() == id) return true;
  return voice->silent == 0 && SND_IsAtomicObjectReferencedByVoice(voice->child, id, kind);
}
