// Multilayers (see Containers.h): every layer plays at once in a slot of its own, its volume, pitch and
// pan shaped by effect graphs over the game's multilayer parameters; a layer whose activation flag is
// off keeps playing at the silence floor so that it can come back without restarting.
//
// The image: layer records of 28 bytes at the list offset (child reference, graph count, graph offset,
// flag id, invert), graphs of 24 bytes (type, parameter id, point count, point offset), points of 8
// (float x, float y); the loader checked every array against the data.
#include <cstring>
#include <new>

#include "sound/engine/CallbackClient.h"
#include "sound/engine/MultilayerCallbackObject.h"
#include "sound/engine/data/RuloObjectFactory.h"
#include "sound/engine/graph/CTool.h"
#include "sound/engine/play/Containers.h"
#include "sound/engine/play/SndManagerHooks.h"
#include "sound/engine/play/sndslots.h"

namespace {

namespace RL = Rulo::ResourceLayout;
using ParamClient = Rulo::SingleCallbackClient<Rulo::MultiLayerParameterCallbackObject>;
using FlagClient = Rulo::SingleCallbackClient<Rulo::MultiLayerActivationFlagCallbackObject>;

// Marks a layer with no activation flag. The constructor sets up no callback object for it, so
// LayerParam is left with its default flag of 1 unless the client yields an object.
constexpr uint32_t kNoFlag = 0xFFFFFFFFu;

struct Layer {
  _tduRefRes child;
  uint32_t graphs;
  uint32_t graphOffset;
  uint32_t flag;
  uint32_t invert;
};
struct Graph {
  uint32_t type;
  uint32_t parameter;
  uint32_t points;
  uint32_t pointOffset;
};
struct Point {
  float x, y;
};

// The word is read big-endian as an integer and its bits are copied into the float, so no numeric
// conversion takes place: the bytes 3F 80 00 00 give 1.0.
float FloatAt(const uint8_t* data, uint32_t offset) {
  const uint32_t bits = Rulo::ReadBE32(data, offset);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// The list offset counts from the end of the resource head, so layer 2 starts 56 bytes into the
// list. The index is not checked here and must be below SND_GetMultiLayerCount. The record is
// returned by value and stays usable once the caller has let go of the data lock.
Layer LayerAt(const _tdstBlockResourceMem* res, uint32_t i) {
  const uint32_t at = Rulo::kResourceMemHeadSize + SndRes::Word(res, RL::kContainerListOffset) + 28 * i;
  return {_tduRefRes{Rulo::ReadRef(res, at)}, Rulo::ReadBE32(res, at + 4), Rulo::ReadBE32(res, at + 8),
          Rulo::ReadBE32(res, at + 12), Rulo::ReadBE32(res, at + 16)};
}
// Graph and point offsets both count from the start of the resource's data, not from the record
// that holds them.
Graph GraphAt(const _tdstBlockResourceMem* res, const Layer& layer, uint32_t g) {
  const uint8_t* data = SndRes::Data(res) + layer.graphOffset + 24 * g;
  return {Rulo::ReadBE32(data, 0), Rulo::ReadBE32(data, 4), Rulo::ReadBE32(data, 8), Rulo::ReadBE32(data, 12)};
}
Point PointAt(const _tdstBlockResourceMem* res, const Graph& graph, uint32_t p) {
  const uint8_t* data = SndRes::Data(res) + graph.pointOffset + 8 * p;
  return {FloatAt(data, 0), FloatAt(data, 4)};
}

// Product of two 16.16 fixed-point numbers. The 64-bit intermediate keeps the high bits that a
// 32-bit product would lose: 0x18000 (1.5) times 0x8000 (0.5) gives 0xC000 (0.75).
int32_t MulReal(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * static_cast<int64_t>(b)) >> 16);
}

