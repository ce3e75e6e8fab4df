// The animation part's life: creation, reference resolution and loading, skeleton instancing, layer
// allocation, duplication, stop, reinitialisation and release; and the layer frequency and frame.
#include <cstring>

#include "engine/anim/ACTcompute.h"
#include "engine/anim/AGanimgraph.h"
#include "engine/anim/AMIXanimix.h"
#include "engine/anim/ANI.h"
#include "engine/anim/ANIanimask.h"
#include "engine/anim/ANIhooks.h"
#include "engine/anim/ANIplay.h"
#include "engine/anim/ANIpose.h"
#include "engine/anim/EVEload.h"
#include "engine/anim/EVEplay.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/TAB.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"
#include "graphics/display/LIGHT.h"
#include "platform/host/hook_table.h"

namespace {

// Builds, shares and tears down the animation part that an object carries in its visual slot.
// Loading resolves the shape, skeleton model and skeleton info by key, copies the model into a
// skeleton of the object's own, and adds a lead layer when a track list is named; duplication
// repeats the skeleton step from a source part. Shapes, infos and groups carry user counts, raised
// by loading and duplication and lowered at release, where the last user frees them. Work of the
// engine shell goes through the hook table, whose slots are tested before use.
host::HookTable<ANI_tdst_ShellHooks_> g_HooksTable("animation shell");

// Null when the allocation fails, so callers test the result. The zero fill lets them write just
// the fields whose rest value is something else.
void* Zeroed(size_t size) {
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(size), "ANI");
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

// Passes a typed pointer variable to the reference loader as an address word. The variable is
// filled by the time LOA_Resolve returns, so it must stay in scope until then.
template <typename T>
uintptr_t* Slot(T** field) {
  return reinterpret_cast<uintptr_t*>(field);
}

// Counts table entries, holes included, so an index below the count can still give null from
// Member. A missing group, table or base counts as 0, which makes a loop over a null skeleton do
// nothing.
uint32_t Count(const OBJ_tdst_Group_* group) {
  if (group == nullptr || group->pst_AllObjects == nullptr || group->pst_AllObjects->base == nullptr)
    return 0;
  return static_cast<uint32_t>(group->pst_AllObjects->next - group->pst_AllObjects->base);
}

// Precondition: i is below Count(group). Neither the group nor its table is tested here.
OBJ_tdst_GameObject_* Member(const OBJ_tdst_Group_* group, uint32_t i) {
  void* p = group->pst_AllObjects->base[i].p;
  return TAB_b_IsAHole(p) ? nullptr : static_cast<OBJ_tdst_GameObject_*>(p);
}

void Sliced(int32_t sliced) {
  if (sliced != 0 && ANI_gst_ShellHooks().pfn_CheckUsedTime != nullptr)
    ANI_gst_ShellHooks().pfn_CheckUsedTime();
}

int32_t GizmoCount(const OBJ_tdst_GameObject_* object) {
  const OBJ_tdst_GizmoSet_* g = object->pst_Base != nullptr ? object->pst_Base->pst_AddMatrix : nullptr;
  return g != nullptr ? g->l_NbGizmos : 0;
}

// Frees a layer record; with lists, the lists its slots hold go too.
void FreeLayer(ANI_tdst_Anim_** slot, int32_t withLists) {
  // A slot that holds no layer is just cleared. Both paths leave the caller's pointer null, so a
  // second call on the same slot frees nothing again.
  if (!ANI_b_IsLayer(*slot)) {
    *slot = nullptr;
    return;
  }
  // A differential freeze still running gives its pose back to the pool.
  ANI_FreeDifferentialBlendPose(static_cast<ANI_cl_Pose*>((*slot)->pst_DiffPose));
  (*slot)->st_Animix.FreeSlots(withLists);
  // The record goes last, because the mixer whose slots were just freed lies inside it.
  _MEM_Free(*slot);
  *slot = nullptr;
}

}  // namespace

void ANI_SetShellHooks(const ANI_tdst_ShellHooks_* hooks) { g_HooksTable.Install(hooks); }
// The table in force, or one whose slots are all empty.
const ANI_tdst_ShellHooks_& ANI_gst_ShellHooks() { return g_HooksTable.InForce(); }

// The gate that the functions here go through first. The visual slot of an object's base holds an
// animation part for one kind of object and a plain visual for another, so the cast is made only
// under the animation identity flag.
ANI_st_GameObjectAnim_* ANI_pst_GetPart(const OBJ_tdst_GameObject_* object) {
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Anim) == 0 || object->pst_Base == nullptr)
    return nullptr;
  return static_cast<ANI_st_GameObjectAnim_*>(object->pst_Base->pst_Visu);
}

void ANI_InitModule() {}

