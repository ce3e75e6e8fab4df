// The object file reader. References are gathered while the file is read and recorded only once the
// whole file has been read, so that a damaged file leaves nothing behind.
#include "engine/shell/OBJload.h"

#include <cstddef>
#include <cstring>
#include <vector>

#include "engine/anim/ANI.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/audio/AudioManager.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAref.h"
#include "engine/base/TAB.h"
#include "engine/modifiers/MDF.h"
#include "engine/physics/DYN.h"
#include "engine/shell/EOTservices.h"
#include "engine/shell/LOAcursor.h"
#include "engine/shell/OBJmain.h"
#include "engine/shell/OBJscript.h"
#include "engine/shell/WORmain.h"
#include "engine/objects/WORstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/kit/GEOload.h"
#include "graphics/kit/TEXlist.h"
#include "platform/os/os_report.h"

OBJ_tdst_GameObject_* OBJ_gpst_ObjectToLoadIn = nullptr;
WOR_tdst_World_* WOR_gpst_WorldToLoadIn = nullptr;

namespace {

constexpr uint32_t kNoKey = 0xFFFFFFFFu;
constexpr uint32_t kGizmoNameSize = 64;

bool NamesFile(uint32_t key) { return key != 0 && key != kNoKey; }

// The references a modifier chain's payloads name while an object file is read.
struct ModifierRef {
  uint32_t key;
  uintptr_t* slot;
  LOA_tdpfnul_Callback callback;
};
thread_local std::vector<ModifierRef>* t_pModifierRefs = nullptr;

bool ArchiveValid(uint32_t key) {
  BFManager* m = BFManager::GetInstance();
  return key != kNoKey && m != nullptr && m->IsFileValid(key);
}

template <typename T>
uintptr_t* Slot(T** field) {
  return reinterpret_cast<uintptr_t*>(field);
}

void* Zeroed(uint32_t size) {
  void* p = _MEM_p_Alloc(size, nullptr);
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

// kFixedVersion: the version the reader is built for (0: the file's, read at run time); every version
// from the newest the reader knows on reads alike, so the common case has no version test left.
// kForm: the data's form the reader is built for (kAnyForm: taken from the loader at run time).
constexpr int kScriptForm = 0, kBinaryForm = 1, kAnyForm = -1;
constexpr uint32_t kNewestVersion = 21;

template <uint32_t kFixedVersion, int kForm>
struct Loader {
  Loader(LOA_Cursor& cursor, uint32_t version)
      : c(cursor), version_(version), bin_(kForm == kAnyForm ? LOA_IsBinaryData() : kForm == kBinaryForm) {}
  LOA_Cursor& c;
  const uint32_t version_;
  // The form of the data, taken once: a file is read in one go.
  const bool bin_;
  // The modifier chain was cut: the rest of the record is not read.
  bool chainCut_ = false;
  uint32_t V() const {
    if constexpr (kFixedVersion != 0)
      return kFixedVersion;
    else
      return version_;
  }
  bool bin() const {
    if constexpr (kForm != kAnyForm)
      return kForm == kBinaryForm;
    else
      return bin_;
  }
  // The bytes of a field a load stream leaves out (a scalar, a structure), as the free readers count them.
  uint32_t NotInBin(uint32_t size) const { return bin() ? 0u : size; }
  // An object names a few files: the first references stay here, only the rest go to the heap. Only
  // the first nearCount entries are ever read, so the array is not cleared.
  static constexpr uint32_t kNear = 12;
  LOA_tdst_Ref_ nearRefs[kNear];
  uint32_t nearCount = 0;
  std::vector<LOA_tdst_Ref_> farRefs{};

  [[gnu::always_inline]] void Ref(uint32_t key, uintptr_t* destination, LOA_tdpfnul_Callback callback,
                                  uint8_t flags = LOA_C_MustExist, LOA_tdpfnv_PostCallback post = nullptr) {
    if (destination != nullptr) {
      destination[0] = 0;
      if ((flags & LOA_C_TwoSlots) != 0) destination[1] = 0;
    }
    const LOA_tdst_Ref_ r{key, destination, callback, flags, post};
    if (nearCount < kNear)
      nearRefs[nearCount++] = r;
    else
      farRefs.push_back(r);
  }
  // Hands the references to the loader in the order they were met.
  void MakeRefs() const {
    if (nearCount == 0) return;  // the far ones come after the near ones
    _LOA_MakeFileRefsOrFill(nearRefs, nearCount);
    if (!farRefs.empty()) _LOA_MakeFileRefsOrFill(farRefs.data(), static_cast<uint32_t>(farRefs.size()));
  }

  void Visual(GRO_tdst_Visu_* v) {
    LOA_Run r = c.TakeRun(12u + (V() >= 3 ? 1u : 0u) + (V() >= 5 ? 1u : 0u) + 8u);
    if (!r.Ok()) return;
    const uint32_t geo = r.U32();
    if (ArchiveValid(geo)) Ref(geo, Slot(&v->pst_Object), GEO_ul_Load_ObjectCallback);
    const uint32_t mat = r.U32();
    if (ArchiveValid(mat)) Ref(mat, Slot(&v->pst_Material), GEO_ul_Load_ObjectCallback);
    uint32_t f = r.U32();
    if (V() < 9) f &= ~0x100000u;
    if (V() < 10) f &= ~0x200u;
    if (V() < 11) f &= ~0x400u;
    if (V() < 19) f &= ~0x8000000u;
    if (V() < 20) f &= ~0x40000u;
    v->uc_DrawMode = V() >= 3 ? static_cast<uint8_t>(r.U8() & 0xDF) : 0;
    v->uc_Lighting = V() >= 5 ? r.U8() : 0;
    const uint32_t w = r.U32();
    int8_t display = static_cast<int8_t>(w & 0xFF);
    if ((w & 0xFF) == 0xFF) display = 0;
    if (display > 10) display = static_cast<int8_t>(display - 16);
    v->c_Display = display;
    bool oldBlock1 = true, oldBlock2 = true, ambient = true, second = true;
    if (V() < 4) {
      oldBlock1 = (w & 0x100) == 0;
      oldBlock2 = (w & 0x200) == 0;
      ambient = (w & 0x400) == 0;
      second = (w & 0x2000) == 0;
      if ((w & 0x800) != 0) f &= ~0x70000000u;
      if ((w & 0x1000) != 0) f ^= 0x02C1A800u;
    }
    v->ul_DrawMask = f;
    const uint32_t n = r.U32();
    if (n != 0 && c.Fits(n, 4)) {
      // The record's block may hold room for them (the count it names is the room's).
      uint32_t* room = v->st_VertexColors.ul_Count == n ? v->st_VertexColors.dul_Colors : nullptr;
      v->st_VertexColors.dul_Colors = room != nullptr ? room : static_cast<uint32_t*>(_MEM_p_Alloc(n * 4u, nullptr));
      if (room == nullptr) v->st_VertexColors.ul_Flags &= ~GEO_C_VertexColorsBorrowed;
      if (v->st_VertexColors.dul_Colors != nullptr) {
        v->st_VertexColors.ul_Count = n;
        c.Words(v->st_VertexColors.dul_Colors, n);
      } else {
        c.Advance(n * 4u);
      }
    }
    if (V() < 15) {
      if (oldBlock1) {
        c.U32(LOA_eBinFlags_NotInBin);
        c.U32(LOA_eBinFlags_NotInBin);
        c.F32(LOA_eBinFlags_NotInBin);
      }
      if (oldBlock2) {
        c.U32();
        const uint32_t k = c.U32();
        if (k != kNoKey) {
          const uint32_t m = c.U32();
          if (m > 0xFFFF || !c.Fits(m, 4)) {
            c.Fail();
            return;
          }
          v->uw_NbBlocks = static_cast<uint16_t>(m);
          if (m != 0) v->puw_Blocks = static_cast<uint16_t*>(Zeroed(m * 2u));
          for (uint32_t i = 0; i < m && !c.Bad(); ++i) {
            const uint32_t count = c.U32();
            if (v->puw_Blocks != nullptr) v->puw_Blocks[i] = static_cast<uint16_t>(count);
            // The weights are read; no part of the system reads their converted form.
            if (!c.Fits(uint64_t{count} * 6, 4)) return;
            for (uint32_t j = 0; j < count * 6; ++j) c.F32();
          }
        }
      }
    }
    // The lights, then fields the system no longer reads.
    const uint32_t nib = NotInBin(4);
    r = c.TakeRun((ambient ? 4u : 0u) + (second ? 4u : 0u) + (V() >= 4 && V() <= 6 ? 2u : 0u) +
                  (V() >= 7 ? 4u * nib : 0u) + (V() >= 13 ? 3u * nib : 0u));
    if (!r.Ok()) return;
    if (ambient) {
      const uint32_t k = r.U32();
      if (k != kNoKey) {
        Ref(k, Slot(&v->pst_AmbientLight), OBJ_ul_GameObjectCallback, LOA_C_MustExist,
            OBJ_ul_AmbientPostCallback);
        v->uc_Flags |= 0x8;
      }
    }
    if (second) {
      const uint32_t k = r.U32();
      if (k != kNoKey) {
        Ref(k, Slot(&v->pst_SecondLight), OBJ_ul_GameObjectCallback);
        v->uc_Flags |= 0x4;
      }
    }
    if (V() >= 4 && V() <= 6) r.Skip(2);
    if (V() >= 7) {
      r.Skip(4u * nib);
      if (V() >= 13) {
        r.Skip(nib);
        const uint32_t x = nib != 0 ? r.U32() : 0u;
        r.Skip(nib);
        if (!c.Bad()) {
          char* at = c.At();
          GEO_LoadGCGaoVisu(v, &at, c.End(), x);
          c.Advance(static_cast<uint32_t>(at - c.At()));
        }
      }
    }
    // The visual's own texture: the list's entry for the key, made when missing, with one use more.
    v->w_TextureIndex = -1;
    if (V() >= 15) {
      const uint32_t texture = c.U32();
      if (!c.Bad() && NamesFile(texture)) {
        const TEX_tdst_Data_* known = TEX_pst_List_FindTexture(texture);
        const int16_t index = known != nullptr ? known->w_Index : TEX_w_List_AddTexture(texture, 0, 0);
        if (index >= 0) TEX_List_AddRefTexture(index);
        v->w_TextureIndex = index;
      }
    }
  }

  void Name() {
    const uint32_t length = c.U32();
    if (length != 0) c.Advance(length);
  }

  // Reads the object's file after the identity word. The object exists; its parts are filled.
  void Object(OBJ_tdst_GameObject_* o) {
    const uint32_t id = o->ul_IdentityFlags;
    if (V() >= 2) Name();
    // The flag words, bytes, matrices and bounding volume: one run.
    const bool initial = (id & OBJ_IdFlag_InitialMatrix) != 0, oriented = (id & OBJ_IdFlag_OrientedBox) != 0;
    const uint32_t nib = NotInBin(4);
    LOA_Run r = c.TakeRun(4u + 2u + NotInBin(2) + 4u + 68u + (initial ? 68u : 0u) +
                          (V() >= 16 ? NotInBin(68) : 0u) + nib + 24u + (oriented ? 24u : 0u));
    if (!r.Ok()) return;
    const uint32_t value = r.U32();
    uint32_t ctl = 0x7B980080u | (V() >= 17 ? 0x30000u : 0u);
    ctl &= value;
    OBJ_tdst_ExtraParts_* x = o->pst_Extended;
    const bool hasList = x != nullptr && x->pst_Col != nullptr && x->pst_Col->pst_DetectionList != nullptr;
    if (hasList) ctl |= OBJ_StFlag_DetectionList;
    if ((value & OBJ_CtlFlag_InitInvisible) != 0) ctl |= OBJ_CtlFlag_Invisible;
    if ((value & OBJ_CtlFlag_InitInactive) != 0) ctl |= OBJ_CtlFlag_Inactive;
    ctl |= value & 0xFF00u;
    o->ul_StatusAndControlFlags = ctl;
    if (!hasList && (ctl & OBJ_CtlFlag_KeepDetectionList) != 0 && OBJ_AllocDetectionList(o))
      o->ul_StatusAndControlFlags |= OBJ_StFlag_DetectionList;
    x = o->pst_Extended;

    o->uc_MiscFlags = static_cast<uint8_t>(r.U8() & 0xF0);
    uint8_t vis = r.U8();
    if (V() < 17) {
      vis = 0;
    } else if (V() < 21 && (vis & 0x0F) >= 10) {
      vis = static_cast<uint8_t>((vis & 0xF0) | (((vis & 0x0F) + 2) & 0x0F));
    }
    o->uc_Visibility = vis;
    r.Skip(NotInBin(2));
    o->uc_InView = r.U8();
    const uint8_t b = r.U8();
    o->uc_LoadedB = b == 255 ? 0 : b;
    o->uc_TestByte = r.U8();
    const uint8_t p = r.U8();
    o->uc_ProcessMarks = static_cast<uint8_t>(((p >> 2) & 3) * 5);

    r.Mat(o->pst_GlobalMatrix);
    if (initial) r.Mat(o->pst_GlobalMatrix + 1);
    if (V() >= 16) r.Skip(NotInBin(68));

    OBJ_tdst_BoundingVolume_* bv = o->pst_BV;
    r.Skip(nib);
    r.Vec(&bv->st_GMinInit);
    r.Vec(&bv->st_GMaxInit);
    bv->st_GMin = bv->st_GMinInit;
    bv->st_GMax = bv->st_GMaxInit;
    if (oriented) {
      r.Vec(&bv->st_OMin);
      r.Vec(&bv->st_OMax);
    }

    OBJ_tdst_BasicParts_* base = o->pst_Base;
    if ((id & OBJ_IdFlag_Base) != 0 && base != nullptr) {
      if ((id & OBJ_IdFlag_Visual) != 0 && base->pst_Visu != nullptr)
        Visual(static_cast<GRO_tdst_Visu_*>(base->pst_Visu));
      if ((id & OBJ_IdFlag_Hierarchy) != 0 && base->pst_Hierarchy != nullptr) {
        OBJ_tdst_HierarchyLink_* l = base->pst_Hierarchy;
        LOA_Run lr = c.TakeRun(4u + 68u);
        if (!lr.Ok()) return;
        const uint32_t father = lr.U32();
        if (father == kNoKey) {
          l->pst_FatherInit = l->pst_Father = nullptr;
        } else {
          // The initial father and the father sit side by side: one reference fills both.
          static_assert(offsetof(OBJ_tdst_HierarchyLink_, pst_Father) ==
                        offsetof(OBJ_tdst_HierarchyLink_, pst_FatherInit) + sizeof(uintptr_t));
          Ref(father, Slot(&l->pst_FatherInit), OBJ_ul_GameObjectCallback, LOA_C_MustExist | LOA_C_TwoSlots);
        }
        lr.Mat(&l->st_LocalMatrix);
      }
      if ((id & OBJ_IdFlag_Anim) != 0 && base->pst_Visu != nullptr)
        Anim(static_cast<ANI_st_GameObjectAnim_*>(base->pst_Visu));
      if ((id & OBJ_IdFlag_Gizmos) != 0 && base->pst_AddMatrix != nullptr) Gizmos(o, base->pst_AddMatrix);
    }
    if ((id & OBJ_IdFlag_Extended) != 0 && x != nullptr) Extended(o, x);
    if (chainCut_) return;
    COL_tdst_Base_* col = x != nullptr ? x->pst_Col : nullptr;
    if ((id & (OBJ_IdFlag_ColInstance1 | OBJ_IdFlag_ColInstance2)) != 0) {
      const uint32_t k = c.U32();
      if (col != nullptr) Ref(k, Slot(&col->pst_Instance), COL_ul_CallBackLoadInstance);
    }
    if ((id & OBJ_IdFlag_ColMap) != 0) {
      const uint32_t k = c.U32();
      if (NamesFile(k) && col != nullptr) {
        Ref(k, Slot(&col->pst_ColMap), COL_ul_CallBackLoadColMap, 0x11, &COL_ColMap_AddHolder);
        o->ul_StatusAndControlFlags |= OBJ_StFlag_BroadPhase;
      }
    }
    if (V() < 2) Name();
    c.Advance(nib * (V() >= 1 ? 9u : 5u));
  }

  void Anim(ANI_st_GameObjectAnim_* a) {
    a->ul_DefaultAnimKey = c.U32();
    a->ul_ShapeKey = c.U32();
    a->ul_SkeletonKey = c.U32();
    a->ul_SkeletonInfoKey = V() >= 14 ? c.U32() : kNoKey;
    if (V() >= 2) {
      const uint32_t n = c.U32();
      if (n != 0) {
        if (!c.Fits(n, 4)) return;
        a->dpst_Visu = static_cast<GRO_tdst_Visu_**>(Zeroed(n * static_cast<uint32_t>(sizeof(void*))));
        if (a->dpst_Visu == nullptr) {
          c.Fail();
          return;
        }
        a->ul_NbVisu = n;
        for (uint32_t i = 0; i < n && !c.Bad(); ++i) {
          if (c.U32() == 0) continue;
          a->dpst_Visu[i] = _GRO_AllocVisu(nullptr);
          if (a->dpst_Visu[i] == nullptr) {
            c.Fail();
            return;
          }
          Visual(a->dpst_Visu[i]);
        }
      }
    }
    const uint32_t kit = c.U32();
    if (NamesFile(kit)) {
      Ref(kit, Slot(&a->pst_ActionKit), ACT_ul_ActionKitCallback);
      const uint32_t graph = V() >= 14 ? c.U32() : kNoKey;
      if (NamesFile(graph)) Ref(graph, Slot(&a->pst_AnimGraph), AG_ul_AnimGraphLoadingCallback);
    } else if (V() >= 14) {
      c.U32();
    }
  }

  void Gizmos(OBJ_tdst_GameObject_* o, OBJ_tdst_GizmoSet_* g) {
    const uint32_t n = c.U32();
    if (n == 0) return;
    const bool links = (o->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0;
    const uint32_t size = links ? 8u : 68u + (bin() ? 0u : kGizmoNameSize);
    if (n > 0x7FFFFFFF || !c.Fits(n, size)) return;
    g->p_Gizmos =
        Zeroed(n * static_cast<uint32_t>(links ? sizeof(OBJ_tdst_GizmoPtr_) : sizeof(MATH_tdst_Matrix_)));
    if (g->p_Gizmos == nullptr) {
      c.Fail();
      return;
    }
    g->l_NbGizmos = static_cast<int32_t>(n);
    for (uint32_t i = 0; i < n; ++i) {
      if (links) {
        auto* k = static_cast<OBJ_tdst_GizmoPtr_*>(g->p_Gizmos) + i;
        const uint32_t key = c.U32();
        if (key != kNoKey) Ref(key, Slot(&k->pst_GO), OBJ_ul_GameObjectCallback);
        k->l_Gizmo = static_cast<int32_t>(c.U32());
      } else {
        c.Mat(static_cast<MATH_tdst_Matrix_*>(g->p_Gizmos) + i);
        c.Bytes(nullptr, kGizmoNameSize, LOA_eBinFlags_NotInBin);
      }
    }
  }

  void Extended(OBJ_tdst_GameObject_* o, OBJ_tdst_ExtraParts_* x) {
    const uint32_t id = o->ul_IdentityFlags;
    LOA_Run r = c.TakeRun(20u + NotInBin(16) + 2u + NotInBin(2) + 4u + (V() >= 14 ? 4u : 0u));
    if (!r.Ok()) return;
    const uint32_t group = r.U32();
    if ((id & OBJ_IdFlag_Group) != 0 && group != 0) Ref(group, Slot(&x->pst_Group), GRP_ul_LoadGrpCallback);
    const uint32_t m = r.U32();
    x->f_ValueA = r.F32();
    r.Skip(4);
    x->f_ValueB = 0.0f;
    const uint32_t l = r.U32();
    const bool linked = V() >= 12 && (l & 1) != 0;
    r.Skip(NotInBin(16));
    x->uw_FlagsAInit = r.U16();
    x->uw_FlagsA = x->uw_FlagsAInit;
    r.Skip(NotInBin(2));
    x->uc_AiPrio = r.U8();
    x->uc_LoadedC = r.U8();
    uint16_t ef = static_cast<uint16_t>(r.U16() & ~0x8);
    if (V() < 6) ef = static_cast<uint16_t>(ef & ~0x2);
    if (V() < 8) ef = static_cast<uint16_t>(ef & ~0x1);
    x->uw_ExtraFlags = ef;
    x->ul_SystemFlags = V() >= 14 ? r.U32() : 0;
    const OBJ_tdst_ScriptHooks_& ai = OBJ_ScriptHooks();
    if ((id & OBJ_IdFlag_Script) != 0)
      Ref(c.U32(), Slot(&x->pst_Ai), ai.pfnul_LoadInstance, 0x11, ai.pfn_InstancePostLoad);
    x->pst_Personalities = nullptr;
    if ((x->ul_SystemFlags & 0x1) != 0) {
      const uint32_t n = c.U32();
      if (!c.Fits(n, 4)) return;
      x->pst_Personalities = static_cast<OBJ_tdst_PersonalitySet_*>(Zeroed(sizeof(OBJ_tdst_PersonalitySet_)));
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t k = c.U32();
        OBJ_tdst_PersonalitySet_* set = x->pst_Personalities;
        if (i < 3 && set != nullptr) {
          Ref(k, Slot(&set->apst_Personalities[set->ul_Count]), ai.pfnul_LoadPersonality, LOA_C_MustExist,
              ai.pfn_PersonalityPostLoad);
          set->ul_SharedMask |= 1u << set->ul_Count;
          ++set->ul_Count;
        }
      }
    }
    if (V() >= 14 && (x->ul_SystemFlags & 0x2) != 0) {
      const uint32_t k = c.U32();
      const bool loaded = ai.pfnb_SystemLoaded != nullptr && ai.pfnb_SystemLoaded();
      if (!loaded && k != kNoKey) Ref(k, nullptr, ai.pfnul_LoadSystem);
    }
    if ((id & OBJ_IdFlag_Events) != 0) {
      const uint32_t k = c.U32();
      if (NamesFile(k)) {
        if (x->pst_Events == nullptr) x->pst_Events = EVE_AllocateMainStruct();
        if (x->pst_Events != nullptr)
          Ref(k, static_cast<uintptr_t*>(x->pst_Events), EVE_ul_CallbackLoadListTracks);
      }
    }
    if ((id & OBJ_IdFlag_SoundRolloff) != 0 && !c.Bad())
      c.Advance(CSpecialAudioProperties::ms_Instance.LoadSoundRolloff(&x->pst_SoundRolloff, c.At(), c.End()));
    if ((id & OBJ_IdFlag_WaypointLinks) != 0) Ref(c.U32(), Slot(&x->pst_Links), WAY_ul_AllLinkListsCallback);
    if ((id & OBJ_IdFlag_Light) != 0) Ref(c.U32(), Slot(&x->pst_Light), GEO_ul_Load_ObjectCallback);
    if (linked) {
      if (x->pst_LinkedObjects == nullptr)
        x->pst_LinkedObjects = static_cast<OBJ_tdst_LinkedObjects_*>(Zeroed(sizeof(OBJ_tdst_LinkedObjects_)));
      OBJ_tdst_LinkedObjects_* lo = x->pst_LinkedObjects;
      if (lo != nullptr) lo->ul_Flags = (l >> 1) & 1;
      for (int i = 0; i < 4; ++i) {
        const uint32_t k = c.U32();
        if (lo != nullptr) Ref(k, Slot(&lo->apst_Objects[i]), OBJ_ul_GameObjectCallback);
      }
    }
    if ((id & OBJ_IdFlag_ValueRecord) != 0) {
      c.U32();
      if (x->pst_ValueRecord == nullptr)
        x->pst_ValueRecord = static_cast<OBJ_tdst_ValueRecord_*>(Zeroed(sizeof(OBJ_tdst_ValueRecord_)));
      OBJ_tdst_ValueRecord_ r{};
      for (uint32_t& w : r.aul_Words) w = c.U32();
      for (float& f : r.af_Values) f = c.F32();
      for (MATH_tdst_Vector_& v : r.ast_Vectors) c.Vec(&v);
      for (uint32_t& w : r.aul_Trailing) w = c.U32();
      r.aul_Trailing[8] = r.aul_Trailing[9];
      if (x->pst_ValueRecord != nullptr) *x->pst_ValueRecord = r;
    }
    if (m != 0 && !c.Bad()) {
      // The payloads' references go with the file's own, recorded only when the whole file was read.
      std::vector<ModifierRef> refs;
      t_pModifierRefs = &refs;
      const uint32_t read = MDF_ul_Modifier_Load(&x->pst_Modifiers, c.At(), c.End(), 1, o);
      t_pModifierRefs = nullptr;
      for (const ModifierRef& r : refs) Ref(r.key, r.slot, r.callback);
      if (read == MDF_Cul_ChainCut) {
        // The chain was cut at a record that cannot be read: where the rest of the record starts is
        // unknown, so the object keeps what was read before and its later fields keep their defaults.
        c.Advance(c.Left());
        chainCut_ = true;
        return;
      }
      c.Advance(read);
      c.U32();
    }
    if ((o->uc_MiscFlags & OBJ_MiscFlag_StaticWind) != 0) {
      auto* wind = new CCurrentStaticWind();
      x->pst_Wind = wind;
      if (!c.Bad()) c.Advance(wind->Load(c.At(), c.End()));
    } else if ((o->uc_MiscFlags & OBJ_MiscFlag_DynamicWind) != 0) {
      x->pst_Wind = new CCurrentDynamicWind();
    }
    x->ul_Order = c.U32();
  }
};

// The most vertex colours the record's block takes in; more get an array of their own.
constexpr uint32_t kMaxBlockColours = 1024;

// For a file of the newest version: the vertex colours of the object's visual, read ahead of the record's
// creation so that its block can hold them; 0 when there are none or the file is too short to tell (the
// reader then finds the damage). `at` is the name's length word, `left` the bytes from there.
template <int kForm>
uint32_t PeekColourCount(const char* at, uint32_t left, uint32_t id) {
  constexpr uint32_t kVisual = OBJ_IdFlag_Base | OBJ_IdFlag_Visual;
  if ((id & kVisual) != kVisual || left < 4) return 0;
  const bool bin = kForm == kBinaryForm;
  // The name, the head run of Loader::Object and the visual's fields before the count.
  const uint64_t offset = 4ull + LOA_detail::Decode<4>(at) + 4u + 2u + (bin ? 0u : 2u) + 4u + 68u +
                          ((id & OBJ_IdFlag_InitialMatrix) != 0 ? 68u : 0u) + (bin ? 0u : 68u) +
                          (bin ? 0u : 4u) + 24u + ((id & OBJ_IdFlag_OrientedBox) != 0 ? 24u : 0u) + 18u;
  if (offset + 4u > left) return 0;
  const uint32_t n = LOA_detail::Decode<4>(at + offset);
  return n <= kMaxBlockColours && uint64_t{n} * 4u <= left - offset - 4u ? n : 0u;
}

// Reads the object's file after the identity word; its references are recorded only when the whole
// file was read (false: the file is damaged and nothing was recorded).
template <uint32_t kFixedVersion, int kForm>
bool ReadObject(LOA_Cursor& c, uint32_t version, OBJ_tdst_GameObject_* o) {
  Loader<kFixedVersion, kForm> loader{c, version};
  loader.Object(o);
  if (c.Bad()) return false;
  loader.MakeRefs();
  return true;
}

}  // namespace

void OBJ_MakeModifierRef(uint32_t key, uintptr_t* slot, LOA_tdpfnul_Callback callback) {
  if (callback == nullptr) callback = &OBJ_ul_GameObjectCallback;
  if (t_pModifierRefs != nullptr)
    t_pModifierRefs->push_back({key, slot, callback});
  else
    _LOA_MakeFileRef(key, slot, callback, LOA_C_MustExist);
}

void OBJ_GameObject_LoadGAOName(LOA_Cursor* cursor, OBJ_tdst_GameObject_*, uint32_t) {
  const uint32_t length = cursor->U32();
  if (length != 0) cursor->Advance(length);
}

uintptr_t OBJ_ul_GameObjectCallback(uint32_t key) {
  BFManager* m = BFManager::GetInstance();
  BFArchive* a = m != nullptr ? m->GetDefaultBF() : nullptr;
  if (a == nullptr) return 0;
  uint32_t length = 0;
  char* data = a->ReadFileTmp(key, &length, true, true);
  if (data == nullptr) return 0;
  LOA_Cursor c(data, length);
  if (length < 4 || std::memcmp(data, ".gao", 4) != 0) return 0;
  const char* head = c.Take(16);
  if (head == nullptr) {
    OSReport("OBJ: object file %08X is damaged\n", key);
    return 0;
  }
  LOA_Run r(head + 4, 12);
  const uint32_t version = r.U32();
  r.Skip(4);
  const uint32_t identity = r.U32();
  WOR_tdst_World_* world = WOR_gpst_WorldToLoadIn;
  const bool binary = LOA_IsBinaryData();
  const uint32_t colours =
      version < kNewestVersion ? 0u
      : binary                 ? PeekColourCount<kBinaryForm>(c.At(), c.Left(), identity)
                               : PeekColourCount<kScriptForm>(c.At(), c.Left(), identity);
  OBJ_tdst_GameObject_* o =
      OBJ_GameObject_CreateToLoad(identity, world != nullptr ? &world->st_ObjectPool : nullptr, colours);
  if (o == nullptr || o->pst_GlobalMatrix == nullptr || o->pst_BV == nullptr) {
    if (o != nullptr) o->ul_IdentityFlags &= ~OBJ_IdFlag_MatrixNotOwned;
    if (o != nullptr) OBJ_GameObject_Delete(o, 0);
    return 0;
  }
  OBJ_gpst_ObjectToLoadIn = o;
  bool loaded;
  if (version >= kNewestVersion)
    loaded = binary ? ReadObject<kNewestVersion, kBinaryForm>(c, version, o)
                    : ReadObject<kNewestVersion, kScriptForm>(c, version, o);
  else
    loaded = ReadObject<0, kAnyForm>(c, version, o);
  if (!loaded) {
    // Refused whole: the parts go with the object and none of its references is recorded.
    OSReport("OBJ: object file %08X is damaged\n", key);
    OBJ_gpst_ObjectToLoadIn = nullptr;
    // The matrices were made here, whatever the file says of their owner; those the file was to fill
    // may not have been written.
    std::memset(o->pst_GlobalMatrix, 0, OBJ_ul_FilledMatrixCount(o->ul_IdentityFlags) * sizeof(MATH_tdst_Matrix_));
    o->ul_IdentityFlags &= ~OBJ_IdFlag_MatrixNotOwned;
    OBJ_GameObject_Delete(o, 0);
    return 0;
  }
  return reinterpret_cast<uintptr_t>(o);
}

void OBJ_ul_AmbientPostCallback(uintptr_t address) {
  auto* o = reinterpret_cast<OBJ_tdst_GameObject_*>(address);
  WOR_tdst_World_* w = WOR_gpst_WorldToLoadIn;
  if (o == nullptr || o->pst_World != nullptr || w == nullptr) return;
  if (w->st_LightObjects.base == nullptr) TAB_PFtable_Init(&w->st_LightObjects, 100, 0.1f);
  o->ul_StatusAndControlFlags = (o->ul_StatusAndControlFlags & ~OBJ_StFlag_Active) | OBJ_CtlFlag_Inactive;
  // Host: a light the world's object list names is there already; it is not listed twice.
  const bool listed = TAB_pst_PFtable_GetElemWithPointer(&w->st_AllObjects, o) != nullptr;
  WOR_World_AttachGameObject(w, o, listed ? 0 : 1);
  o->pst_World = w;
}