// A nearly flat or nearly vertical segment yields the earlier point's y, which also keeps the
// division away from a dx close to zero. Otherwise the line is followed: from (0, 0) to (10, -20),
// x = 5 gives -10.
float Interpolate(const Point& previous, const Point& next, float x) {
  const float dy = next.y - previous.y;
  const float dx = next.x - previous.x;
  if (__builtin_fabsf(dy) < 0.001f || __builtin_fabsf(dx) < 0.001f) return previous.y;
  const float slope = dy / dx;
  return (previous.y - slope * previous.x) + slope * x;
}

// One playing multilayer. The object lives in SndTool memory and its address is the voice handle,
// so it ends through SND_fn_vStopMultiLayer and not through delete.
class MultiLayerVoice {
 public:
  // Failure is reported through result, which is negative on error. The object exists even then,
  // and the caller still has to destroy it.
  MultiLayerVoice(void* objectType, void* game1, void* game2, int32_t dynamic, const _tduRefRes& ml, int32_t& result)
      : m_hMultiLayer(ml), m_pType(objectType) {
    result = 0;
    Rulo::DataLockGuard guard;
    const _tdstBlockResourceMem* res = ml.GetNativePtr();
    m_ulLayers = res != nullptr ? SND_GetMultiLayerCount(res) : 0;
    // Every array first, so that the destructor finds them whatever fails later.
    m_pChildren = static_cast<void**>(SndTool::Alloc(sizeof(void*) * (m_ulLayers + 1)));
    // This is raw memory; the clients are built in place further down and counted as they are. The
    // spare element keeps the request above zero bytes when there are no layers.
    m_pFlags = static_cast<FlagClient*>(SndTool::Alloc(sizeof(FlagClient) * (m_ulLayers + 1)));
    uint32_t graphs = 0;
    // The total number of graphs bounds the number of distinct parameters, since each graph names
    // exactly one.
    for (uint32_t i = 0; i < m_ulLayers; ++i) graphs += LayerAt(res, i).graphs;
    m_pParamIds = static_cast<uint32_t*>(SndTool::Alloc(sizeof(uint32_t) * (graphs + 1)));
    m_pParams = static_cast<ParamClient*>(SndTool::Alloc(sizeof(ParamClient) * (graphs + 1)));
    if (m_pChildren == nullptr || m_pFlags == nullptr || m_pParamIds == nullptr || m_pParams == nullptr) {
      result = static_cast<int32_t>(0x8007000Eu);
      return;
    }
    for (uint32_t i = 0; i < m_ulLayers; ++i) m_pChildren[i] = SND_C_NO_HANDLE;
    // The member itself is the loop counter, so it matches the number of clients built, and the
    // destructor destroys exactly that many.
    for (; m_ulFlagClients < m_ulLayers; ++m_ulFlagClients) new (&m_pFlags[m_ulFlagClients]) FlagClient(objectType);
    // The parameters of every graph, once each, ascending.
    for (uint32_t i = 0; i < m_ulLayers; ++i) {
      const Layer layer = LayerAt(res, i);
      for (uint32_t g = 0; g < layer.graphs; ++g) {
        const uint32_t id = GraphAt(res, layer, g).parameter;
        uint32_t at = 0;
        while (at < m_ulParams && m_pParamIds[at] < id) ++at;
        // A parameter already listed is skipped, so graphs that share one also share its client.
        // The ids 7, 3, 7 leave the list as 3, 7.
        if (at < m_ulParams && m_pParamIds[at] == id) continue;
        // Shifting from the end upwards moves each id before its place is overwritten.
        for (uint32_t k = m_ulParams; k > at; --k) m_pParamIds[k] = m_pParamIds[k - 1];
        m_pParamIds[at] = id;
        ++m_ulParams;
      }
    }
    for (uint32_t k = 0; k < m_ulParams; ++k) new (&m_pParams[k]) ParamClient(objectType);
    m_ulParamClients = m_ulParams;
    // A layer that names a flag needs a callback object that reports itself set; otherwise the
    // whole voice fails. The first error ends this loop and keeps the parameter loop below from
    // starting.
    for (uint32_t i = 0; i < m_ulLayers && result == 0; ++i) {
      const Layer layer = LayerAt(res, i);
      if (layer.flag == kNoFlag) continue;
      auto* object = m_pFlags[i].InitCallbackObject(Rulo::MakeTuple(game1, game2, layer.flag), dynamic);
      if (object == nullptr || !object->IsSetMultiLayerActivationFlag()) result = static_cast<int32_t>(0x80004005u);
    }
    for (uint32_t k = 0; k < m_ulParams && result == 0; ++k) {
      auto* object = m_pParams[k].InitCallbackObject(Rulo::MakeTuple(game1, game2, m_pParamIds[k]), dynamic);
      if (object == nullptr || !object->IsSetMultiLayerParameter()) result = static_cast<int32_t>(0x80004005u);
    }
  }