// Null when the allocation fails. ANI_Free is what releases the record, with all that loading has
// hung on it since.
ANI_st_GameObjectAnim_* ANI_pst_CreateGameObjectAnim() {
  auto* a = static_cast<ANI_st_GameObjectAnim_*>(Zeroed(sizeof(ANI_st_GameObjectAnim_)));
  if (a == nullptr) return nullptr;
  a->st_CurrentTransition.uw_Action = ACT_C_NoAction;
  a->uw_CurrentActionIndex = ACT_C_NoAction;
  a->uc_CurrentActionItemIndex = 255;
  a->uw_NextActionIndex = ACT_C_NoAction;
  a->uc_VisuFlags = ANI_C_VisuFlag_Default;
  // ANI_pst_Load skips a reference whose key has this value; it treats a key of 0 the same way.
  a->ul_DefaultAnimKey = a->ul_ShapeKey = a->ul_SkeletonKey = a->ul_SkeletonInfoKey = ANI_C_NoKey;
  a->st_LightSet.uc_Flags = ANI_Cuc_LightSet_Shared;
  a->st_LightSet.ul_Frame = 0xFFFFFFFFu;
  return a;
}

// The layer owns its slots as one array: AMIX_C_MaxSlots of them for an object with the mixer
// flag, otherwise 1, also for a null object. If the array can't be had, the record is freed again,
// so a caller gets a whole layer or null.
ANI_tdst_Anim_* ANI_AllocAnim(OBJ_tdst_GameObject_* object) {
  auto* anim = static_cast<ANI_tdst_Anim_*>(Zeroed(sizeof(ANI_tdst_Anim_)));
  if (anim == nullptr) return nullptr;
  const bool eight = object != nullptr && (object->ul_IdentityFlags & OBJ_IdFlag_AnimMixer) != 0;
  const uint32_t n = eight ? AMIX_C_MaxSlots : 1;
  anim->st_Animix.mpo_Slots = static_cast<AMIX_cl_Slot*>(Zeroed(n * sizeof(AMIX_cl_Slot)));
  if (anim->st_Animix.mpo_Slots == nullptr) {
    _MEM_Free(anim);
    return nullptr;
  }
  // The array's size is written down nowhere else in this function: this flag on slot 0 is the one
  // mark that tells a long array from a single slot.
  if (eight) anim->st_Animix.mpo_Slots[0].uw_Flags = AMIX_C_Slot_EightSlots;
  MATH_SetIdentityMatrix(&anim->st_Ref);
  return anim;
}

// Does the same as FreeLayer with lists, but takes the pointer by value: the caller's copy still
// holds the old address and must be dropped there.
void ANI_DestroyAnimation(ANI_tdst_Anim_* anim) {
  if (!ANI_b_IsLayer(anim)) return;
  // A differential freeze still running gives its pose back to the pool.
  ANI_FreeDifferentialBlendPose(static_cast<ANI_cl_Pose*>(anim->pst_DiffPose));
  anim->st_Animix.FreeSlots(1);
  _MEM_Free(anim);
}

void ANI_ResolveRefs(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  if (a == nullptr || (a->uc_Flags & ANI_C_Flag_RefsResolved) != 0) return;
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  // Without the shell's hook, the world the object itself refers to takes its place.
  WOR_tdst_World_* world = h.pfnp_CurrentWorld != nullptr ? h.pfnp_CurrentWorld() : object->pst_World;
  ANI_pst_Load(a->ul_DefaultAnimKey, a->ul_ShapeKey, a->ul_SkeletonKey, a->ul_SkeletonInfoKey, object, world);
  // Must follow the load, which starts by zeroing uc_Flags. Set earlier, the flag would be lost
  // and the next call would load and count everything again.
  a->uc_Flags |= ANI_C_Flag_RefsResolved;
}

