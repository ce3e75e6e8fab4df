/*
 * Lets scripts drive interface clips and layers, pause the engine and play videos, using numeric
 * ids and indices. Each interface call turns its id into an element and acts on it through a table
 * of function pointers: an installed table if there is one, else the one built here on the
 * interface manager. An unknown id or an empty table entry mostly gives 0 or null. Video calls go
 * straight to the BIK functions instead. Translated texts are kept in a shared array, and their
 * pointers hold only until AI_FreeGPPFlashStrings empties it.
 */
#include "engine/script/AIfunctions_ui.h"
#include "platform/host/hook_table.h"

#include <cstring>

#include "engine/base/CriticalSections.h"
#include "engine/script/AI.h"
#include "framework/MEMdyn.h"
#include "engine/base/MATHstruct.h"
#include "ui/BIK.h"
#include "ui/FlashLoader.h"
#include "ui/IString.h"
#include "ui/InterfaceManager.h"

namespace {

// ---- The interface manager behind the table ----------------------------------------------------------

using Interface::CClipLayer;

// Read anew on each call; while there is no manager, the lookups below answer null and scripts see
// unknown ids.
CInterfaceManager* Manager() { return CInterfaceManager::m_pInstance; }

Interface::CListElement* RealCreateClip() { return Manager() != nullptr ? Manager()->CreateClip() : nullptr; }
Interface::CListElement* RealFindClip(uint32_t id) {
  return Manager() != nullptr ? Manager()->FindClipByUniqueIdentifier(id) : nullptr;
}
Interface::CListElement* RealFindLayer(uint32_t id) {
  return Manager() != nullptr ? Manager()->FindLayerByUniqueIdentifier(id) : nullptr;
}
uint32_t RealGetUniqueIdentifier(Interface::CListElement* e) { return e->GetUniqueIdentifier(); }
// The cast is unchecked, so the element must come from the clip lookup, as it does in
// AI_EvalFunc_Interface_Clip_AddLayer_C.
Interface::CListElement* RealAddLayer(Interface::CListElement* clip, int32_t type) {
  return static_cast<Interface::CClip*>(clip)->AddLayer(type);
}
// As with the other layer forwards, the unchecked cast relies on the element having come from the
// layer lookup or from AddLayer.
void RealAttachToObject(Interface::CListElement* layer, OBJ_tdst_GameObject_* object) {
  static_cast<CClipLayer*>(layer)->AttachToObject(object);
}
int32_t RealGetLayerType(Interface::CListElement* layer) { return static_cast<CClipLayer*>(layer)->GetLayerType(); }
// One table entry serves all operations without arguments, so a replacement table has a single
// function to supply. A value outside the enumeration falls through to 0.
int32_t RealElement(Interface::CListElement* e, AI_tdst_InterfaceForwards_::eElementOp op) {
  switch (op) {
    case AI_tdst_InterfaceForwards_::eOp_ReleaseReference:
      return e->ReleaseReference();
    case AI_tdst_InterfaceForwards_::eOp_Activate:
      return e->Activate();
    case AI_tdst_InterfaceForwards_::eOp_Deactivate:
      return e->Deactivate();
    case AI_tdst_InterfaceForwards_::eOp_Show:
      return e->Show();
    case AI_tdst_InterfaceForwards_::eOp_Hide:
      return e->Hide();
  }
  return 0;
}
void RealSetRenderingSortOrder(Interface::CListElement* e, int32_t order) { e->SetRenderingSortOrder(order); }
int32_t RealViewport(Interface::CListElement* e, AI_tdst_InterfaceForwards_::eViewportOp op, float x, float y) {
  switch (op) {
    case AI_tdst_InterfaceForwards_::eOp_SetPosition:
      return e->GetViewport()->SetPosition(x, y);
    case AI_tdst_InterfaceForwards_::eOp_SetSize:
      return e->GetViewport()->SetSize(x, y);
    case AI_tdst_InterfaceForwards_::eOp_Scale:
      return e->GetViewport()->Scale(x, y);
  }
  return 0;
}
// The ratio matters to the speed operation alone; the others ignore it.
int32_t RealPlayback(Interface::CListElement* e, AI_tdst_InterfaceForwards_::ePlaybackOp op, float ratio) {
  Interface::CPlayback* p = e->GetPlayback();
  switch (op) {
    case AI_tdst_InterfaceForwards_::eOp_Pause:
      return p->Pause();
    case AI_tdst_InterfaceForwards_::eOp_Resume:
      return p->Resume();
    case AI_tdst_InterfaceForwards_::eOp_Restart:
      return p->Restart();
    case AI_tdst_InterfaceForwards_::eOp_SetSpeedByRatio:
      return p->SetSpeedByRatio(ratio);
  }
  return 0;
}
void RealSetRenderTarget(Interface::CListElement* layer, OBJ_tdst_GameObject_* object) {
  static_cast<CClipLayer*>(layer)->SetRenderTarget(object);
}
int32_t RealSetFileByName(Interface::CListElement* layer, Interface::CIString& name) {
  return static_cast<CClipLayer*>(layer)->SetFileByName(name);
}
int32_t RealSetVariableInt(Interface::CListElement* layer, Interface::CIString& name, int32_t value) {
  return static_cast<CClipLayer*>(layer)->SetVariable(name, value);
}
int32_t RealSetVariableFloat(Interface::CListElement* layer, Interface::CIString& name, float value) {
  return static_cast<CClipLayer*>(layer)->SetVariable(name, value);
}
int32_t RealSetVariableString(Interface::CListElement* layer, Interface::CIString& name, Interface::CIString& value) {
  return static_cast<CClipLayer*>(layer)->SetVariable(name, value);
}
int32_t RealGetVariableInt(Interface::CListElement* layer, Interface::CIString& name) {
  return static_cast<CClipLayer*>(layer)->GetVariableAsInt(name);
}
float RealGetVariableFloat(Interface::CListElement* layer, Interface::CIString& name) {
  return static_cast<CClipLayer*>(layer)->GetVariableAsFloat(name);
}
// Passes on the address of the string that the layer returns by reference; no copy is made here.
Interface::CIString* RealGetVariableString(Interface::CListElement* layer, Interface::CIString& name) {
  return &static_cast<CClipLayer*>(layer)->GetVariableAsString(name);
}
int32_t RealSetEnginePause(int32_t on) { return Manager() != nullptr ? Manager()->SetEnginePause(on) : 0; }
void RealGetTranslationItem(const char16_t* key, char16_t* out, uint32_t capacity) {
  FontConfig* config = g_pGFxHelper != nullptr ? g_pGFxHelper->GetFontConfig() : nullptr;
  if (config != nullptr) {
    config->GetTranslationItem(key, out, static_cast<int32_t>(capacity));
    return;
  }
  // No font configuration yet: the key stands for itself.
  uint32_t n = 0;
  while (key[n] != 0) ++n;
  // A key too long for the buffer is not cut but left out: with capacity 512, up to 511 characters
  // are copied with their terminator, and a longer key leaves the output as it was.
  if (n + 1 > capacity) return;
  for (uint32_t i = 0; i <= n; ++i) out[i] = key[i];
}

}  // namespace

