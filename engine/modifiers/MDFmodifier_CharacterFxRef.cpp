// The character-effect reference: the source object held by handle and the working copy of its
// character-effect modifier.
#include "engine/modifiers/MDFmodifier_CharacterFxRef.h"

#include "engine/modifiers/MDFstruct.h"

namespace {

constexpr uint32_t kNoKey = 0xFFFFFFFFu;

OBJ_tdst_GameObject_* Resolve(LOA_Handle h) {
  OBJ_tdst_GameObject_* o = nullptr;
  if (h != nullptr) LOA_g_HandleManager.GetGameObjectPtrFromHandle(h, &o);
  return o;
}

}  // namespace

MDF_CharacterFXRef::MDF_CharacterFXRef(OBJ_tdst_GameObject_* owner, MDF_CharacterFXRef* source)
    : MDF_Modifier(owner) {
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  if (source == nullptr || source->h_Source == nullptr) return;
  const uint32_t key = LOA_g_HandleManager.GetKeyFromHandle(source->h_Source);
  // A handle made from an address has no key: the copy's handle is made from the same address.
  h_Source = key != kNoKey ? LOA_g_HandleManager.GetHandleForKey(key, 1)
                           : LOA_g_HandleManager.GetHandleForPtr(Resolve(source->h_Source), 1);
  pst_Source = Resolve(h_Source);
}

// The object handle and the working copy are both owned here: the constructor, Load and
// UpdateFromSourcePointer acquire them, this gives them back.
MDF_CharacterFXRef::~MDF_CharacterFXRef() {
  if (h_Source != nullptr) LOA_g_HandleManager.ReleaseHandle(h_Source);
  h_Source = nullptr;
  MDF_Modifier_Destroy(pst_Referenced);
  pst_Referenced = nullptr;
}

uint32_t MDF_CharacterFXRef::Load(char* cursor, const char* end) {
  MDF_Reader r(cursor, end);
  ul_Flags |= MDF_C_Modifier_ObjectPass;
  r.U32();
  const uint32_t key = r.U32();
  if (!r.Ok()) return MDF_Cul_LoadFailed;
  // The old handle goes only after both words have been read, so a record cut short leaves the
  // earlier source in place. A working copy already made is kept until Reinit replaces it.
  if (h_Source != nullptr) LOA_g_HandleManager.ReleaseHandle(h_Source);
  h_Source = key != 0 && key != kNoKey ? LOA_g_HandleManager.GetHandleForKey(key, 1) : nullptr;
  return r.Result();
}

// Overwrites pst_Referenced without destroying what it held, so it must be null on entry: Apply
// tests for that and Reinit destroys the old copy first. When the source has no such modifier the
// pointer stays null, and Apply tries again on its next run.
void MDF_CharacterFXRef::UpdateFromSourcePointer() {
  MDF_Modifier* from =
      pst_Source != nullptr ? MDF_pst_GetByType(pst_Source, MDF_Cul_Type_CharacterFX, 1, 0) : nullptr;
  if (from == nullptr) return;
  pst_Referenced =
      static_cast<MDF_CharacterFX*>(MDF_pst_Modifier_Create(pst_GO, MDF_Cul_Type_CharacterFX, from));
}

void MDF_CharacterFXRef::Apply(GEO_tdst_Object_* geometry) {
  if ((ul_Flags & MDF_C_Modifier_Paused) != 0) return;
  // The pointer is looked up from the handle on every run rather than trusted from the last one,
  // and must be current before a copy is made from it.
  pst_Source = Resolve(h_Source);
  if (pst_Referenced == nullptr) UpdateFromSourcePointer();
  if (pst_Referenced != nullptr) pst_Referenced->Apply(geometry);
}

void MDF_CharacterFXRef::Reinit() {
  pst_Source = Resolve(h_Source);
  MDF_Modifier_Destroy(pst_Referenced);
  pst_Referenced = nullptr;
  UpdateFromSourcePointer();
}