// Precondition: the part holds no shape, skeleton or info yet, because these pointers are cleared
// without a release. The result is null only when the object has no animation part; a reference
// that stays unresolved just leaves its field null.
ANI_st_GameObjectAnim_* ANI_pst_Load(uint32_t leadKey, uint32_t shapeKey, uint32_t modelKey, uint32_t infoKey,
                                     OBJ_tdst_GameObject_* object, WOR_tdst_World_* world) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  if (a == nullptr) return nullptr;
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  a->uc_Flags = 0;
  a->pst_CurrentShape = nullptr;
  a->pst_Skeleton = a->pst_SkeletonModel = nullptr;
  a->pst_SkeletonInfo = nullptr;
  a->pst_SavedSkeletonModel = a->pst_SavedSkeleton = nullptr;
  a->pst_SavedSkeletonInfo = nullptr;
  a->uc_Restart = 0;

  ANI_tdst_Shape_* shape = nullptr;
  OBJ_tdst_Group_* model = nullptr;
  ANI_tdst_SkeletonInfo_* info = nullptr;
  // The loader fills locals, not the part. A pointer still null after LOA_Resolve makes its block
  // below do nothing, so the part receives just what was found and counted.
  if (shapeKey != ANI_C_NoKey && shapeKey != 0)
    _LOA_MakeFileRef(shapeKey, Slot(&shape), &ANI_ul_ShapeCallback, LOA_C_MustExist);
  if (modelKey != ANI_C_NoKey && modelKey != 0 && h.pfnul_LoadGroup != nullptr)
    _LOA_MakeFileRef(modelKey, Slot(&model), h.pfnul_LoadGroup, LOA_C_MustExist);
  if (infoKey != ANI_C_NoKey && infoKey != 0)
    _LOA_MakeFileRef(infoKey, Slot(&info), &ANI_ul_SkeletonInfoCallback, LOA_C_MustExist);
  LOA_Resolve();

  // The model stays as the common source, also for later duplications, while the object poses a
  // copy of its own. All three conditions matter: without both hooks the part goes on without a
  // skeleton.
  if (model != nullptr && h.pfnp_CreateGroup != nullptr && h.pfn_DuplicateGroupObjects != nullptr) {
    OBJ_tdst_Group_* skeleton = h.pfnp_CreateGroup();
    if (skeleton != nullptr) {
      ANI_AttachSkeletonModelToWorld(model, world);
      h.pfn_DuplicateGroupObjects(world, model, skeleton);
      // One user on the model and one on the copy; ANI_Free gives up both separately.
      ++model->l_NbUsers;
      ++skeleton->l_NbUsers;
      a->pst_SkeletonModel = model;
      a->pst_Skeleton = skeleton;
    }
  }
  if (info != nullptr) {
    ++info->ul_NbUsers;
    a->pst_SkeletonInfo = info;
  }
  if (shape != nullptr) {
    // One user covers both pointers below, since ANI_Free releases pst_DefaultShape and leaves
    // pst_CurrentShape alone.
    ++shape->uw_NbUsers;
    a->pst_DefaultShape = a->pst_CurrentShape = shape;
    ANI_ApplyShape(object);
  }
  // Needs the skeleton in place: stored visuals are matched to bones by index and compared with
  // what each bone wears at this moment.
  ANI_UpdateBonesFromStoredVisu(a);
  if (a->pst_SkeletonInfo != nullptr && a->pst_Skeleton != nullptr)
    ANI_SkeletonInfo_ComputeBoneLODs(a->pst_SkeletonInfo, a);

  // A part with an action kit gets no lead here. ANI_Stop and ANI_Free decide who owns a lead's
  // track list by whether there is a kit, and would take this list for the kit's.
  if (leadKey != ANI_C_NoKey && leadKey != 0 && a->pst_ActionKit == nullptr) {
    EVE_tdst_ListTracks_* list = nullptr;
    _LOA_MakeFileRef(leadKey, Slot(&list), &EVE_ul_CallbackLoadListTracks, LOA_C_MustExist);
    LOA_Resolve();
    if (list != nullptr) {
      ANI_tdst_Anim_* lead = ANI_AllocAnim(object);
      if (lead != nullptr) {
        lead->st_Animix.mpo_Slots[0].SetTrackList(list);
        a->apst_Anim[0] = lead;
        // The bit and the pointer go together: ANI_Stop and Layer test both and pass over a layer
        // that has just one of them.
        a->uc_AnimUsed = ANI_C_Layer_Lead;
      }
    }
  }

  const uint32_t bones = Count(a->pst_Skeleton);
  // Half the object's gizmo count must reach the bone count. With 20 bones, 40 gizmos give 20 and
  // are kept, while 38 give 19 and lead to an allocation.
  if (bones != 0 && h.pfn_AllocateGizmo != nullptr &&
      (GizmoCount(object) == 0 || static_cast<uint32_t>(GizmoCount(object) / 2) < bones))
    h.pfn_AllocateGizmo(object, static_cast<int32_t>(bones), false);
  if (h.pfn_SetFlashMatrix != nullptr && object->pst_GlobalMatrix != nullptr)
    h.pfn_SetFlashMatrix(object, object->pst_GlobalMatrix);
  if (a->pst_Skeleton != nullptr) {
    // Comes after the gizmo allocation above, because the bones' gizmo links are pointed straight
    // into the owner's matrices. Done before, they would be null or point at the former set.
    ANI_InitSkeleton(a->pst_Skeleton, object);
    if (h.pfn_UpdateModifiersGroup != nullptr) h.pfn_UpdateModifiersGroup(object, a->pst_Skeleton);
  }
  return a;
}

// Puts the model's bones, and the objects in each such bone's own group, into the world. Without
// both hooks nothing is attached.
void ANI_AttachSkeletonModelToWorld(OBJ_tdst_Group_* model, WOR_tdst_World_* world) {
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  if (h.pfnb_IsInWorld == nullptr || h.pfn_JustAfterLoad == nullptr) return;
  auto attach = [&](OBJ_tdst_GameObject_* o) {
    // An object already in the world's table is left as it is, so a model that several parts use
    // isn't attached a second time.
    if (o == nullptr || h.pfnb_IsInWorld(world, o) != 0) return false;
    // Set before the just-after-load step, which thus already sees the object as a bone.
    o->ul_IdentityFlags |= OBJ_IdFlag_Bone;
    h.pfn_JustAfterLoad(world, o);
    return true;
  };
  const uint32_t n = Count(model);
  for (uint32_t i = 0; i < n; ++i) {
    OBJ_tdst_GameObject_* bone = Member(model, i);
    // A bone that was not attached in this pass is skipped together with its group: the group is
    // visited only along with its bone.
    if (!attach(bone)) continue;
    if ((bone->ul_IdentityFlags & OBJ_IdFlag_Group) == 0 || bone->pst_Extended == nullptr) continue;
    OBJ_tdst_Group_* shapes = bone->pst_Extended->pst_Group;
    for (uint32_t j = 0; j < Count(shapes); ++j) attach(Member(shapes, j));
  }
}