// Filled by position, so the order must be that of the structure's fields. Entries with the same
// signature, such as the clip and layer lookups, would compile even if swapped.
const AI_tdst_InterfaceForwards_ AI_gst_ManagerInterfaceForwards = {
    &RealCreateClip,        &RealFindClip,          &RealFindLayer,        &RealGetUniqueIdentifier,
    &RealAddLayer,          &RealAttachToObject,    &RealGetLayerType,     &RealElement,
    &RealSetRenderingSortOrder, &RealViewport,      &RealPlayback,         &RealSetRenderTarget,
    &RealSetFileByName,     &RealSetVariableInt,    &RealSetVariableFloat, &RealSetVariableString,
    &RealGetVariableInt,    &RealGetVariableFloat,  &RealGetVariableString, &RealSetEnginePause,
    &RealGetTranslationItem,
};
// The first g_iIndexOfCurrentFlashString entries own strings from the framework allocator; the
// rest are null.
char16_t* g_pszGPPFlashString[AI_Cl_MaxFlashStrings] = {};
int32_t g_iIndexOfCurrentFlashString = 0;

namespace {

using Interface::CIString;
using Interface::CListElement;
using Fw = AI_tdst_InterfaceForwards_;

host::HookTable<Fw> s_Forwards("script interface");
// The choice is made for the table as a whole. An installed table with a null entry is not
// completed from the manager's, which is why callers test each entry before use.
const Fw& F() { return s_Forwards.Get() != nullptr ? *s_Forwards.Get() : AI_gst_ManagerInterfaceForwards; }

CListElement* Clip(uint32_t id) { return F().pfn_FindClip != nullptr ? F().pfn_FindClip(id) : nullptr; }
CListElement* Layer(uint32_t id) { return F().pfn_FindLayer != nullptr ? F().pfn_FindLayer(id) : nullptr; }
// Answers 0 for a null element, so 0 is what scripts receive when nothing was found or made.
uint32_t IdOf(CListElement* e) {
  return e != nullptr && F().pfn_GetUniqueIdentifier != nullptr ? F().pfn_GetUniqueIdentifier(e) : 0;
}

// Accepts a null element, so callers can hand over the result of a lookup directly.
int32_t ElementOp(CListElement* e, Fw::eElementOp op) {
  return e != nullptr && F().pfn_Element != nullptr ? F().pfn_Element(e, op) : 0;
}
int32_t ViewportOp(CListElement* e, Fw::eViewportOp op, float x, float y) {
  return e != nullptr && F().pfn_Viewport != nullptr ? F().pfn_Viewport(e, op, x, y) : 0;
}
// Takes the layer's id rather than an element and does the lookup itself.
int32_t PlaybackOp(uint32_t layer, Fw::ePlaybackOp op, float ratio) {
  CListElement* e = Layer(layer);
  return e != nullptr && F().pfn_Playback != nullptr ? F().pfn_Playback(e, op, ratio) : 0;
}

// A wide string that grows through the framework allocator; a failed growth leaves it marked failed.
class WideBuffer {
 public:
  WideBuffer() = default;
  // The destructor frees the buffer, so a copy sharing the pointer would free it twice.
  WideBuffer(const WideBuffer&) = delete;
  WideBuffer& operator=(const WideBuffer&) = delete;
  ~WideBuffer() { _MEM_Free(m_p); }
  bool Empty() const { return m_n == 0; }
  bool Failed() const { return m_failed; }
  void Append(char16_t c) {
    // After a failed growth each further character is dropped, and Release then yields null rather
    // than a text with gaps.
    if (!Reserve(m_n + 1)) return;
    m_p[m_n++] = c;
  }
  // Each byte widened by sign extension, as the movies expect.
  void AppendNarrow(const char* s, size_t n) {
    // ASCII keeps its value, 0x41 becoming 0x0041, while a byte with the high bit set, such as
    // 0xE9, becomes 0xFFE9.
    for (size_t i = 0; i < n; ++i) Append(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(s[i]))));
  }
  // A new terminated copy, or null.
  char16_t* Release() {
    if (m_failed) return nullptr;
    // Sized in bytes for two-byte characters and the terminator: 5 characters take 12 bytes. The
    // copy belongs to the caller, while the buffer keeps its own memory until destruction.
    auto* out = static_cast<char16_t*>(_MEM_p_Alloc(static_cast<uint32_t>((m_n + 1) * 2), "AI flash string"));
    if (out == nullptr) return nullptr;
    if (m_n != 0) std::memcpy(out, m_p, m_n * 2);
    out[m_n] = 0;
    return out;
  }

 private:
  bool Reserve(size_t n) {
    if (m_failed) return false;
    if (n <= m_cap) return true;
    // Starts at 64 characters and doubles: a need for 65 gives 128. Appending one character at a
    // time thus seldom reallocates.
    size_t cap = m_cap < 64 ? 64 : m_cap * 2;
    while (cap < n) cap *= 2;
    // Held apart from m_p, so that after a failure the member still names the old block for the
    // destructor to free.
    void* p = _MEM_p_Realloc(m_p, static_cast<uint32_t>(cap * 2));
    if (p == nullptr) {
      m_failed = true;
      return false;
    }
    m_p = static_cast<char16_t*>(p);
    m_cap = cap;
    return true;
  }
  char16_t* m_p = nullptr;
  size_t m_n = 0;
  size_t m_cap = 0;
  bool m_failed = false;
};

