// Sequences (see Containers.h): the elements one after the other, the next started when a poll finds
// the one playing ended, with a range of them looped a number of times or endlessly.
#include <cstring>
#include <new>

#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/play/Containers.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndCList.h"
#include "sound/engine/play/sndslots.h"

namespace SeqRes {
namespace {
// Reads sequence resources and plays their elements in order, with one voice per running sequence.
// Starting plays element 0; from then on the sequence advances when a polled call finds the child
// ended, so a voice nobody polls stays on its current element. Elements are looked up under the
// data lock, but children are started after it is released. A voice sits in a shared list until a
// poll answers false or a stop frees it, and its handle is dead after that.
uint32_t LoopEnabled(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x1C); }
uint32_t LoopStart(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x20); }
uint32_t LoopEnd(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x24); }
uint32_t LoopCount(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x28); }
}  // namespace
uint32_t ElementCount(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x2C); }
// A null resource or an index past the end gives a zero reference, so callers can test the result
// alone.
_tduRefRes Element(const _tdstBlockResourceMem* res, uint32_t index) {
  if (res == nullptr || index >= ElementCount(res)) return _tduRefRes{0};
  return _tduRefRes{Rulo::ReadRef(res, Rulo::kResourceMemHeadSize +
                                           SndRes::Word(res, Rulo::ResourceLayout::kContainerListOffset) + 4 * index)};
}
float Length(const _tdstBlockResourceMem* res) {
  // The word holds the float's bit pattern, so it is copied rather than converted as a number.
  const uint32_t bits = SndRes::Word(res, 0x30);
  float length;
  std::memcpy(&length, &bits, 4);
  return length;
}
}  // namespace SeqRes

namespace {

struct CSeqVoice {
  _tduRefRes seq;
  int32_t priority;
  int32_t dropWhenQuiet;
  void* child;
  // Index of the element being played; Transition raises it before deciding what comes next.
  uint32_t current;
  uint32_t loopsDone;
  uint32_t loopFinished;
  uint32_t playing;
  _SoundParam param;
  RULOFXCHAININFO chain;
};

sndCList<CSeqVoice*>& SeqVoiceList() {
  static sndCList<CSeqVoice*> list;
  return list;
}

void Free(CSeqVoice* voice) {
  // A voice whose AddTail failed is freed here too, so being absent from the list is allowed.
  if (SND_POSITION pos = SeqVoiceList().Find(voice)) SeqVoiceList().RemoveAt(pos);
  voice->~CSeqVoice();
  SndTool::Free(voice);
}

// The loop range, when looping is on and the range lies inside the elements; a range outside them
// (or reversed) plays the sequence straight through.
bool LoopRange(const _tdstBlockResourceMem* res, uint32_t& start, uint32_t& end, uint32_t& count) {
  const uint32_t elements = SeqRes::ElementCount(res);
  start = SeqRes::LoopStart(res);
  end = SeqRes::LoopEnd(res);
  count = SeqRes::LoopCount(res);
  return SeqRes::LoopEnabled(res) != 0 && start <= end && end < elements;
}

// Steps to the next element, or back to the loop start. With four elements, a range of 1 to 2 and
// a count of 2, the order is 0, 1, 2, 1, 2, 1, 2, 3: the range plays count + 1 times. A count of 0
// leaves loopsDone alone and loops endlessly.
void Transition(CSeqVoice* voice) {
  ++voice->current;
  bool next;
  _tduRefRes element{0};
  {
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = voice->seq.GetNativePtr();
    const uint32_t elements = SeqRes::ElementCount(res);
    uint32_t start, end, count;
    if (res != nullptr && voice->loopFinished == 0 && LoopRange(res, start, end, count)) {
      next = true;
      if (voice->current == end + 1) {
        if (count != 0) ++voice->loopsDone;
        if (count != 0 && voice->loopsDone == count + 1) {
          // From here on the element count decides when to end; the loop branch would keep
          // answering that there is a next one.
          voice->loopFinished = 1;
          next = voice->current < elements;
        } else {
          voice->current = start;
        }
      }
    } else {
      next = voice->current < elements;
    }
    if (next) element = SeqRes::Element(res, voice->current);
  }
  if (!next) {
    voice->playing = 0;
    voice->child = SND_C_NO_HANDLE;
    return;
  }
  {
    Rulo::DataLockGuard guard;
    // An element without a native pointer ends the whole sequence instead of being skipped.
    if (element.GetNativePtr() == nullptr) {
      voice->playing = 0;
      return;
    }
  }
  // Each element gets the kept parameters as they are: the play adds the element's own volume offset
  // to the block it is given, which must not pile up in the kept copy.
  _SoundParam param = voice->param;
  voice->child = SND_fn_lPlaySnd(element, -1, &param, voice->priority, voice->dropWhenQuiet, voice->chain);
  if (voice->child == SND_C_NO_HANDLE) voice->playing = 0;
}

// The polled operations' shape: the child answers; an ended child moves the sequence on.
template <typename Forward>
bool Poll(void* handle, Forward forward) {
  CSeqVoice* voice = static_cast<CSeqVoice*>(handle);
  if (voice->playing != 0) {
    if (forward(voice->child)) return true;
    Transition(voice);
    // The next element has started, so the sequence counts as still playing although the child
    // just polled had ended.
    if (voice->playing != 0) return true;
  }
  Free(voice);
  return false;
}

}  // namespace