// Ties a skeleton to its owner: roots hang from the owner, bones are flagged and hidden, and gizmo
// links are resolved. Precondition: the owner is not null and already has its gizmos.
void ANI_InitSkeleton(OBJ_tdst_Group_* group, OBJ_tdst_GameObject_* owner) {
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  const uint32_t n = Count(group);
  for (uint32_t i = 0; i < n; ++i) {
    OBJ_tdst_GameObject_* bone = Member(group, i);
    if (bone == nullptr) continue;
    if ((bone->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) == 0 && h.pfn_AddHierarchy != nullptr)
      h.pfn_AddHierarchy(bone);
    OBJ_tdst_HierarchyLink_* link = bone->pst_Base != nullptr ? bone->pst_Base->pst_Hierarchy : nullptr;
    // A bone without a father is a root and is hung from the owner with an identity local matrix,
    // so it starts exactly on the owner. A bone with a father keeps the link it was copied with.
    if (link != nullptr && link->pst_Father == nullptr) {
      link->pst_FatherInit = link->pst_Father = owner;
      if ((bone->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) == 0 && h.pfn_AddInitialMatrix != nullptr)
        h.pfn_AddInitialMatrix(bone);
      // The flag is read again because the hook above may just have set it.
      if ((bone->ul_IdentityFlags & OBJ_IdFlag_InitialMatrix) != 0 && bone->pst_GlobalMatrix != nullptr) {
        // The initial matrix lies directly behind the global one. Without the flag there is no
        // second matrix at this address, hence the test before it is written.
        MATH_tdst_Matrix_* init = bone->pst_GlobalMatrix + 1;
        MATH_SetIdentityMatrix(init);
        link->st_LocalMatrix = *init;
      }
    }
    bone->ul_IdentityFlags |= OBJ_IdFlag_Bone;
    if (h.pfn_MakeInvisible != nullptr)
      h.pfn_MakeInvisible(bone, h.pfnp_CurrentWorld != nullptr ? h.pfnp_CurrentWorld() : nullptr);
    // Gizmo entries of a bone point at the owner's gizmo matrices.
    OBJ_tdst_GizmoSet_* gs = bone->pst_Base != nullptr ? bone->pst_Base->pst_AddMatrix : nullptr;
    const OBJ_tdst_GizmoSet_* og = owner->pst_Base != nullptr ? owner->pst_Base->pst_AddMatrix : nullptr;
    if ((bone->ul_IdentityFlags & OBJ_IdFlag_Gizmos) != 0 &&
        (bone->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) != 0 && gs != nullptr && gs->p_Gizmos != nullptr) {
      auto* e = static_cast<OBJ_tdst_GizmoPtr_*>(gs->p_Gizmos);
      for (int32_t k = 0; k < gs->l_NbGizmos; ++k) {
        e[k].pst_GO = owner;
        // The index must fall inside the owner's set, and the owner must hold matrices rather than
        // links, since the array is cast to matrices below. With 8 owner gizmos, index 7 gives the
        // eighth matrix, while 8 or -1 gives null.
        const bool inRange = og != nullptr && og->p_Gizmos != nullptr && e[k].l_Gizmo >= 0 &&
                             e[k].l_Gizmo < og->l_NbGizmos &&
                             (owner->ul_IdentityFlags & OBJ_IdFlag_GizmoLinks) == 0;
        e[k].pst_Matrix = inRange ? static_cast<MATH_tdst_Matrix_*>(og->p_Gizmos) + e[k].l_Gizmo : nullptr;
      }
    }
  }
}