// The largest size_t, so that Nearer, a plain minimum, prefers any real position over a missing
// one.
constexpr size_t kNone = static_cast<size_t>(-1);
constexpr size_t kKeyLimit = 256;
constexpr uint32_t kTranslationCapacity = 512;

size_t Find(const char* text, size_t n, size_t from, const char* what) {
  const size_t w = std::strlen(what);
  // The bound keeps the comparison inside the text and makes a start beyond the end answer kNone.
  for (size_t i = from; i + w <= n; ++i)
    if (std::memcmp(text + i, what, w) == 0) return i;
  return kNone;
}
size_t Nearer(size_t a, size_t b) { return a < b ? a : b; }
// The first `what` at or after from, given at, the first one at or after some earlier position: a search
// starts again only when at lies behind from, so a text is scanned about once whatever its pieces.
size_t FindFrom(const char* text, size_t n, size_t from, const char* what, size_t at) {
  // An earlier search that found nothing stays valid further on, and so does a hit not yet passed.
  // With from 7, a hit at 12 is kept and one at 5 is searched again.
  if (at == kNone || at >= from) return at;
  return Find(text, n, from, what);
}

// The identifier text[begin, end) translated onto out; one of 255 characters or more is skipped.
void AppendTranslation(WideBuffer& out, const char* text, size_t begin, size_t end) {
  const size_t length = end - begin;
  if (length + 1 >= kKeyLimit) return;
  // Zeroed, so the key is terminated after its last character.
  char16_t key[kKeyLimit] = {};
  for (size_t i = 0; i < length; ++i)
    key[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(text[begin + i])));
  // Without a translator the identifier itself appears in the output.
  if (F().pfn_GetTranslationItem == nullptr) {
    out.AppendNarrow(text + begin, length);
    return;
  }
  // Zeroed and one longer than offered, so a copy without terminator still ends.
  char16_t translation[kTranslationCapacity + 1] = {};
  F().pfn_GetTranslationItem(key, translation, kTranslationCapacity);
  for (uint32_t i = 0; i < kTranslationCapacity && translation[i] != 0; ++i) out.Append(translation[i]);
}

}  // namespace