void* SND_fn_lPlaySeq(_tduRefRes seq, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                      const RULOFXCHAININFO& chain) {
  void* memory = SndTool::Alloc(sizeof(CSeqVoice));
  if (memory == nullptr) return SND_C_NO_HANDLE;
  // The parameters are copied before the first child starts, because that play gets the caller's
  // own block and may change it. playing stays 0 until a child exists.
  CSeqVoice* voice = new (memory) CSeqVoice{seq, priority, dropWhenQuiet, SND_C_NO_HANDLE, 0, 0, 0, 0, *param, chain};
  if (!SeqVoiceList().AddTail(voice)) {
    Free(voice);
    return SND_C_NO_HANDLE;
  }
  _tduRefRes first;
  {
    Rulo::DataLockGuard guard;
    first = SeqRes::Element(seq.GetNativePtr(), 0);
  }
  voice->child = first ? SND_fn_lPlaySnd(first, -1, param, priority, dropWhenQuiet, chain) : SND_C_NO_HANDLE;
  if (voice->child == SND_C_NO_HANDLE) {
    Free(voice);
    return SND_C_NO_HANDLE;
  }
  voice->playing = 1;
  return voice;
}

bool SND_fn_bSetParamSeq(void* handle, _SoundParam* param, const RULOFXCHAININFO& chain) {
  CSeqVoice* voice = static_cast<CSeqVoice*>(handle);
  // Stored before the poll: if the child has ended, the poll starts the next element with these
  // values.
  if (voice->playing != 0) {
    voice->param = *param;
    voice->chain = chain;
  }
  return Poll(handle, [&](void* child) { return SND_fn_bSetParamSnd(child, param, chain); });
}

bool SND_fn_bTestIsPlayingSeq(void* handle, const CWaveMarkerParams& params) {
  return Poll(handle, [&](void* child) { return SND_fn_bTestIsPlayingSnd(child, params); });
}

bool SEQ_SetDynamicVoice(void* handle, int32_t dynamic) {
  return Poll(handle, [&](void* child) { return SNDPLAY_SetDynamicVoice(child, dynamic); });
}

void SND_fn_vStopSeq(void* handle) {
  CSeqVoice* voice = static_cast<CSeqVoice*>(handle);
  voice->playing = 0;
  SND_fn_vStopSnd(voice->child);
  Free(voice);
}

void SND_fn_vPauseSeq(void* handle) { SND_fn_vPauseSnd(static_cast<CSeqVoice*>(handle)->child); }
void SND_fn_vResumeSeq(void* handle) { SND_fn_vResumeSnd(static_cast<CSeqVoice*>(handle)->child); }
// A sequence reports no position of its own, whatever its child is doing.
float SND_fn_fGetPosSeq(void*) { return -1.0f; }

bool SND_fn_vGetWaveMarkerOccurenceListSeq(void* handle, const CWaveMarkerParams& params) {
  CSeqVoice* voice = static_cast<CSeqVoice*>(handle);
  return voice->playing == 0 || SND_fn_vGetWaveMarkerOccurenceListSnd(voice->child, params);
}

bool SEQ_IsAtomicObjectReferenced(void* handle, uint32_t id, SND_AtomicRULOObjectType kind) {
  CSeqVoice* voice = static_cast<CSeqVoice*>(handle);
  // The sequence resource itself counts as in use, as well as whatever the current child refers
  // to; elements still to come are not checked.
  if (kind == SND_AtomicType_Resource && voice->seq.GetObjectId() == id) return true;
  return SND_IsAtomicObjectReferencedByVoice(voice->child, id, kind);
}

void SND_fn_vInitSeq() { SeqVoiceList().RemoveAll(); }
void SND_fn_vDesInitSeq() {}
// Counts voices from AddTail until Free, one for each sequence still held.
uint32_t SND_GetSeqVoiceCount() { return SeqVoiceList().GetCount(); }