namespace {

// Counterpart of ANI_pst_GetPart for the same slot: the identity flag decides that it holds a
// plain visual. Null also covers a hole in the skeleton.
GRO_tdst_Visu_* WornVisual(OBJ_tdst_GameObject_* bone) {
  if (bone == nullptr || (bone->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || bone->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(bone->pst_Base->pst_Visu);
}

void FreeVisual(const OBJ_tdst_GameObject_* owner, GRO_tdst_Visu_* visual) {
  if (visual == nullptr) return;
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  if (h.pfn_FreeVisual != nullptr) h.pfn_FreeVisual(owner, visual);
}

// A geometry visual made for another vertex count than its geometry's gets a colour buffer of the
// geometry's count, keeping the colours that still have a vertex.
void FitVertexCount(const OBJ_tdst_GameObject_* bone, GRO_tdst_Visu_* visual) {
  const GRO_tdst_Struct_* geometry = visual->pst_Object;
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  if (geometry == nullptr || geometry->i_Type != GRO_Geometric || h.pfnul_GeometryPointCount == nullptr)
    return;
  const uint32_t n = h.pfnul_GeometryPointCount(geometry);
  // 0 means that the count is unknown; the visual then keeps its colours rather than losing them.
  if (n == 0) return;
  GEO_tdst_VertexColors_& vc = visual->st_VertexColors;
  // Either mismatch is enough: the colour buffer's size, or the vertex count the visual was made
  // for. A recorded count of 0 says nothing and doesn't count as a mismatch.
  const bool colours = vc.dul_Colors != nullptr && vc.ul_Count != n;
  const bool made = visual->ul_NbVertices != 0 && visual->ul_NbVertices != n;
  if (!colours && !made) return;
  BFManager* m = BFManager::GetInstance();
  const uint32_t key =
      m != nullptr ? m->SearchKeyFromAddress(reinterpret_cast<uintptr_t>(bone)) : 0xFFFFFFFFu;
  LOG_Msg(64, 2, "Object (%x) has changed vertex count, stored visu has been updated, please save\n", key);
  uint32_t* fresh = nullptr;
  if (vc.dul_Colors != nullptr && n != 0) {
    fresh = static_cast<uint32_t*>(Zeroed(n * sizeof(uint32_t)));
    if (fresh != nullptr) {
      // With 4 colours for 6 vertices, all 4 are kept and the fourth is repeated twice; with 6
      // colours for 4 vertices the last two are dropped. When there is no colour to repeat, the
      // buffer is filled with all ones.
      const uint32_t keep = vc.ul_Count < n ? vc.ul_Count : n;
      std::memcpy(fresh, vc.dul_Colors, keep * sizeof(uint32_t));
      for (uint32_t i = keep; i < n; ++i) fresh[i] = keep != 0 ? vc.dul_Colors[keep - 1] : 0xFFFFFFFFu;
    }
  }
  // A borrowed buffer isn't the visual's to free. The flag is cleared below, because the new
  // buffer is owned and must be freed with the visual.
  if ((vc.ul_Flags & GEO_C_VertexColorsBorrowed) == 0) _MEM_Free(vc.dul_Colors);
  vc.dul_Colors = fresh;
  // If the new buffer couldn't be allocated, the pointer is null and the count 0, so the two still
  // agree.
  vc.ul_Count = fresh != nullptr ? n : 0;
  vc.ul_Flags &= ~GEO_C_VertexColorsBorrowed;
  visual->ul_NbVertices = n;
}

}  // namespace

void ANI_UpdateBonesFromStoredVisu(ANI_st_GameObjectAnim_* part) {
  if (part == nullptr) return;
  part->uc_RenderRefresh = 0;
  if (part->dpst_Visu == nullptr) return;
  // The object file keeps each bone's visual as it was saved: a bone that still wears the same graphic
  // object and material takes the stored one (its colours, lighting and draw state); any other is
  // dropped.
  for (uint32_t j = 0; j < part->ul_NbVisu; ++j) {
    GRO_tdst_Visu_* stored = part->dpst_Visu[j];
    // The record leaves the table here and is then either worn by a bone or freed, so the table
    // itself can be freed at the end without touching visuals.
    part->dpst_Visu[j] = nullptr;
    if (stored == nullptr) continue;
    // An index past the skeleton, or one on a hole, gives no bone and so no worn visual; the
    // stored one is then freed below.
    OBJ_tdst_GameObject_* bone = j < Count(part->pst_Skeleton) ? Member(part->pst_Skeleton, j) : nullptr;
    GRO_tdst_Visu_* worn = WornVisual(bone);
    if (worn == nullptr || worn->pst_Object != stored->pst_Object ||
        worn->pst_Material != stored->pst_Material) {
      FreeVisual(nullptr, stored);
      continue;
    }
    // A particle generator keeps running on the bone's buffers.
    if (worn->pst_Object != nullptr && worn->pst_Object->i_Type == GRO_ParticleGenerator) {
      // The buffers are swapped, not copied. The stored visual's own buffers then go with the worn
      // record just below, whereas a plain copy would have the running ones freed while the bone
      // still uses them.
      void* buffers = stored->p_ParticleBuffers;
      stored->p_ParticleBuffers = worn->p_ParticleBuffers;
      worn->p_ParticleBuffers = buffers;
    }
    // The bone is named as owner because its visual's record may lie in the bone's own block. The
    // stored record lies in no such block, so it is freed above with a null owner.
    FreeVisual(bone, worn);
    // The base can be used without a test here, as WornVisual returned a visual from it.
    bone->pst_Base->pst_Visu = stored;
    FitVertexCount(bone, stored);
  }
  _MEM_Free(part->dpst_Visu);
  part->dpst_Visu = nullptr;
  part->ul_NbVisu = 0;
}

// Gives up one user and clears the caller's pointer, whether or not the shape is freed. A count
// that is already 0 is not lowered further and leads straight to the release.
void ANI_FreeShape(ANI_tdst_Shape_** shape) {
  if (shape == nullptr || *shape == nullptr) return;
  if ((*shape)->uw_NbUsers > 0) --(*shape)->uw_NbUsers;
  if ((*shape)->uw_NbUsers == 0) {
    // The address leaves the key table before the memory goes, otherwise a later lookup by key
    // could find a freed shape.
    if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(*shape));
    _MEM_Free(*shape);
  }
  *shape = nullptr;
}

// Follows ANI_FreeShape step for step, with the info's own user count.
void ANI_FreeSkeletonInfo(ANI_tdst_SkeletonInfo_** info) {
  if (info == nullptr || *info == nullptr) return;
  if ((*info)->ul_NbUsers > 0) --(*info)->ul_NbUsers;
  if ((*info)->ul_NbUsers == 0) {
    if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(*info));
    _MEM_Free(*info);
  }
  *info = nullptr;
}

