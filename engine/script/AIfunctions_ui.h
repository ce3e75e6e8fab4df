// The script library's interface functions: clips and layers named by their unique identifiers, their
// movies, positions, playback and variables, the engine pause of the interface, and the translation of
// strings holding text identifiers into wide strings for the movies.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

namespace Interface {
class CIString;
class CListElement;
}  // namespace Interface

// ---- The interface manager as the script library reaches it -------------------------------------------
// The clip and layer operations of the interface manager meet here; the table starts over the manager
// (nothing exists while it is not created). A null entry answers 0 (nothing found, nothing changed) and
// does nothing, so tests may put a table of their own. Clips and layers are both list elements.
struct AI_tdst_InterfaceForwards_ {
  enum eElementOp : int32_t { eOp_ReleaseReference, eOp_Activate, eOp_Deactivate, eOp_Show, eOp_Hide };
  enum eViewportOp : int32_t { eOp_SetPosition, eOp_SetSize, eOp_Scale };
  enum ePlaybackOp : int32_t { eOp_Pause, eOp_Resume, eOp_Restart, eOp_SetSpeedByRatio };

  Interface::CListElement* (*pfn_CreateClip)();
  Interface::CListElement* (*pfn_FindClip)(uint32_t id);
  Interface::CListElement* (*pfn_FindLayer)(uint32_t id);
  uint32_t (*pfn_GetUniqueIdentifier)(Interface::CListElement* element);
  Interface::CListElement* (*pfn_AddLayer)(Interface::CListElement* clip, int32_t type);
  void (*pfn_AttachToObject)(Interface::CListElement* layer, OBJ_tdst_GameObject_* object);
  int32_t (*pfn_GetLayerType)(Interface::CListElement* layer);
  // 1 when the operation changed the element.
  int32_t (*pfn_Element)(Interface::CListElement* element, eElementOp op);
  void (*pfn_SetRenderingSortOrder)(Interface::CListElement* element, int32_t order);
  // On the element's viewport: 1 when nothing had to be clamped.
  int32_t (*pfn_Viewport)(Interface::CListElement* element, eViewportOp op, float x, float y);
  // On the element's playback; the ratio is used by the speed change only.
  int32_t (*pfn_Playback)(Interface::CListElement* element, ePlaybackOp op, float ratio);
  void (*pfn_SetRenderTarget)(Interface::CListElement* flashLayer, OBJ_tdst_GameObject_* object);
  int32_t (*pfn_SetFileByName)(Interface::CListElement* layer, Interface::CIString& name);
  int32_t (*pfn_SetVariableInt)(Interface::CListElement* layer, Interface::CIString& name, int32_t value);
  int32_t (*pfn_SetVariableFloat)(Interface::CListElement* layer, Interface::CIString& name, float value);
  // The value is 8-bit or wide (its flags tell).
  int32_t (*pfn_SetVariableString)(Interface::CListElement* layer, Interface::CIString& name,
                                   Interface::CIString& value);
  int32_t (*pfn_GetVariableInt)(Interface::CListElement* layer, Interface::CIString& name);
  float (*pfn_GetVariableFloat)(Interface::CListElement* layer, Interface::CIString& name);
  Interface::CIString* (*pfn_GetVariableString)(Interface::CListElement* layer, Interface::CIString& name);
  int32_t (*pfn_SetEnginePause)(int32_t on);
  // The Flash font configuration's translation of a wide key into out (capacity characters): the
  // translation with its terminator when it fits, nothing when it does not, the key itself when there
  // is none. Null: every identifier stands for itself.
  void (*pfn_GetTranslationItem)(const char16_t* key, char16_t* out, uint32_t capacity);
};
void AI_SetInterfaceForwards(const AI_tdst_InterfaceForwards_* forwards);
// The table in force, or null.
const AI_tdst_InterfaceForwards_* AI_pst_GetInterfaceForwards();
// The table over the interface manager (CInterfaceManager::m_pInstance), which stands while none is
// installed.
extern const AI_tdst_InterfaceForwards_ AI_gst_ManagerInterfaceForwards;

// Layer types.
constexpr int32_t AI_Cl_LayerFlash = 1;
constexpr int32_t AI_Cl_LayerQuad = 3;
constexpr int32_t AI_Cl_LayerText = 4;

// ---- Translated strings ---------------------------------------------------------------------------------
// At most this many translated strings live at a time; all are freed once per frame (AI_FreeGPPFlashStrings,
// declared with the runtime).
constexpr int32_t AI_Cl_MaxFlashStrings = 100;
extern char16_t* g_pszGPPFlashString[AI_Cl_MaxFlashStrings];
extern int32_t g_iIndexOfCurrentFlashString;

// Every text identifier ("ID_" up to the next "<" or space, or the end) replaced by its translation: a new
// wide string, valid until the next frame; or text itself when there is nothing to translate, when text
// is a bare identifier, or when the frame's strings are used up. text is never written.
const void* AI_STRING_Translate(const char* text);