  // The children are stopped first, while their handles are still there. The clients were built in
  // place, so their destructors are called by hand before their memory is freed.
  ~MultiLayerVoice() {
    Stop();
    SndTool::Free(m_pChildren);
    for (uint32_t i = 0; i < m_ulFlagClients; ++i) m_pFlags[i].~FlagClient();
    for (uint32_t k = 0; k < m_ulParamClients; ++k) m_pParams[k].~ParamClient();
    SndTool::Free(m_pFlags);
    SndTool::Free(m_pParams);
    SndTool::Free(m_pParamIds);
  }

  // Starts the layers in order and gives up at the first that fails. Layers already started stay
  // in m_pChildren, and the caller must then destroy the voice, which stops them.
  bool Play(_SoundParam* param, int32_t priority, int32_t dropWhenQuiet, const RULOFXCHAININFO& chain) {
    if (m_ulLayers == 0) return false;
    for (uint32_t i = 0; i < m_ulLayers; ++i) {
      // Every layer starts from its own copy of the parameters, because the graphs change them in
      // place and one layer's volume or pitch must not carry into the next.
      _SoundParam local = *param;
      Layer layer;
      if (!LayerParam(i, local, layer)) return false;
      m_pChildren[i] = SND_fn_lPlaySnd(layer.child, -1, &local, priority, dropWhenQuiet, chain);
      if (m_pChildren[i] == SND_C_NO_HANDLE) return false;
    }
    return true;
  }

  // A child that refuses the parameters is dropped from its slot and not asked again. The result
  // is false once no child accepted them, and EndUnless then ends the voice.
  bool SetParam(_SoundParam* param, const RULOFXCHAININFO& chain) {
    bool any = false;
    for (uint32_t i = 0; i < m_ulLayers; ++i) {
      if (m_pChildren[i] == SND_C_NO_HANDLE) continue;
      _SoundParam local = *param;
      Layer layer;
      // A failing graph may come after others that already changed the copy, so the copy is reset
      // and the layer gets the sound's plain parameters.
      if (!LayerParam(i, local, layer)) local = *param;
      if (SND_fn_bSetParamSnd(m_pChildren[i], &local, chain)) {
        any = true;
      } else {
        m_pChildren[i] = SND_C_NO_HANDLE;
      }
    }
    return any;
  }

  // Returns at the first child still playing; finished children met before it lose their slot.
  // False means that no child plays any more.
  bool TestIsPlaying(const CWaveMarkerParams& params) {
    if (m_pChildren == nullptr) return false;
    for (uint32_t i = 0; i < m_ulLayers; ++i) {
      if (m_pChildren[i] == SND_C_NO_HANDLE) continue;
      if (SND_fn_bTestIsPlayingSnd(m_pChildren[i], params)) return true;
      m_pChildren[i] = SND_C_NO_HANDLE;
    }
    return false;
  }