// Serves both for an object's own skeleton and for the shared model, as each group carries its own
// count.
void ANI_DestroySkeleton(OBJ_tdst_Group_** group, int32_t sliced) {
  if (group == nullptr || *group == nullptr) return;
  OBJ_tdst_Group_* g = *group;
  *group = nullptr;
  // A model with 3 users goes to 2, then 1, and its bones are removed only by the call that
  // reaches 0.
  if (--g->l_NbUsers > 0) return;
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  const uint32_t n = Count(g);
  for (uint32_t i = 0; i < n && h.pfn_RemoveObject != nullptr; ++i) {
    OBJ_tdst_GameObject_* bone = Member(g, i);
    if (bone == nullptr) continue;
    // The first object without the bone flag ends the walk, not just its own lap: objects behind
    // it are not removed here.
    if ((bone->ul_IdentityFlags & OBJ_IdFlag_Bone) == 0) break;
    // The hole is set before the removal, so the group no longer refers to an object that is being
    // destroyed.
    g->pst_AllObjects->base[i].p = TAB_Cp_Hole;
    h.pfn_RemoveObject(bone, sliced);
  }
  if (h.pfn_FreeGroup != nullptr) h.pfn_FreeGroup(g);
}

// The destination must already have a part. It takes the source's settings but gets its own lead
// layer and its own skeleton; shape, model and info are shared by raising their counts.
// Duplicating a part onto itself does nothing.
void ANI_pst_DuplicateGameObjectAnim(WOR_tdst_World_* world, OBJ_tdst_GameObject_* destination,
                                     OBJ_tdst_GameObject_* source) {
  ANI_st_GameObjectAnim_* s = ANI_pst_GetPart(source);
  ANI_st_GameObjectAnim_* d = ANI_pst_GetPart(destination);
  if (s == nullptr || d == nullptr || s == d) return;
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  // Comes before the block copy, so the destination receives the part as this call leaves it.
  ACT_ActionRestoreInit(source, s->pst_ActionKit, 0);
  ANI_cl_Animask* mask = d->pst_Mask;
  *d = *s;
  // The block copy also brought over the source's pointers. The lines from here on restore, clear
  // or recount many of them, because a record held by two parts but counted once would be released
  // twice. A new owning field in the part needs the same care.
  d->pst_Mask = mask;
  d->pst_Driver = nullptr;
  d->st_LightSet = {};
  d->st_LightSet.uc_Flags = s->st_LightSet.uc_Flags;
  d->st_LightSet.ul_Frame = 0xFFFFFFFFu;
  d->h_Object1 = d->h_Object2 = nullptr;
  d->ul_VisuWord1 = 0;
  d->ul_NbVisu = 0;
  d->dpst_Visu = nullptr;
  // Blend and active mask are not taken over. The lead bit stays and decides below whether a lead
  // layer is made.
  d->uc_AnimUsed = static_cast<uint8_t>(d->uc_AnimUsed & ~(ANI_C_Layer_Blend | ANI_C_Layer_MaskActive));
  for (ANI_tdst_Anim_*& layer : d->apst_Anim) layer = nullptr;
  d->uw_CurrentActionIndex = ACT_C_NoAction;
  d->pst_CurrentAction = nullptr;
  d->uc_CurrentActionItemIndex = 255;
  d->uc_Flags |= ANI_C_Flag_Restart;
  if ((d->uc_AnimUsed & 0x0F) != 0 && ANI_b_IsLayer(s->apst_Anim[0])) {
    ANI_tdst_Anim_* lead = ANI_AllocAnim(destination);
    if (lead != nullptr) {
      lead->st_Animix.DuplicateSlots(s->apst_Anim[0]->st_Animix);
      lead->uw_Flag = s->apst_Anim[0]->uw_Flag;
      d->apst_Anim[0] = lead;
    }
  }
  d->pst_Skeleton = d->pst_SkeletonModel = nullptr;
  d->pst_SavedSkeleton = d->pst_SavedSkeletonModel = nullptr;
  d->pst_SavedSkeletonInfo = nullptr;
  if (s->pst_SkeletonModel != nullptr && h.pfnp_CreateGroup != nullptr &&
      h.pfn_DuplicateGroupObjects != nullptr) {
    OBJ_tdst_Group_* skeleton = h.pfnp_CreateGroup();
    if (skeleton != nullptr) {
      // Copies the model rather than the source's skeleton, so the new bones start from the
      // model's state and not from the pose the source happens to be in.
      h.pfn_DuplicateGroupObjects(world, s->pst_SkeletonModel, skeleton);
      ++s->pst_SkeletonModel->l_NbUsers;
      ++skeleton->l_NbUsers;
      d->pst_SkeletonModel = s->pst_SkeletonModel;
      d->pst_Skeleton = skeleton;
      ANI_InitSkeleton(skeleton, destination);
    }
  }
  if (s->pst_CurrentShape != nullptr) {
    d->pst_CurrentShape = s->pst_CurrentShape;
    d->pst_DefaultShape = s->pst_DefaultShape;
    if (d->pst_DefaultShape != nullptr) ++d->pst_DefaultShape->uw_NbUsers;
  } else {
    d->pst_CurrentShape = d->pst_DefaultShape = nullptr;
  }
  // The pointer itself came with the block copy; just its user is missing.
  if (d->pst_SkeletonInfo != nullptr) ++d->pst_SkeletonInfo->ul_NbUsers;
}

