// The library's interface functions over a recording stand-in of the interface manager, and the
// translation of strings with text identifiers.
#include "engine/script/AIfunctions_ui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/AI.h"
#include "ui/IString.h"

namespace Interface {
// The stand-in's element: an identifier and a layer type.
class CListElement {
 public:
  uint32_t id;
  // Holds one of the AI_Cl_Layer values for a layer; the clip below carries 0.
  int32_t type;
};
}  // namespace Interface

namespace {

using Interface::CListElement;
using Fw = AI_tdst_InterfaceForwards_;

CListElement g_clip{7, 0};
CListElement g_flash{8, AI_Cl_LayerFlash};
CListElement g_quad{9, AI_Cl_LayerQuad};
// Log of the forwards that were reached, in call order. Tests compare it whole, so a call too many
// or in the wrong place fails as well.
std::vector<std::string> g_calls;

// Prefers the 8-bit form and marks a wide string with "w:", so the log shows in which form a text
// arrived. The getters are not const, hence the cast.
std::string Narrow(const Interface::CIString& s) {
  Interface::CIString& m = const_cast<Interface::CIString&>(s);
  const char* a = m.GetAsAscii(0);
  if (a != nullptr) return a;
  std::string out;
  for (const char16_t* w = m.GetAsWide(0); w != nullptr && *w != 0; ++w) out += static_cast<char>(*w);
  return "w:" + out;
}

const char* Translation(const std::u16string& key) {
  if (key == u"ID_HELLO") return "Bonjour";
  if (key == u"ID_NAME") return "Nom";
  if (key == u"ID_LONG") return nullptr;  // the translation does not fit: nothing is copied
  return "";                              // no translation: the key itself, without terminator
}

// Plays the three outcomes a caller has to cope with. "Nom" is copied as four units, its
// terminator included; a key without translation is copied without one, so "ID_UNKNOWN" writes ten
// units and the end must come from the caller's buffer; for ID_LONG the output stays untouched.
void GetTranslation(const char16_t* key, char16_t* out, uint32_t capacity) {
  const std::u16string k(key);
  const char* t = Translation(k);
  if (t == nullptr) return;
  if (*t == 0) {
    for (size_t i = 0; i < k.size() && i < capacity; ++i) out[i] = k[i];
    return;
  }
  for (size_t i = 0; i <= std::char_traits<char>::length(t); ++i) out[i] = static_cast<char16_t>(t[i]);
}

// No interface: every forward empty.
const Fw kNoForwards{};
// Built once by a lambda called on the spot. The entries are lambdas without captures, since only
// those convert to plain function pointers, and so they work on the globals above.
const Fw kFake = [] {
  Fw f{};
  f.pfn_CreateClip = [] { return &g_clip; };
  f.pfn_FindClip = [](uint32_t id) { return id == g_clip.id ? &g_clip : nullptr; };
  f.pfn_FindLayer = [](uint32_t id) -> CListElement* {
    return id == g_flash.id ? &g_flash : id == g_quad.id ? &g_quad : nullptr;
  };
  f.pfn_GetUniqueIdentifier = [](CListElement* e) { return e->id; };
  // Only a flash layer can be made, which lets a test ask for another type and see the failure
  // path.
  f.pfn_AddLayer = [](CListElement*, int32_t type) -> CListElement* {
    return type == AI_Cl_LayerFlash ? &g_flash : nullptr;
  };
  f.pfn_AttachToObject = [](CListElement* l, OBJ_tdst_GameObject_*) { g_calls.push_back("attach " + std::to_string(l->id)); };
  f.pfn_GetLayerType = [](CListElement* l) { return l->type; };
  f.pfn_Element = [](CListElement* e, Fw::eElementOp op) {
    g_calls.push_back("op" + std::to_string(op) + " " + std::to_string(e->id));
    return 1;
  };
  // Logs first and then refuses a coordinate above 1, so a call answered with 0 still leaves its
  // entry.
  f.pfn_Viewport = [](CListElement* e, Fw::eViewportOp op, float x, float y) {
    g_calls.push_back("view" + std::to_string(op) + " " + std::to_string(e->id));
    return x <= 1.0f && y <= 1.0f ? 1 : 0;
  };
  f.pfn_Playback = [](CListElement*, Fw::ePlaybackOp op, float) {
    g_calls.push_back("play" + std::to_string(op));
    return 1;
  };
  f.pfn_SetVariableString = [](CListElement*, Interface::CIString& name, Interface::CIString& value) {
    g_calls.push_back(Narrow(name) + "=" + Narrow(value));
    return 1;
  };
  f.pfn_SetVariableInt = [](CListElement*, Interface::CIString& name, int32_t v) {
    g_calls.push_back(Narrow(name) + "=" + std::to_string(v));
    return 1;
  };
  // The variable "w" holds a wide string, any other one 8-bit text.
  f.pfn_GetVariableString = [](CListElement*, Interface::CIString& name) {
    // Static because the caller receives a pointer to it; the next call overwrites the value.
    static Interface::CIString value;
    if (Narrow(name) == "w")
      value.SetTo(u"wide");
    else
      value.SetTo("text");
    return &value;
  };
  f.pfn_SetEnginePause = [](int32_t on) {
    g_calls.push_back("pause " + std::to_string(on));
    return 1;
  };
  f.pfn_GetTranslationItem = &GetTranslation;
  return f;
}();

class ScriptInterface : public ::testing::Test {
 protected:
  void SetUp() override {
    AI_SetInterfaceForwards(&kFake);
    g_calls.clear();
  }
  void TearDown() override {
    // Translated strings stay held until this call, so without it one test would use up part of
    // the next one's limit.
    AI_FreeGPPFlashStrings();
    AI_SetInterfaceForwards(&kNoForwards);
  }
  // Makes the result comparable: "same:" in front means the input pointer itself came back and no
  // buffer was made. Otherwise the wide text is narrowed, with '?' for units above 0xFF.
  static std::string Translate(const char* text) {
    const void* out = AI_STRING_Translate(text);
    if (out == text) return std::string("same:") + text;
    std::string s;
    for (const char16_t* w = static_cast<const char16_t*>(out); *w != 0; ++w)
      s += *w > 0xFF ? '?' : static_cast<char>(*w);
    return s;
  }
};

TEST_F(ScriptInterface, TranslateReplacesIdentifiersAndLeavesTheInputAlone) {
  // The limit lies between the two long cases: 3 + 252 = 255 characters vanish from the output,
  // while 3 + 251 = 254 are still looked up and, having no translation, stay as they are.
  const std::string longId = "ID_" + std::string(252, 'X');  // 255 characters: skipped
  const struct {
    std::string in, out;
  } cases[] = {
      {"no identifier here", "same:no identifier here"},
      {"ID_HELLO", "same:ID_HELLO"},  // a bare identifier
      {"ID_HELLO world", "Bonjour world"},
      {"Say ID_HELLO", "Say Bonjour"},
      {"<b>ID_HELLO</b>", "<b>Bonjour</b>"},
      {"ID_HELLO ID_NAME", "Bonjour Nom"},
      {"X ID_HELLO and ID_NAME!", "X Bonjour and ID_NAME!"},  // the identifier runs to a space or "<"
      {"ID_UNKNOWN <i>", "ID_UNKNOWN <i>"},
      {"ID_LONG x", " x"},
      {longId + " end", " end"},
      {"a ID_" + std::string(251, 'Y') + "<", "a ID_" + std::string(251, 'Y') + "<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.substr(0, 40));
    // A writable copy with its own terminator, so that a translation which cut the text in place
    // would show up in the last check of the loop.
    std::vector<char> input(c.in.begin(), c.in.end());
    input.push_back(0);
    EXPECT_EQ(Translate(input.data()), c.out);
    EXPECT_EQ(std::string(input.data()), c.in);  // never cut
  }
}

TEST_F(ScriptInterface, TranslateWidensBySignAndStopsAtTheFrameLimit) {
  // The space also ends the hexadecimal escape. As a signed char, 0xE9 is -23, which widens to
  // 0xFFE9 rather than 0x00E9.
  const char text[] = "\xE9 ID_HELLO";
  const auto* w = static_cast<const char16_t*>(AI_STRING_Translate(text));
  ASSERT_NE(static_cast<const void*>(w), static_cast<const void*>(text));
  EXPECT_EQ(w[0], 0xFFE9);
  AI_FreeGPPFlashStrings();
  EXPECT_EQ(g_iIndexOfCurrentFlashString, 0);
  // Fills the limit without freeing. The next request gets its input back untranslated, and one
  // call to free makes translation work again.
  for (int i = 0; i < AI_Cl_MaxFlashStrings; ++i) ASSERT_NE(AI_STRING_Translate(text), text);
  EXPECT_EQ(AI_STRING_Translate(text), text);
  AI_FreeGPPFlashStrings();
  EXPECT_NE(AI_STRING_Translate(text), text);
}

TEST_F(ScriptInterface, IdentifiersNameElementsOfTheRightKind) {
  struct Case {
    uint32_t id;
    int32_t isClip, isLayer, hide, renderTarget;
  };
  // The rows are the clip, the flash layer, the quad layer and an identifier nobody has. Hiding as
  // a clip works for 7 alone, and a render target is taken by the flash layer alone.
  for (const Case& c : {Case{7, 1, 0, 1, 0}, Case{8, 0, 1, 0, 1}, Case{9, 0, 1, 0, 0}, Case{0, 0, 0, 0, 0}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(AI_EvalFunc_Interface_IsAClip_C(c.id), c.isClip);
    EXPECT_EQ(AI_EvalFunc_Interface_IsALayer_C(c.id), c.isLayer);
    EXPECT_EQ(AI_EvalFunc_Interface_Clip_Hide_C(c.id), c.hide);
    EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetRenderTarget_C(c.id, nullptr), c.renderTarget);
  }
  EXPECT_EQ(AI_EvalFunc_Interface_CreateClip_C(), 7);
  // The loop above has logged its hide call on the clip, which is not part of the sequence checked
  // below.
  g_calls.clear();
  EXPECT_EQ(AI_EvalFunc_Interface_Clip_AddLayer_C(nullptr, 7, AI_Cl_LayerFlash), 8);
  EXPECT_EQ(AI_EvalFunc_Interface_Clip_AddLayer_C(nullptr, 7, AI_Cl_LayerText), 0);
  // 8 exists but is a layer, so it cannot be the parent of a new one.
  EXPECT_EQ(AI_EvalFunc_Interface_Clip_AddLayer_C(nullptr, 8, AI_Cl_LayerFlash), 0);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_Deactivate_C(9), 1);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetSize_C(8, 2.0f, 0.5f), 0);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetSpeedByRatio_C(8, 2.0f), 1);
  EXPECT_EQ(AI_EvalFunc_Interface_Game_Pause_C(), 1);
  EXPECT_EQ(AI_EvalFunc_Interface_Game_Resume_C(), 1);
  // There is one attach entry for three attempts to add a layer: the two that failed never reached
  // it. The successful one attaches even though the object passed is null.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"attach 8", "op2 9", "view1 8", "play3", "pause 1", "pause 0"}));

  // With empty entries the functions must answer by themselves, with 0 or null, instead of calling
  // through the table.
  AI_SetInterfaceForwards(&kNoForwards);  // the least form: nothing exists
  EXPECT_EQ(AI_EvalFunc_Interface_CreateClip_C(), 0);
  EXPECT_EQ(AI_EvalFunc_Interface_IsAClip_C(7), 0);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_GetVariableAsFloat_C(8, "v"), 0.0f);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_GetVariableAsString_C(8, "v"), nullptr);
  EXPECT_EQ(AI_EvalFunc_Interface_Game_Pause_C(), 0);
}