  // True for the multilayer resource itself, or when a live child reports the reference.
  bool IsAtomicObjectReferenced(uint32_t id, SND_AtomicRULOObjectType kind) const {
    if (kind == SND_AtomicType_Resource && m_hMultiLayer.GetObjectId() == id) return true;
    for (uint32_t i = 0; m_pChildren != nullptr && i < m_ulLayers; ++i)
      if (m_pChildren[i] != SND_C_NO_HANDLE && SND_IsAtomicObjectReferencedByVoice(m_pChildren[i], id, kind))
        return true;
    return false;
  }

  template <typename F>
  void EachChild(F f) const {
    for (uint32_t i = 0; m_pChildren != nullptr && i < m_ulLayers; ++i)
      if (m_pChildren[i] != SND_C_NO_HANDLE) f(m_pChildren[i]);
  }

  // A single layer reports its child's own position. With several there is no common one: the
  // result is -5 as soon as one child is past 0, and -1 otherwise.
  float GetPosition() const {
    if (m_ulLayers == 1) return m_pChildren[0] != SND_C_NO_HANDLE ? SND_fn_fGetPosSnd(m_pChildren[0]) : -1.0f;
    bool advanced = false;
    EachChild([&](void* child) { advanced = advanced || SND_fn_fGetPosSnd(child) > 0.0f; });
    return advanced ? -5.0f : -1.0f;
  }

  // After one child returns false the remaining ones are not asked. With no live child the result
  // is true.
  bool GetWaveMarkerOccurenceList(const CWaveMarkerParams& params) const {
    bool all = true;
    EachChild([&](void* child) { all = all && SND_fn_vGetWaveMarkerOccurenceListSnd(child, params); });
    return all;
  }

  // Emptying each slot makes a second call harmless to the children, which matters because the
  // destructor calls this too.
  void Stop() {
    for (uint32_t i = 0; m_pChildren != nullptr && i < m_ulLayers; ++i) {
      if (m_pChildren[i] == SND_C_NO_HANDLE) continue;
      SND_fn_vStopSnd(m_pChildren[i]);
      m_pChildren[i] = SND_C_NO_HANDLE;
    }
  }

  // The voice's own callback clients switch mode before the children. The first child that cannot
  // switch ends the loop with false, and ML_SetDynamicVoice then ends the voice.
  bool SetDynamic(int32_t flag) {
    for (uint32_t i = 0; i < m_ulFlagClients; ++i) m_pFlags[i].ChangeMode(flag);
    for (uint32_t k = 0; k < m_ulParamClients; ++k) m_pParams[k].ChangeMode(flag);
    for (uint32_t i = 0; m_pChildren != nullptr && i < m_ulLayers; ++i)
      if (m_pChildren[i] != SND_C_NO_HANDLE && !SNDPLAY_SetDynamicVoice(m_pChildren[i], flag)) return false;
    return true;
  }

 private:
  // The layer's parameters: the floor when inactive, else its graphs applied; false when a graph cannot
  // be computed.
  bool LayerParam(uint32_t i, _SoundParam& param, Layer& layer) {
    // Without a callback object the layer counts as switched on.
    int32_t flag = 1;
    {
      Rulo::DataLockGuard guard;
      layer = LayerAt(m_hMultiLayer.GetNativePtr(), i);
    }
    if (auto* object = m_pFlags[i].Get()) flag = object->GetActivationFlag();
    // With invert set, flag 0 makes the layer active and any other value silences it.
    const bool active = layer.invert != 0 ? flag == 0 : flag != 0;
    if (!active) {
      param.rVol = SND_C_PARAM_VOLUME_FLOOR;
      return true;
    }
    return ComputeSoundParam(layer, param);
  }

  // Gives 0 for an id that is not listed or whose client has no object.
  float ParameterValue(uint32_t id) {
    for (uint32_t k = 0; k < m_ulParams; ++k)
      if (m_pParamIds[k] == id) {
        auto* object = m_pParams[k].Get();
        return object != nullptr ? object->GetParameterValue() : 0.0f;
      }
    return 0.0f;
  }