// Leaves the part without an action and without layers, while skeleton, shape and kit stay. A new
// action or a load must supply a lead before anything plays again.
void ANI_Stop(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  if (a == nullptr) return;
  a->st_CurrentTransition.uw_Action = ACT_C_NoAction;
  a->uw_CurrentActionIndex = ACT_C_NoAction;
  a->pst_CurrentAction = nullptr;
  a->uc_CurrentActionItemIndex = 0;
  a->uc_CounterForRepetition = 0;
  a->uw_NextActionIndex = ACT_C_NoAction;
  a->uc_Restart = 0;
  a->uw_StartFrame = 0;
  a->uc_Pause = 0;
  for (uint32_t i = 0; i < ANI_C_MaxLayers; ++i) {
    if ((a->uc_AnimUsed & (1u << i)) == 0 || !ANI_b_IsLayer(a->apst_Anim[i])) continue;
    ANI_tdst_Anim_* layer = a->apst_Anim[i];
    AMIX_cl_Animix& mix = layer->st_Animix;
    // The play data is reset while the slots still exist; the layer is freed at the end of this
    // lap.
    for (uint32_t k = 0; k < mix.GetNumberOfSlots(); ++k) EVE_ReinitData(&mix.mpo_Slots[k].st_Data);
    mix.ResetAllCoeffs();
    layer->uw_Flag |= ANI_C_AnimFlag_UpdateBones;
    // The lists belong to the action items (or, for the lead loaded with the object, to the part).
    const bool ownList = i == 0 && a->pst_ActionKit == nullptr;
    FreeLayer(&a->apst_Anim[i], ownList ? 1 : 0);
  }
  a->uc_AnimUsed = 0;
}

void ANI_Reinit(OBJ_tdst_GameObject_* object) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  if (a == nullptr) return;
  // The lead loaded with the object plays again from its start; an action kit's lead is set again by
  // the action that the reinitialisation sets.
  if (a->pst_ActionKit == nullptr && ANI_b_IsLayer(a->apst_Anim[0])) {
    // The lead is rewound in place because its list is the part's own: ANI_Stop would free the
    // layer and the list with it, leaving nothing to play again.
    AMIX_cl_Animix& mix = a->apst_Anim[0]->st_Animix;
    for (uint32_t k = 0; k < mix.GetNumberOfSlots(); ++k) EVE_ReinitData(&mix.mpo_Slots[k].st_Data);
    // Without this the lead would stay at its end, since ANI_PlayGameObjectAnimation passes over
    // an ended lead.
    a->apst_Anim[0]->uw_Flag = static_cast<uint16_t>(a->apst_Anim[0]->uw_Flag & ~ANI_C_AnimFlag_Ended);
  } else {
    ANI_Stop(object);
  }
  ACT_ActionRestoreInit(object, a->pst_ActionKit, 0);
  a->uc_Flags |= ANI_C_Flag_Restart;
  if (a->pst_SavedSkeleton != nullptr) {
    a->pst_Skeleton = a->pst_SavedSkeleton;
    a->pst_SkeletonModel = a->pst_SavedSkeletonModel;
    a->pst_SkeletonInfo = a->pst_SavedSkeletonInfo;
    // The saved fields are cleared after the move back. ANI_Free releases saved and current
    // skeletons separately, so one left in both places would lose two users.
    a->pst_SavedSkeleton = a->pst_SavedSkeletonModel = nullptr;
    a->pst_SavedSkeletonInfo = nullptr;
  }
  if (a->pst_DefaultShape != nullptr) {
    // Follows the skeleton's return, so the shape is applied to the bones now in force.
    a->pst_CurrentShape = a->pst_DefaultShape;
    ANI_ApplyShape(object);
  }
  const ANI_tdst_ShellHooks_& h = ANI_gst_ShellHooks();
  const uint32_t n = Count(a->pst_Skeleton);
  for (uint32_t i = 0; i < n; ++i) {
    OBJ_tdst_GameObject_* bone = Member(a->pst_Skeleton, i);
    if (bone == nullptr) continue;
    OBJ_tdst_HierarchyLink_* link = bone->pst_Base != nullptr ? bone->pst_Base->pst_Hierarchy : nullptr;
    // Bone 0 gets the object as father before its global matrix is computed from that link.
    if (i == 0 && link != nullptr) link->pst_Father = object;
    if (h.pfn_ComputeGlobalWhenHie != nullptr) h.pfn_ComputeGlobalWhenHie(bone);
    // The bone's modifiers bind again to the skeleton and act once on the bones at rest.
    if (h.pfn_ReinitBoneModifiers != nullptr) h.pfn_ReinitBoneModifiers(bone);
  }
  // Only a part that carries this flag is reset. The default bits are added to those already set;
  // no bit is cleared.
  if ((a->uc_VisuFlags & ANI_C_VisuFlag_ResetAtReinit) != 0) {
    a->uc_VisuFlags |= ANI_C_VisuFlag_Default;
    a->ul_VisuWord1 = 0;
  }
}