// Pieces are read as bounded ranges of text; text itself is never cut or written.
const void* AI_STRING_Translate(const char* text) {
  // The answer is either text itself, still 8-bit, or a new 16-bit string. The type does not tell
  // which, so callers must compare the pointer with the one they passed.
  if (text == nullptr) return text;
  const size_t n = std::strlen(text);
  size_t q = Find(text, n, 0, "ID_");
  if (q == kNone) return text;
  size_t r = Find(text, n, 0, "<");
  size_t s = Find(text, n, 0, " ");
  // A text that starts with an identifier and has no delimiter is handed back untranslated, as
  // 8-bit text.
  if (q == 0 && r == kNone && s == kNone) return text;
  // With the array full there is no place to keep a result, so texts stay untranslated until
  // AI_FreeGPPFlashStrings resets the index.
  if (g_iIndexOfCurrentFlashString >= AI_Cl_MaxFlashStrings || g_iIndexOfCurrentFlashString < 0) return text;

  WideBuffer out;
  // q is the next identifier, r the next "<" and s the next space. For "<b>ID_OK</b> now", q is 3,
  // r 0 and s 12: the first pass copies "<b>" and moves r to 8, the second translates characters 3
  // to 7, and "</b> now" is left for the code after the loop.
  while (q != kNone) {
    const size_t d = Nearer(r, s);
    if (d != kNone && d < q) {
      // While nothing has been output, the text before the delimiter goes along: in "Hi ID_A" the
      // space is at 2, yet copying starts at 0. Later pieces start at the delimiter that ended the
      // previous identifier.
      const size_t from = out.Empty() ? 0 : d;
      out.AppendNarrow(text + from, q - from);
      // Both delimiters now lie beyond q, so the next pass takes the translating branch and the
      // loop advances.
      r = FindFrom(text, n, q, "<", r);
      s = FindFrom(text, n, q, " ", s);
      continue;
    }
    // With no delimiter left, the identifier runs to the end of the text.
    AppendTranslation(out, text, q, d == kNone ? n : d);
    r = FindFrom(text, n, q + 1, "<", r);
    s = FindFrom(text, n, q + 1, " ", s);
    q = Find(text, n, q + 1, "ID_");
  }
  const size_t d = Nearer(r, s);
  // Copies the rest from the delimiter after the last identifier, delimiter included.
  if (d != kNone) out.AppendNarrow(text + d, n - d);

  char16_t* result = out.Release();
  // If any allocation failed, the original text is returned and no array entry is used.
  if (result == nullptr) return text;
  g_pszGPPFlashString[g_iIndexOfCurrentFlashString++] = result;
  return result;
}