  // Graphs act on the result of those before them: volumes add up, pitches multiply and the last
  // pan wins. On false, param may already hold the effect of earlier graphs.
  bool ComputeSoundParam(const Layer& layer, _SoundParam& param) {
    for (uint32_t g = 0; g < layer.graphs; ++g) {
      Graph graph;
      {
        Rulo::DataLockGuard guard;
        graph = GraphAt(m_hMultiLayer.GetNativePtr(), layer, g);
      }
      // A graph without points has no value to give: it leaves the layer as it is.
      if (graph.points == 0) continue;
      // The parameter is read between two guarded sections, so its callback object is asked
      // without this function's data lock. The resource pointer is fetched anew under the next
      // guard rather than kept across the gap.
      float x = ParameterValue(graph.parameter);
      float y;
      {
        Rulo::DataLockGuard guard;
        const _tdstBlockResourceMem* res = m_hMultiLayer.GetNativePtr();
        const Point first = PointAt(res, graph, 0);
        const Point last = PointAt(res, graph, graph.points - 1);
        // Holding x between the end points lets the walk below stop at the last point at the
        // latest; values outside the curve take the y of the nearer end.
        if (graph.points >= 2) {
          if (x < first.x) x = first.x;
          if (x > last.x) x = last.x;
        }
        uint32_t p = 0;
        Point point = first, previous = first;
        // Finds the first point not left of x, which relies on points in ascending x. For (0,
        // -10), (5, -10), (10, 0) and x = 7.5 it stops at the third point, and interpolating from
        // the second gives -5.
        while (x > point.x) {
          if (p + 1 >= graph.points) return false;
          previous = point;
          point = PointAt(res, graph, ++p);
        }
        y = x == point.x || p == 0 || previous.y == point.y ? point.y : Interpolate(previous, point, x);
      }
      switch (graph.type) {
        case 0: {
          // The graph's y becomes 16.16 before it is added: -6.0 adds -393216 to rVol. A sum under
          // the floor is raised to the floor.
          const int32_t sum = static_cast<int32_t>(static_cast<int64_t>(param.rVol) + static_cast<int32_t>(y * 65536.0f));
          param.rVol = sum < SND_C_PARAM_VOLUME_FLOOR ? SND_C_PARAM_VOLUME_FLOOR : sum;
          break;
        }
        // A y of 1.0 leaves the pitch unchanged, and 2.0 doubles it.
        case 1: param.rPitch = MulReal(param.rPitch, static_cast<int32_t>(y * 65536.0f)); break;
        case 2:
          // The fraction is cut off, so 64.9 gives 64.
          param.ucPan = static_cast<uint8_t>(static_cast<int32_t>(y));
          param.ulFlags |= SND_C_PARAM_NO_POSITION;
          break;
        // An unknown graph type makes Play fail, while SetParam falls back to the plain
        // parameters.
        default: return false;
      }
    }
    return true;
  }

  // Kept as a reference and resolved again under the data lock for each use, instead of holding a
  // pointer into the resource.
  _tduRefRes m_hMultiLayer;
  [[maybe_unused]] void* m_pType;
  // Length of m_pChildren and m_pFlags, read from the resource once at construction.
  uint32_t m_ulLayers = 0;
  // A slot holds SND_C_NO_HANDLE when its layer has not started, has ended or was stopped.
  void** m_pChildren = nullptr;
  FlagClient* m_pFlags = nullptr;
  uint32_t m_ulFlagClients = 0;
  // Ascending and without duplicates; entry k belongs to client k of m_pParams.
  uint32_t* m_pParamIds = nullptr;
  ParamClient* m_pParams = nullptr;
  uint32_t m_ulParams = 0;
  // Clients actually built, as opposed to m_ulParams, which already counts ids while they are
  // being collected.
  uint32_t m_ulParamClients = 0;
};

MultiLayerVoice* Of(void* voice) { return static_cast<MultiLayerVoice*>(voice); }