// ---- Script functions -----------------------------------------------------------------------------------
int32_t AI_EvalFunc_Interface_CreateClip_C();
int32_t AI_EvalFunc_Interface_IsAClip_C(uint32_t id);
int32_t AI_EvalFunc_Interface_IsALayer_C(uint32_t id);
int32_t AI_EvalFunc_Interface_Clip_AddLayer_C(OBJ_tdst_GameObject_* object, uint32_t clip, int32_t type);
int32_t AI_EvalFunc_Interface_Clip_ReleaseReference_C(uint32_t clip);
int32_t AI_EvalFunc_Interface_Clip_SetRenderingSortOrder_C(uint32_t clip, int32_t order);
int32_t AI_EvalFunc_Interface_Clip_Hide_C(uint32_t clip);
int32_t AI_EvalFunc_Interface_Clip_SetPosition_C(uint32_t clip, float x, float y);
int32_t AI_EvalFunc_Interface_Layer_SetRenderTarget_C(uint32_t layer, OBJ_tdst_GameObject_* object);
int32_t AI_EvalFunc_Interface_Layer_ReleaseReference_C(uint32_t layer);
int32_t AI_EvalFunc_Interface_Layer_SetFileByName_C(uint32_t layer, const char* name);
int32_t AI_EvalFunc_Interface_Layer_Activate_C(uint32_t layer);
int32_t AI_EvalFunc_Interface_Layer_Deactivate_C(uint32_t layer);
int32_t AI_EvalFunc_Interface_Layer_Show_C(uint32_t layer);
int32_t AI_EvalFunc_Interface_Layer_Hide_C(uint32_t layer);
int32_t AI_EvalFunc_Interface_Layer_SetPosition_C(uint32_t layer, float x, float y);
int32_t AI_EvalFunc_Interface_Layer_SetSize_C(uint32_t layer, float w, float h);
int32_t AI_EvalFunc_Interface_Layer_Scale_C(uint32_t layer, float sx, float sy);
int32_t AI_EvalFunc_Interface_Layer_SetVariableAsInt_C(uint32_t layer, const char* name, int32_t value);
int32_t AI_EvalFunc_Interface_Layer_SetVariableAsFloat_C(uint32_t layer, const char* name, float value);
int32_t AI_EvalFunc_Interface_Layer_SetVariableAsString_C(uint32_t layer, const char* name, const char* text);
int32_t AI_EvalFunc_Interface_Layer_SetVariableAsTransatedString_C(uint32_t layer, const char* name,
                                                                   const char* text);
int32_t AI_EvalFunc_Interface_Layer_GetVariableAsInt_C(uint32_t layer, const char* name);
float AI_EvalFunc_Interface_Layer_GetVariableAsFloat_C(uint32_t layer, const char* name);
const char* AI_EvalFunc_Interface_Layer_GetVariableAsString_C(uint32_t layer, const char* name);
int32_t AI_EvalFunc_Interface_Layer_Pause_C(uint32_t layer);
int32_t AI_EvalFunc_Interface_Layer_Resume_C(uint32_t layer);
int32_t AI_EvalFunc_Interface_Layer_Restart_C(uint32_t layer);
int32_t AI_EvalFunc_Interface_Layer_SetSpeedByRatio_C(uint32_t layer, float ratio);
int32_t AI_EvalFunc_Interface_Game_Pause_C();
int32_t AI_EvalFunc_Interface_Game_Resume_C();

// ---- Videos -----------------------------------------------------------------------------------------------
// A video of "/videos" stretched over (x, y) to (x + width, y + height) in screen fractions, drawn with the
// priority; the player's index, -1 when no player is free.
int32_t AI_EvalFunc_Video_Play_C(const char* name, float x, float y, float width, float height, int32_t priority);
int32_t AI_EvalFunc_Video_Stop_C(int32_t index);
// Draws the video into the video texture modifier of the object instead of on screen (null: back on
// screen); 1 when the object has one.
int32_t AI_EvalFunc_Video_SetRenderTarget_C(int32_t index, OBJ_tdst_GameObject_* object);
int32_t AI_EvalFunc_Video_IsPlaying_C(int32_t index);
// Queues a video after the player's last (19 at most); the track that plays, from 0 (-1: none).
int32_t AI_EvalFunc_Video_AddTrack_C(int32_t index, const char* name);
int32_t AI_EvalFunc_Video_GetTrack_C(int32_t index);
int32_t AI_EvalFunc_Video_SetAlpha_C(int32_t index, float alpha);
// Pauses (1) or resumes (0) every video.
int32_t AI_EvalFunc_Video_PauseAll_C(int32_t pause);
// Keeps the video in step with the playing position of a sound (its global id), offset in seconds.
int32_t AI_EvalFunc_Video_SyncWithSound_C(int32_t index, int32_t soundId, float offset);