TEST_F(ScriptInterface, VariablesNeedANameAndTranslatedTextsGoWide) {
  // An empty or null name is refused before the forward is reached, so the log at the end begins
  // with "score=3".
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetVariableAsInt_C(8, "", 3), 0);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetVariableAsInt_C(8, nullptr, 3), 0);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetVariableAsInt_C(8, "score", 3), 1);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetVariableAsString_C(8, "t", "plain"), 1);
  // The identifier runs to the space, so the key is "ID_NAME:" with its colon. That has no
  // translation and is kept, yet the text still went through the wide buffer, which gives
  // "w:ID_NAME: x" in the log.
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(8, "t", "ID_NAME: x"), 1);
  // A bare identifier comes back from the translation as the input pointer, so it is passed on as
  // 8-bit text and logged without "w:".
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(8, "t", "ID_NAME"), 1);
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(8, "", "ID_NAME x"), 0);
  const char* value = AI_EvalFunc_Interface_Layer_GetVariableAsString_C(8, "t");
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "text");
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_GetVariableAsString_C(8, "w"), nullptr) << "a wide value has no 8-bit form";
  EXPECT_EQ(AI_EvalFunc_Interface_Layer_GetVariableAsString_C(5, "t"), nullptr);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"score=3", "t=plain", "t=w:ID_NAME: x", "t=ID_NAME"}));
}

}  // namespace