// Destroys the voice when playing is false, so after a false result from the functions below the
// handle is dead and must not be used again.
bool EndUnless(void* voice, bool playing) {
  if (!playing) SND_fn_vStopMultiLayer(voice);
  return playing;
}

}  // namespace

uint32_t SND_GetMultiLayerCount(const _tdstBlockResourceMem* res) { return SndRes::Word(res, 0x1C); }

// A null resource or an index past the last layer gives the zero reference.
_tduRefRes SND_GetMultiLayerChild(const _tdstBlockResourceMem* res, uint32_t index) {
  return res == nullptr || index >= SND_GetMultiLayerCount(res) ? _tduRefRes{0} : LayerAt(res, index).child;
}

// The functions are registered per object type. Without a callback server the call has no effect.
void ML_SetCallbacks(void* objectType, Rulo::ParameterFunction parameter, Rulo::ActivationFlagFunction flag) {
  Rulo::CallbackServer* server = CDynamicSingleton<Rulo::CallbackServer>::Instance();
  if (server == nullptr) return;
  server->SetCallbacks<Rulo::MultiLayerActivationFlagCallbackObject>(objectType, {flag});
  server->SetCallbacks<Rulo::MultiLayerParameterCallbackObject>(objectType, {parameter});
}

void* SND_fn_lPlayMultiLayer(_tduRefRes ml, _SoundParam* param, int32_t priority, int32_t dropWhenQuiet,
                             const RULOFXCHAININFO& chain) {
  const int32_t dynamic = (param->ulFlags & SND_C_PARAM_DYNAMIC) != 0 ? 1 : 0;
  void* memory = SndTool::Alloc(sizeof(MultiLayerVoice));
  if (memory == nullptr) return SND_C_NO_HANDLE;
  int32_t result = static_cast<int32_t>(0x80004005u);
  MultiLayerVoice* voice =
      new (memory) MultiLayerVoice(param->pvObjectType, param->pvGameObject, param->pvUserData, dynamic, ml, result);
  // Play is not tried when construction failed. Either failure goes through the normal stop, which
  // also ends layers that had already started.
  if (result < 0 || !voice->Play(param, priority, dropWhenQuiet, chain)) {
    SND_fn_vStopMultiLayer(voice);
    return SND_C_NO_HANDLE;
  }
  return voice;
}

bool SND_fn_bSetParamMultiLayer(void* voice, _SoundParam* param, const RULOFXCHAININFO& chain) {
  return EndUnless(voice, Of(voice)->SetParam(param, chain));
}
bool SND_fn_bTestIsPlayingMultiLayer(void* voice, const CWaveMarkerParams& params) {
  return EndUnless(voice, Of(voice)->TestIsPlaying(params));
}
bool ML_SetDynamicVoice(void* voice, int32_t dynamic) { return EndUnless(voice, Of(voice)->SetDynamic(dynamic)); }

// Ends the children, then returns the memory the voice was built in. A null handle is ignored.
void SND_fn_vStopMultiLayer(void* voice) {
  if (voice == nullptr) return;
  Of(voice)->~MultiLayerVoice();
  SndTool::Free(voice);
}

// The functions from here on use the handle directly, so it must belong to a live voice.
void SND_fn_vPauseMultiLayer(void* voice) { Of(voice)->EachChild([](void* child) { SND_fn_vPauseSnd(child); }); }
void SND_fn_vResumeMultiLayer(void* voice) { Of(voice)->EachChild([](void* child) { SND_fn_vResumeSnd(child); }); }
float SND_fn_fGetPosMultiLayer(void* voice) { return Of(voice)->GetPosition(); }
bool SND_fn_vGetWaveMarkerOccurenceListMultiLayer(void* voice, const CWaveMarkerParams& params) {
  return Of(voice)->GetWaveMarkerOccurenceList(params);
}
bool ML_IsAtomicObjectReferenced(void* voice, uint32_t id, SND_AtomicRULOObjectType kind) {
  return Of(voice)->IsAtomicObjectReferenced(id, kind);
}