// Ends the life of every string that AI_STRING_Translate has made so far, so nothing may still
// read them when this is called.
void AI_FreeGPPFlashStrings() {
  for (int32_t i = 0; i < g_iIndexOfCurrentFlashString && i < AI_Cl_MaxFlashStrings; ++i) {
    _MEM_Free(g_pszGPPFlashString[i]);
    g_pszGPPFlashString[i] = nullptr;
  }
  g_iIndexOfCurrentFlashString = 0;
}

int32_t AI_EvalFunc_Interface_CreateClip_C() {
  return F().pfn_CreateClip != nullptr ? static_cast<int32_t>(IdOf(F().pfn_CreateClip())) : 0;
}

int32_t AI_EvalFunc_Interface_IsAClip_C(uint32_t id) { return Clip(id) != nullptr ? 1 : 0; }
int32_t AI_EvalFunc_Interface_IsALayer_C(uint32_t id) { return Layer(id) != nullptr ? 1 : 0; }

int32_t AI_EvalFunc_Interface_Clip_AddLayer_C(OBJ_tdst_GameObject_* object, uint32_t clip, int32_t type) {
  CListElement* c = Clip(clip);
  if (c == nullptr || F().pfn_AddLayer == nullptr) return 0;
  CListElement* layer = F().pfn_AddLayer(c, type);
  const uint32_t id = IdOf(layer);
  // A layer without an id could not be addressed by the script later, so this counts as failure
  // and the object is not attached.
  if (id == 0) return 0;
  if (F().pfn_AttachToObject != nullptr) F().pfn_AttachToObject(layer, object);
  return static_cast<int32_t>(id);
}

int32_t AI_EvalFunc_Interface_Clip_ReleaseReference_C(uint32_t clip) {
  return ElementOp(Clip(clip), Fw::eOp_ReleaseReference);
}

int32_t AI_EvalFunc_Interface_Clip_SetRenderingSortOrder_C(uint32_t clip, int32_t order) {
  CListElement* c = Clip(clip);
  if (c == nullptr) return 0;
  if (F().pfn_SetRenderingSortOrder != nullptr) F().pfn_SetRenderingSortOrder(c, order);
  // The forward returns nothing, so 1 means that the clip exists, not that the order was applied.
  return 1;
}

int32_t AI_EvalFunc_Interface_Clip_Hide_C(uint32_t clip) { return ElementOp(Clip(clip), Fw::eOp_Hide); }
int32_t AI_EvalFunc_Interface_Clip_SetPosition_C(uint32_t clip, float x, float y) {
  return ViewportOp(Clip(clip), Fw::eOp_SetPosition, x, y);
}

int32_t AI_EvalFunc_Interface_Layer_SetRenderTarget_C(uint32_t layer, OBJ_tdst_GameObject_* object) {
  CListElement* l = Layer(layer);
  // Render targets are accepted for flash layers alone; if the type cannot be asked, the call is
  // refused as well.
  if (l == nullptr || F().pfn_GetLayerType == nullptr || F().pfn_GetLayerType(l) != AI_Cl_LayerFlash) return 0;
  if (F().pfn_SetRenderTarget != nullptr) F().pfn_SetRenderTarget(l, object);
  return 1;
}

int32_t AI_EvalFunc_Interface_Layer_ReleaseReference_C(uint32_t layer) {
  return ElementOp(Layer(layer), Fw::eOp_ReleaseReference);
}

int32_t AI_EvalFunc_Interface_Layer_SetFileByName_C(uint32_t layer, const char* name) {
  CListElement* l = Layer(layer);
  if (l == nullptr || name == nullptr || F().pfn_SetFileByName == nullptr) return 0;
  return F().pfn_SetFileByName(l, CIString::StaticReference(name));
}

int32_t AI_EvalFunc_Interface_Layer_Activate_C(uint32_t layer) { return ElementOp(Layer(layer), Fw::eOp_Activate); }