// Frees the part and gives up its users on whatever is shared. Pointers to the part are not
// cleared here, so the caller must drop its own.
void ANI_Free(ANI_st_GameObjectAnim_* anim, int32_t sliced) {
  if (anim == nullptr) return;
  LIGHT_FreeMix(&anim->st_LightSet.pst_Mix);
  // Only a held handle takes the handles' critical section.
  if (anim->st_LightSet.h_FogObject != nullptr)
    LOA_g_HandleManager.ReleaseHandle(anim->st_LightSet.h_FogObject);
  if (anim->h_Object1 != nullptr) LOA_g_HandleManager.ReleaseHandle(anim->h_Object1);
  if (anim->h_Object2 != nullptr) LOA_g_HandleManager.ReleaseHandle(anim->h_Object2);
  AG_ReleaseAnimGraphOfPart(anim);
  Sliced(sliced);
  // The layers' lists belong to the kit's action items when there is a kit; the lead loaded with the
  // object is the part's own.
  const int32_t withLists = anim->pst_ActionKit == nullptr ? 1 : 0;
  if (anim->pst_ActionKit != nullptr) {
    ACT_UseInitialActionKitOfPart(anim);
    ACT_FreeActionKit(&anim->pst_ActionKit, sliced);
  }
  for (ANI_tdst_Anim_*& layer : anim->apst_Anim) FreeLayer(&layer, withLists);
  Sliced(sliced);
  AG_ReleaseDriverOfPart(anim);
  ANI_DestroyAnimask(anim->pst_Mask);
  anim->pst_Mask = nullptr;
  if (anim->pst_SavedSkeleton != nullptr) {
    ANI_DestroySkeleton(&anim->pst_SavedSkeleton, sliced);
    ANI_DestroySkeleton(&anim->pst_SavedSkeletonModel, sliced);
  }
  // The object's own copy goes before the model. For a model that other parts still use, the
  // second call just lowers the count.
  ANI_DestroySkeleton(&anim->pst_Skeleton, sliced);
  ANI_DestroySkeleton(&anim->pst_SkeletonModel, sliced);
  ANI_FreeShape(&anim->pst_DefaultShape);
  if (anim->pst_SavedSkeletonInfo != nullptr) ANI_FreeSkeletonInfo(&anim->pst_SavedSkeletonInfo);
  ANI_FreeSkeletonInfo(&anim->pst_SkeletonInfo);
  _MEM_Free(anim->dpst_Visu);
  _MEM_Free(anim);
}

// ---- Layer frequency and frame ------------------------------------------------------------------------

namespace {
// Common gate of the functions below: null unless the index is in range, the layer's bit is set
// and a layer is there. The range test comes first, since shifting by a negative index is
// undefined.
ANI_tdst_Anim_* Layer(OBJ_tdst_GameObject_* object, int32_t layer) {
  ANI_st_GameObjectAnim_* a = ANI_pst_GetPart(object);
  if (a == nullptr || layer < 0 || layer >= static_cast<int32_t>(ANI_C_MaxLayers)) return nullptr;
  if ((a->uc_AnimUsed & (1u << layer)) == 0 || !ANI_b_IsLayer(a->apst_Anim[layer])) return nullptr;
  return a->apst_Anim[layer];
}
}  // namespace

// 0 means either a layer with frequency 0 or no such layer; the result can't tell them apart.
float ANI_GetFrequency(OBJ_tdst_GameObject_* object, int32_t layer) {
  const ANI_tdst_Anim_* anim = Layer(object, layer);
  return anim != nullptr ? anim->st_Animix.mf_Frequency : 0.0f;
}

void ANI_SetFrequency(OBJ_tdst_GameObject_* object, int32_t layer, float frequency) {
  if (ANI_tdst_Anim_* anim = Layer(object, layer)) anim->st_Animix.SetFrequency(frequency);
}

void ANI_SetCurrentFrame(OBJ_tdst_GameObject_* object, int32_t layer, float frame, int32_t updateFlags) {
  ANI_tdst_Anim_* anim = Layer(object, layer);
  if (anim == nullptr || anim->st_Animix.mpo_Slots == nullptr) return;
  AMIX_cl_Animix& mix = anim->st_Animix;
  AMIX_cl_Slot& first = mix.mpo_Slots[0];
  // An empty first slot leaves nothing to place, and its frame count is the divisor further down.
  if (first.uw_NumFrames == 0) return;
  // Frames are sixtieths of a second: frame 30 becomes 0.5.
  const float t = frame / 60.0f;
  EVE_SetTracksTime(&first.st_Data, t);
  for (uint32_t i = 1; i < mix.GetNumberOfSlots(); ++i) {
    AMIX_cl_Slot& s = mix.mpo_Slots[i];
    if (s.st_Data.pst_ListTracks == nullptr) continue;
    // Other slots go to the same fraction of their own length. With 60 frames in slot 0 and 90
    // here, frame 30 gives 0.5 / 60 * 90 = 0.75, which is frame 45 of 90.
    EVE_SetTracksTime(&s.st_Data,
                      t / static_cast<float>(first.uw_NumFrames) * static_cast<float>(s.uw_NumFrames));
    s.uw_Flags = static_cast<uint16_t>(s.uw_Flags & ~AMIX_C_Slot_Resync);
  }
  // Either of the two low bits has both references recomputed, the lead's and the blend layer's,
  // as the call passes 3 in each case.
  if ((updateFlags & 0x3) != 0) ANI_UpdateFlash(object, 3);
}