int32_t AI_EvalFunc_Interface_Layer_Deactivate_C(uint32_t layer) {
  CListElement* l = Layer(layer);
  if (l == nullptr) return 0;
  // Held for the whole deactivation and given up when guard goes out of scope. The other layer
  // operations here do not enter this section.
  CriticalSections::AutoSection guard(CriticalSections::eCS_Interface);
  return ElementOp(l, Fw::eOp_Deactivate);
}

int32_t AI_EvalFunc_Interface_Layer_Show_C(uint32_t layer) { return ElementOp(Layer(layer), Fw::eOp_Show); }
int32_t AI_EvalFunc_Interface_Layer_Hide_C(uint32_t layer) { return ElementOp(Layer(layer), Fw::eOp_Hide); }
int32_t AI_EvalFunc_Interface_Layer_SetPosition_C(uint32_t layer, float x, float y) {
  return ViewportOp(Layer(layer), Fw::eOp_SetPosition, x, y);
}
int32_t AI_EvalFunc_Interface_Layer_SetSize_C(uint32_t layer, float w, float h) {
  return ViewportOp(Layer(layer), Fw::eOp_SetSize, w, h);
}
int32_t AI_EvalFunc_Interface_Layer_Scale_C(uint32_t layer, float sx, float sy) {
  return ViewportOp(Layer(layer), Fw::eOp_Scale, sx, sy);
}

namespace {
// The setters refuse empty names as well as null ones; the getters below test for null alone.
bool Named(const char* name) { return name != nullptr && name[0] != 0; }
}  // namespace

int32_t AI_EvalFunc_Interface_Layer_SetVariableAsInt_C(uint32_t layer, const char* name, int32_t value) {
  CListElement* l = Layer(layer);
  if (l == nullptr || !Named(name) || F().pfn_SetVariableInt == nullptr) return 0;
  return F().pfn_SetVariableInt(l, CIString::StaticReference(name), value);
}

int32_t AI_EvalFunc_Interface_Layer_SetVariableAsFloat_C(uint32_t layer, const char* name, float value) {
  CListElement* l = Layer(layer);
  if (l == nullptr || !Named(name) || F().pfn_SetVariableFloat == nullptr) return 0;
  return F().pfn_SetVariableFloat(l, CIString::StaticReference(name), value);
}

int32_t AI_EvalFunc_Interface_Layer_SetVariableAsString_C(uint32_t layer, const char* name, const char* text) {
  CListElement* l = Layer(layer);
  if (l == nullptr || !Named(name) || F().pfn_SetVariableString == nullptr) return 0;
  // Taken in its own statement because C++ does not fix the order in which arguments are
  // evaluated; the name's reference is thus made before the value's.
  CIString& key = CIString::StaticReference(name);
  return F().pfn_SetVariableString(l, key, CIString::StaticReference(text));
}

int32_t AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(uint32_t layer, const char* name,
                                                                   const char* text) {
  CListElement* l = Layer(layer);
  if (l == nullptr || !Named(name) || F().pfn_SetVariableString == nullptr) return 0;
  const void* translated = AI_STRING_Translate(text);
  CIString& key = CIString::StaticReference(name);
  // A different pointer means a 16-bit translation, which needs the wide overload. The same
  // pointer means that text came back unchanged and is passed on as 8-bit.
  if (translated != text)
    return F().pfn_SetVariableString(l, key, CIString::StaticReference(static_cast<const char16_t*>(translated)));
  return F().pfn_SetVariableString(l, key, CIString::StaticReference(text));
}

// Failure reads as 0, which a script cannot tell from a variable that holds 0.
int32_t AI_EvalFunc_Interface_Layer_GetVariableAsInt_C(uint32_t layer, const char* name) {
  CListElement* l = Layer(layer);
  if (l == nullptr || name == nullptr || F().pfn_GetVariableInt == nullptr) return 0;
  return F().pfn_GetVariableInt(l, CIString::StaticReference(name));
}

float AI_EvalFunc_Interface_Layer_GetVariableAsFloat_C(uint32_t layer, const char* name) {
  CListElement* l = Layer(layer);
  if (l == nullptr || name == nullptr || F().pfn_GetVariableFloat == nullptr) return 0.0f;
  return F().pfn_GetVariableFloat(l, CIString::StaticReference(name));
}

const char* AI_EvalFunc_Interface_Layer_GetVariableAsString_C(uint32_t layer, const char* name) {
  CListElement* l = Layer(layer);
  if (l == nullptr || name == nullptr || F().pfn_GetVariableString == nullptr) return nullptr;
  CIString* value = F().pfn_GetVariableString(l, CIString::StaticReference(name));
  // Null marks a failure here, unlike in the two numeric getters.
  return value != nullptr ? value->GetAsAscii(0) : nullptr;
}

int32_t AI_EvalFunc_Interface_Layer_Pause_C(uint32_t layer) { return PlaybackOp(layer, Fw::eOp_Pause, 0.0f); }
int32_t AI_EvalFunc_Interface_Layer_Resume_C(uint32_t layer) { return PlaybackOp(layer, Fw::eOp_Resume, 0.0f); }
int32_t AI_EvalFunc_Interface_Layer_Restart_C(uint32_t layer) { return PlaybackOp(layer, Fw::eOp_Restart, 0.0f); }
int32_t AI_EvalFunc_Interface_Layer_SetSpeedByRatio_C(uint32_t layer, float ratio) {
  return PlaybackOp(layer, Fw::eOp_SetSpeedByRatio, ratio);
}

int32_t AI_EvalFunc_Interface_Game_Pause_C() {
  return F().pfn_SetEnginePause != nullptr ? F().pfn_SetEnginePause(1) : 0;
}
int32_t AI_EvalFunc_Interface_Game_Resume_C() {
  return F().pfn_SetEnginePause != nullptr ? F().pfn_SetEnginePause(0) : 0;
}

// ---- Videos -----------------------------------------------------------------------------------------------

int32_t AI_EvalFunc_Video_Play_C(const char* name, float x, float y, float width, float height, int32_t priority) {
  // Failure is -1 rather than 0, since 0 counts as a valid index in the test below.
  if (name == nullptr || name[0] == 0) return -1;
  // The player wants two corners, not a size: position (10, 20) with size 320 by 200 gives (330,
  // 220) as the second one.
  const MATH_tdst_Vector_ upperLeft{x, y, 0.0f}, bottomRight{x + width, y + height, 0.0f};
  const int32_t index = BIKCreate(name, &upperLeft, &bottomRight, 0);
  // Set once the video exists; a negative index is returned to the script unchanged.
  if (index >= 0) BIKSetPriority(index, static_cast<BIK_Render_Pri>(priority));
  return index;
}

int32_t AI_EvalFunc_Video_Stop_C(int32_t index) { return BIKStop(index); }
int32_t AI_EvalFunc_Video_SetRenderTarget_C(int32_t index, OBJ_tdst_GameObject_* object) {
  return BIKSetRenderTarget(index, object);
}
int32_t AI_EvalFunc_Video_IsPlaying_C(int32_t index) { return BIKIsPlaying(index); }
int32_t AI_EvalFunc_Video_AddTrack_C(int32_t index, const char* name) {
  BIKAddVideoTrack(index, name);
  // A constant: it tells the script nothing about whether the track was added. The alpha, pause
  // and sound functions below do the same.
  return 0;
}
int32_t AI_EvalFunc_Video_GetTrack_C(int32_t index) { return BIKGetCurrentTrack(index); }

int32_t AI_EvalFunc_Video_SetAlpha_C(int32_t index, float alpha) {
  BIKSetAlpha(index, alpha);
  return 0;
}

int32_t AI_EvalFunc_Video_PauseAll_C(int32_t pause) {
  // Any nonzero value from the script is passed on as exactly 1.
  BIKSuspendPlayingVideo(pause != 0 ? 1 : 0, 0);
  return 0;
}

int32_t AI_EvalFunc_Video_SyncWithSound_C(int32_t index, int32_t soundId, float offset) {
  BIKSyncVideoWithAudio(index, soundId, offset);
  return 0;
}

void AI_SetInterfaceForwards(const AI_tdst_InterfaceForwards_* forwards) { s_Forwards.Install(forwards); }
// Answers the installed table, so it can be null even though calls are then served by the
// manager's table through F().
const AI_tdst_InterfaceForwards_* AI_pst_GetInterfaceForwards() { return s_Forwards.Get(); }
