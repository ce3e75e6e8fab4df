// Grass fields (graphic type 14): the field's life and record, and its render.
#include "graphics/effects/GrassField.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/base/MATH.h"
#include "engine/base/RandomManager.h"
#include "engine/base/Timer.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"
#include "graphics/display/CAM.h"
#include "graphics/display/GDIinstances.h"
#include "graphics/display/GDInterface.h"
#include "graphics/display/SOFT.h"
#include "graphics/effects/GFX.h"
#include "graphics/effects/GRA.h"
#include "graphics/effects/PAGstruct.h"
#include "graphics/kit/GEOStream.h"
#include "graphics/kit/GEOdraw.h"
#include "graphics/visibility/OBJculling.h"
#include "platform/host/bytes.h"
#include "platform/os/os.h"

namespace {

// Field creation sets seven levels; the eighth entry keeps (160, 0) outside the count.
constexpr GRA_PatternLevelOption kDefaultLevels[GRA_Cul_MaxLevels] = {
    {20, 120}, {40, 60}, {60, 30}, {80, 15}, {100, 7}, {120, 3}, {140, 1}, {160, 0}};
// With seven levels, a leaf 140 or more away from the camera is left out unless its level is
// forced.
constexpr uint32_t kDefaultLevelCount = 7;
// Host: a pattern is walked for every patch it is laid over; a record that asks for more elements than
// this is refused as damaged.
constexpr uint32_t kMaxPatternElements = 65536;
// Host: the culling walk recurses along the stored links; a stored tree deeper than this is refused.
constexpr uint32_t kMaxTreeDepth = 64;
constexpr uint32_t kEditorSampleBytes = 32;
// Stands in for the mesh height when the slot's object has no bounding volume, or has one marked
// as a sphere or cylinder.
constexpr float kDefaultMeshHeight = 0.1f;

// These words mark the kind of a bounding volume in the place of its upper corner's z. Both are
// NaN patterns when read as floats, so they are compared as integers: a NaN equals nothing, itself
// included.
constexpr uint32_t kSphereWord = 0xFFFFFFFFu;
constexpr uint32_t kCylinderWord = 0xFFFFFFFEu;

// Sway and wind run on game time, unlike the patch cache, which ages on real time.
float GameSeconds() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t == nullptr ? 0.0f : static_cast<float>(t->m_GameTimeUs) * 1e-6f;
}

GRO_tdst_Visu_* VisualOf(OBJ_tdst_GameObject_* o) {
  // pst_Base is read only when the identity flag says the object has a visual.
  if (o == nullptr || (o->ul_IdentityFlags & OBJ_IdFlag_Visual) == 0 || o->pst_Base == nullptr)
    return nullptr;
  return static_cast<GRO_tdst_Visu_*>(o->pst_Base->pst_Visu);
}

uintptr_t GameObjectCallback(uint32_t key) {
  const GFX_tdst_ShellHooks_* h = GFX_pst_GetShellHooks();
  return h != nullptr && h->pfnul_GameObjectCallback != nullptr ? h->pfnul_GameObjectCallback(key) : 0;
}

}  // namespace

// ---- Life ----------------------------------------------------------------------------------------

GRA_tdst_GrassField* GRA_GrassField_Create() {
  // The field itself is raw memory, while its tree, options, pattern and cache are C++ objects
  // with constructors. That is why it is cleared by hand and why GRA_GrassField_Free deletes the
  // parts one by one before giving the block back.
  auto* f = static_cast<GRA_tdst_GrassField*>(_MEM_p_Alloc(sizeof(GRA_tdst_GrassField), "GRA_GrassField"));
  if (f == nullptr) return nullptr;
  // Zeroing makes every part pointer null, so both failure exits below can delete parts that were
  // never made.
  std::memset(static_cast<void*>(f), 0, sizeof *f);
  GRO_Struct_Init(&f->st_Id, GRO_GrassField);
  f->ul_Flags = GRA_Cul_Field_Old;
  f->aul_TreeSize[0] = 8;
  f->aul_TreeSize[1] = 16;
  f->aul_TreeSize[2] = 16;
  f->f_ReservedA = 20.0f;
  f->f_SwaySpeed = 1.0f;
  f->f_ReservedB = 1.5f;
  f->f_WindRate = 10.0f;
  const float cToG[5] = {0.0f, 20.0f, 50.0f, 20.0f, 10.0f};
  std::memcpy(f->af_ReservedCtoG, cToG, sizeof cToG);
  f->ul_ReservedColor = 0x00FFFFFFu;
  f->af_ReservedHtoJ[0] = 0.5f;
  f->af_ReservedHtoJ[1] = 1.3f;
  f->af_ReservedHtoJ[2] = 1.3f;
  for (GRA_GrassMeshSlot& s : f->ast_Slots) {
    s.ul_Flags = GRA_Cul_Slot_SizeChannel;
    s.pst_Object = nullptr;
    s.f_Width = s.f_Height = s.f_Probability = s.f_Variation = s.f_Reserved = 1.0f;
  }
  f->pst_Tree = new (std::nothrow) GRA_GrassTree();
  f->pst_Options = new (std::nothrow) GRA_PatternOptions();
  f->pst_Pattern = new (std::nothrow) GRA_GrassPattern();
  // One test covers the three allocations, since deleting a null pointer does nothing.
  if (f->pst_Tree == nullptr || f->pst_Options == nullptr || f->pst_Pattern == nullptr) {
    delete f->pst_Tree;
    delete f->pst_Options;
    delete f->pst_Pattern;
    _MEM_Free(f);
    return nullptr;
  }
  std::memcpy(f->pst_Options->ast_Levels, kDefaultLevels, sizeof kDefaultLevels);
  f->pst_Options->ul_LevelCount = kDefaultLevelCount;
  RandomManager* random = RandomManager::Instance();
  // Each variant gets its own sway frequency between 0.8 and 1.2, so blades of different variants
  // drift apart instead of swaying in step.
  for (float& v : f->af_VariantFrequency)
    v = 1.0f + 0.2f * random->RandFloat(RandomManager::Local, -1.0f, 1.0f);
  // The slot shares are worked out at the first render, when the slots have had time to receive
  // their objects.
  f->ul_ProbDirty = 1;
  f->pst_Tree->f_SizeX = static_cast<float>(f->aul_TreeSize[0]);
  f->pst_Tree->f_SizeY = static_cast<float>(f->aul_TreeSize[1]);
  f->pst_Tree->f_SizeZ = static_cast<float>(f->aul_TreeSize[2]);
  f->pst_Pattern->Generate(f->pst_Options);
  f->pst_Cache = new (std::nothrow) GRA_PatchCache(f);
  if (f->pst_Cache == nullptr) {
    // GRA_GrassField_Free counts down before it tests: 0 becomes -1, which is not above 0, so the
    // half-made field is destroyed whatever count it started with.
    f->st_Id.l_NbRef = 0;
    GRA_GrassField_Free(f);
    return nullptr;
  }
  return f;
}

void GRA_GrassField_Free(void* object) {
  auto* f = static_cast<GRA_tdst_GrassField*>(object);
  // The type is checked because the pointer arrives untyped through the interface table.
  if (f == nullptr || f->st_Id.i_Type != GRO_GrassField) return;
  // Each call gives up one reference; the teardown below runs when none is left.
  if (--f->st_Id.l_NbRef > 0) return;
  // The entries are released while the patches still exist, because releasing one reads and resets
  // the index held in the patch. The streams go to the static deletion lists, so they outlive this
  // cache until a purge.
  if (f->pst_Tree != nullptr && f->pst_Cache != nullptr)
    for (GRA_GrassPatch& p : f->pst_Tree->patches) f->pst_Cache->InvalidatePatchCacheEntry(&p);
  delete f->pst_Tree;
  delete f->pst_Options;
  delete f->pst_Pattern;
  delete f->pst_Cache;
  GRO_Struct_Free(&f->st_Id);
  if (BFManager* m = BFManager::GetInstance()) m->DeleteAddress(reinterpret_cast<uintptr_t>(f));
  _MEM_Free(f);
}

GRA_tdst_GrassField* GRA_GrassField_Duplicate(GRA_tdst_GrassField* source, const char*, uint32_t) {
  if (source == nullptr || source->st_Id.i_Type != GRO_GrassField) return nullptr;
  // The copy starts as a complete new field, so it owns a tree, options, pattern and cache of its
  // own. The contents of the first three are then copied across, while the cache stays empty and
  // fills as the copy is drawn.
  GRA_tdst_GrassField* f = GRA_GrassField_Create();
  if (f == nullptr) return nullptr;
  // The whole-struct assignment below overwrites the identity and the four part pointers. They are
  // kept here and put back; otherwise both fields would own the same parts and free them twice.
  // The other members come from the source, so the copy shares its slot objects and sways at the
  // same variant frequencies.
  const GRO_tdst_Struct_ id = f->st_Id;
  GRA_GrassTree* tree = f->pst_Tree;
  GRA_PatternOptions* options = f->pst_Options;
  GRA_GrassPattern* pattern = f->pst_Pattern;
  GRA_PatchCache* cache = f->pst_Cache;
  *f = *source;
  f->st_Id = id;
  f->pst_Tree = tree;
  f->pst_Options = options;
  f->pst_Pattern = pattern;
  f->pst_Cache = cache;
  *tree = *source->pst_Tree;
  // The copied patches name entries of the source's cache; the new cache has none.
  for (GRA_GrassPatch& p : tree->patches) p.ul_CacheIndex = GRA_Cul_NoCacheEntry;
  *pattern = *source->pst_Pattern;
  *options = *source->pst_Options;
  tree->Build();
  return f;
}

// Empties the slots whose object has no geometric visual, and takes the mesh height of the others
// from their bounding volume. Slots that are already empty are left alone.
void GRA_GrassField_ValidateGrassMeshes(GRA_tdst_GrassField* f) {
  if (f == nullptr) return;
  for (GRA_GrassMeshSlot& s : f->ast_Slots) {
    if (s.pst_Object == nullptr) continue;
    const GRO_tdst_Visu_* v = VisualOf(s.pst_Object);
    if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_Geometric) {
      s.pst_Object = nullptr;
      continue;
    }
    s.f_MeshHeight = kDefaultMeshHeight;
    if (const OBJ_tdst_BoundingVolume_* bv = s.pst_Object->pst_BV) {
      uint32_t kind;
      std::memcpy(&kind, &bv->st_GMax.z, sizeof kind);
      // For a box the height is top minus bottom: z from -0.5 to 1.5 gives 2. For the two marked
      // kinds the corner's z is no coordinate, so the default height stays.
      if (kind != kSphereWord && kind != kCylinderWord) s.f_MeshHeight = bv->st_GMax.z - bv->st_GMin.z;
    }
  }
}

void GRA_GrassField_Reinit(GRO_tdst_Struct_* object) {
  if (object != nullptr && object->i_Type == GRO_GrassField)
    GRA_GrassField_ValidateGrassMeshes(reinterpret_cast<GRA_tdst_GrassField*>(object));
}

// Turns the slots' probabilities into shares that add up to 1 over the slots with an object. With
// probabilities 1, 1, 2 and 4 and the last slot empty, the sum is 4 and the shares are 0.25, 0.25,
// 0.5 and 0. The work is skipped until ul_ProbDirty is set again, so code that changes a slot's
// object or probability has to set it.
void GRA_GrassField_UpdateNormalizedProb(GRA_tdst_GrassField* f) {
  if (f->ul_ProbDirty == 0) return;
  float sum = 0.0f;
  for (uint32_t i = 0; i < GRA_Cul_NbSlots; ++i) {
    f->af_NormalizedProb[i] = 0.0f;
    if (f->ast_Slots[i].pst_Object != nullptr) sum += f->ast_Slots[i].f_Probability;
  }
  // A sum of 0 leaves all shares at 0, which avoids the division.
  if (sum > 0.0f)
    for (uint32_t i = 0; i < GRA_Cul_NbSlots; ++i)
      if (f->ast_Slots[i].pst_Object != nullptr)
        f->af_NormalizedProb[i] = f->ast_Slots[i].f_Probability / sum;
  f->ul_ProbDirty = 0;
}

int32_t GRA_GrassField_HasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_** geometry) {
  // The field offers no geometry object; it still answers 1 because its own render callback draws
  // it.
  if (geometry != nullptr) *geometry = nullptr;
  return 1;
}

void GRA_GrassField_GetTextureUsed(GRO_tdst_Struct_*, char*, GRO_tdst_Struct_*) {}

// ---- The record ----------------------------------------------------------------------------------

namespace {

// Reads little-endian values whatever the host's byte order. The values are not tested one by one:
// the callers read a run of them and then ask r.failed(), before a count from that run is used.
struct Reader {
  host::ByteReader r;
  uint32_t U32() { return r.U32(host::Endian::kLittle); }
  uint16_t U16() { return r.U16(host::Endian::kLittle); }
  float F() { return r.F32(host::Endian::kLittle); }
};

// Returns false so that a reader can report and give up in one statement.
bool Fail(const char* what, uint32_t version) {
  OSReport("GRA: grass field record (version %u)%s is damaged: %s\n", static_cast<unsigned>(version),
           LOA_st_CurrentFileText().sz, what);
  return false;
}

// The stored tree must be a tree: every link names a later node (pre-order), no node has two parents,
// every leaf names a patch, and it is no deeper than the walk allows.
bool CheckTree(const GRA_GrassTree& t) {
  const size_t n = t.nodes.size();
  // A field without nodes is valid; its render then draws no patches.
  if (n == 0) return true;
  std::vector<uint8_t> parented(n, 0);
  // A byte is enough for the depth, as kMaxTreeDepth stops it at 64.
  std::vector<uint8_t> depth(n, 0);
  depth[0] = 1;
  for (size_t i = 0; i < n; ++i) {
    const GRA_GrassNode& node = t.nodes[i];
    // In a leaf uw_First is a patch index; in any other node both words are node indices.
    if (node.uw_Second == GRA_Cuw_Leaf) {
      if (node.uw_First >= t.patches.size()) return false;
      continue;
    }
    for (const uint16_t child : {node.uw_First, node.uw_Second}) {
      // Demanding a later index rules out cycles, and refusing a second parent keeps the walk from
      // drawing a patch twice.
      if (child <= i || child >= n || parented[child] != 0) return false;
      parented[child] = 1;
      // Children come after their parent, so the parent's depth is known; an unreached node keeps 0.
      if (depth[i] != 0) {
        // The root has depth 1, so a node at depth 64 may be a leaf but may not have children.
        if (depth[i] >= kMaxTreeDepth) return false;
        depth[child] = static_cast<uint8_t>(depth[i] + 1);
      }
    }
  }
  return true;
}

bool ReadTree(Reader& in, GRA_GrassTree* t, uint32_t version) {
  t->st_Anchor.x = in.F();
  t->st_Anchor.y = in.F();
  t->st_Anchor.z = in.F();
  const uint32_t n = in.U32();
  if (in.r.failed()) return Fail("tree section cut short", version);
  // A node takes 28 bytes: two 16-bit links and six floats. Testing the count against the bytes
  // left before the reserve keeps a damaged count from asking for a huge block.
  if (n > GRA_Cul_MaxNodes || in.r.remaining() < size_t{n} * 28u)
    return Fail("node count out of range", version);
  t->nodes.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    GRA_GrassNode node;
    node.uw_First = in.U16();
    node.uw_Second = in.U16();
    // Values in a braced list are evaluated from left to right, so x, y and z are read in the
    // order of the record.
    node.st_Box.st_Min = {in.F(), in.F(), in.F()};
    node.st_Box.st_Max = {in.F(), in.F(), in.F()};
    node.st_Box.SetValid(1);
    t->nodes.push_back(node);
  }
  const uint32_t p = in.U32();
  const bool binary = LOA_IsBinaryData();
  // From version 5 a sample is two words, the second a packed normal. Earlier ones hold a word and
  // a normal of three floats, 16 bytes in all.
  const size_t sampleBytes = version >= 5 ? 8u : 16u;
  // The size of one stored patch: 24 bytes of box, 289 samples, 512 bytes of cells and, outside
  // binary data, the editor's samples. In version 5 binary data that is 24 + 2312 + 512 = 2848
  // bytes. It has to agree with what the loop below reads.
  const size_t patchBytes = 24u + 289u * sampleBytes + 512u + (binary ? 0u : 289u * kEditorSampleBytes);
  if (in.r.failed()) return Fail("tree section cut short", version);
  // Dividing the bytes left, rather than multiplying the count, cannot overflow however large the
  // stored count is.
  if (in.r.remaining() / patchBytes < p) return Fail("patch count out of range", version);
  t->patches.reserve(p);
  for (uint32_t k = 0; k < p; ++k) {
    t->patches.emplace_back();
    GRA_GrassPatch& patch = t->patches.back();
    patch.st_Box.st_Min = {in.F(), in.F(), in.F()};
    patch.st_Box.st_Max = {in.F(), in.F(), in.F()};
    patch.st_Box.SetValid(1);
    for (auto& row : patch.ast_Samples)
      for (GRA_GrassSample& s : row) {
        s.ul_Sample = in.U32();
        if (version >= 5) {
          s.ul_Normal = in.U32();
        } else {
          const MATH_tdst_Vector_ normal = {in.F(), in.F(), in.F()};
          // Older records store the normal as floats; SetNormal brings it into the form that newer
          // ones store directly.
          s.SetNormal(normal);
        }
      }
    for (auto& row : patch.auc_Cells)
      for (auto& cell : row) {
        cell[0] = in.r.U8();
        cell[1] = in.r.U8();
      }
    // The editor's samples: present outside the pre-built streams, read and discarded.
    if (!binary) in.r.Skip(289u * kEditorSampleBytes);
  }
  if (in.r.failed()) return Fail("patches cut short", version);
  // The links can be checked only now, since a leaf's index is compared with the number of patches
  // read.
  if (!CheckTree(*t)) return Fail("tree links name no node or patch", version);
  return true;
}

// Reads the body into f; keys receive the four slots' object keys. False for a damaged record.
bool ReadRecord(Reader& in, GRA_tdst_GrassField* f, uint32_t v, uint32_t keys[GRA_Cul_NbSlots]) {
  // Fields that an older version does not store are skipped, so they keep the defaults from
  // GRA_GrassField_Create. The version tests must follow the stored order exactly, as one value
  // too many or too few shifts everything after it.
  f->ul_Flags = in.U32();
  if (v <= 3) f->ul_Flags |= GRA_Cul_Field_Old;
  for (uint32_t& s : f->aul_TreeSize) s = in.U32();
  f->f_ReservedA = in.F();
  if (v >= 4) {
    f->f_SwaySpeed = in.F();
    f->f_ReservedB = in.F();
    f->f_WindRate = in.F();
    for (float& c : f->af_ReservedCtoG) c = in.F();
    f->ul_ReservedColor = in.U32();
    for (float& c : f->af_ReservedHtoJ) c = in.F();
  }
  for (uint32_t i = 0; i < GRA_Cul_NbSlots; ++i) {
    GRA_GrassMeshSlot& s = f->ast_Slots[i];
    keys[i] = in.U32();
    s.ul_Flags = in.U32();
    s.f_Width = in.F();
    // Version 1 stores a single size, which serves as both width and height.
    s.f_Height = v >= 2 ? in.F() : s.f_Width;
    if (v >= 3) s.f_Variation = in.F();
    s.f_Probability = in.F();
    if (v >= 4) s.f_Reserved = in.F();
  }
  GRA_PatternOptions& o = *f->pst_Options;
  o.ul_Seed = in.U32();
  o.ul_LevelCount = in.U32();
  if (v >= 3) {
    o.f_PositionJitter = in.F();
    o.f_WidthVariation = in.F();
    o.f_HeightVariation = in.F();
  }
  // The level count is looked at only after this test, as a value from a failed read means
  // nothing.
  if (in.r.failed()) return Fail("cut short", v);
  // Host: the options hold eight levels; a record that asks for more is refused.
  if (o.ul_LevelCount > GRA_Cul_MaxLevels) return Fail("more than eight levels", v);
  for (uint32_t i = 0; i < o.ul_LevelCount; ++i) {
    o.ast_Levels[i].f_Distance = in.F();
    o.ast_Levels[i].ul_Count = in.U32();
  }
  // When the record brings no levels, this looks at the default 120, which passes.
  if (o.ast_Levels[0].ul_Count > kMaxPatternElements) return Fail("pattern too large", v);
  return ReadTree(in, f->pst_Tree, v);
}

}  // namespace

void* GRA_GrassField_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*,
                                      uint32_t version) {
  // The cursor moves forward only on success; after any failure it still points at the start of
  // the record.
  if (cursor == nullptr || *cursor == nullptr || end == nullptr || end < *cursor) return nullptr;
  GRA_tdst_GrassField* f = GRA_GrassField_Create();
  if (f == nullptr) return nullptr;
  Reader in{host::ByteReader(*cursor, end)};
  // The keys wait here until the whole record is accepted. _LOA_MakeFileRef receives the address
  // of a slot's pointer, and that address would dangle if a refused record's field were freed
  // afterwards.
  uint32_t keys[GRA_Cul_NbSlots] = {};
  if (!ReadRecord(in, f, version, keys)) {
    // As in GRA_GrassField_Create, a count of 0 makes the release below destroy the field.
    f->st_Id.l_NbRef = 0;
    GRA_GrassField_Free(f);
    return nullptr;
  }
  // The slots' objects are resolved by the loader once they are loaded; 0 and 0xFFFFFFFF name none.
  for (uint32_t i = 0; i < GRA_Cul_NbSlots; ++i)
    if (keys[i] != 0 && keys[i] != 0xFFFFFFFFu)
      _LOA_MakeFileRef(keys[i], reinterpret_cast<uintptr_t*>(&f->ast_Slots[i].pst_Object),
                       &GameObjectCallback, 1);
  f->ul_ProbDirty = 1;
  // GRA_GrassField_Create set these from the default sizes, so they are set again from the sizes
  // just read.
  f->pst_Tree->f_SizeX = static_cast<float>(f->aul_TreeSize[0]);
  f->pst_Tree->f_SizeY = static_cast<float>(f->aul_TreeSize[1]);
  f->pst_Tree->f_SizeZ = static_cast<float>(f->aul_TreeSize[2]);
  // Replaces the pattern made from the default options with one made from the record's seed,
  // levels and variations.
  f->pst_Pattern->Generate(f->pst_Options);
  *cursor += in.r.offset();
  return f;
}

// Enters the grass field's functions in the interface table under its type, which is how generic
// graphic code reaches them.
void GRA_GrassField_Init() {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_GrassField];
  row.pfnp_CreateFromBuffer = &GRA_GrassField_CreateFromBuffer;
  // The small wrapper only converts the source pointer, as the duplicate function takes a grass
  // field.
  row.pfnp_Duplicate = [](GRO_tdst_Struct_* source, char* name, uint32_t flags) -> void* {
    return GRA_GrassField_Duplicate(reinterpret_cast<GRA_tdst_GrassField*>(source), name, flags);
  };
  row.pfn_Destroy = &GRA_GrassField_Free;
  row.pfn_GetTexturesUsed = &GRA_GrassField_GetTextureUsed;
  row.pfnl_HasSomethingToRender = &GRA_GrassField_HasSomethingToRender;
  row.pfn_Render = &GRA_GrassField_Render;
  row.pfn_Reinit = &GRA_GrassField_Reinit;
}

// ---- Blades --------------------------------------------------------------------------------------

namespace {

// The pattern element's slot at a patch point, or GRA_Cul_NbSlots when it grows nothing there.
uint32_t BladeSlot(const GRA_tdst_GrassField* f, const GRA_GrassPatch* patch, const GRA_PatternElement& e,
                   const GRA_GrassSprite& sprite, uint32_t height) {
  (void)patch;
  // A height of 0 marks a point without ground for grass, so the variety and density need not be
  // looked up.
  if (height == 0) return GRA_Cul_NbSlots;
  const uint32_t slot = sprite.GetVariety(e.f_Variety, f->af_NormalizedProb);
  // The object is tested as well as the share, because a slot can be emptied after the shares were
  // worked out.
  if (slot >= GRA_Cul_NbSlots || f->ast_Slots[slot].pst_Object == nullptr) return GRA_Cul_NbSlots;
  const uint32_t density = sprite.GetDensity();
  // Thresholds thin the grass out: an element with threshold 100 grows at density 100 but not at
  // 99. Density 0 grows nothing, even for a threshold of 0.
  if (density == 0 || density < e.uc_DensityThreshold) return GRA_Cul_NbSlots;
  return slot;
}

}  // namespace

void GRA_GetPatchElementCount(GRA_tdst_GrassField* f, GRA_GrassPatch* patch, float level, uint32_t* counts) {
  // The counts kept in the patch hold while neither the patch's version nor the pattern's
  // generation has changed. Whoever edits a patch has to raise its version, or old counts and old
  // streams stay in use.
  if (patch->ul_CountsStamp == patch->ul_Version &&
      patch->ul_CountsGeneration == f->pst_Pattern->ul_Generation) {
    std::memcpy(counts, patch->aul_Counts, sizeof patch->aul_Counts);
    return;
  }
  for (uint32_t i = 0; i < GRA_Cul_NbSlots; ++i) counts[i] = 0;
  const int32_t l = static_cast<int32_t>(level);
  for (const GRA_PatternElement& e : f->pst_Pattern->elements) {
    if (e.l_Level < l) continue;
    const GRA_GrassSprite sprite(patch, e.f_X, e.f_Y);
    // The same slot choice is made again when the streams are filled, which is what makes these
    // counts fit the blades written there.
    const uint32_t slot = BladeSlot(f, patch, e, sprite, sprite.GetHeight());
    if (slot < GRA_Cul_NbSlots) ++counts[slot];
  }
  std::memcpy(patch->aul_Counts, counts, sizeof patch->aul_Counts);
  patch->ul_CountsStamp = patch->ul_Version;
  patch->ul_CountsGeneration = f->pst_Pattern->ul_Generation;
}

// Builds a patch's four streams in two passes over the pattern: the first counts the blades per
// slot so that each stream can be sized, the second writes them. The caller must already have
// dealt with streams held in out, because its pointers are overwritten.
void GRA_CreatePatchInstanceBuffers(GRA_tdst_GrassField* f, GRA_GrassPatch* patch, GRA_PatchStreams* out) {
  uint32_t counts[GRA_Cul_NbSlots];
  GRA_GetPatchElementCount(f, patch, 0.0f, counts);
  uint8_t* data[GRA_Cul_NbSlots] = {};
  for (uint32_t i = 0; i < GRA_Cul_NbSlots; ++i) {
    out->apst_Streams[i] = nullptr;
    if (f->ast_Slots[i].pst_Object == nullptr) continue;
    out->apst_Streams[i] =
        new (std::nothrow) GEO_cl_InstanceStream(GEO_StreamUsage_Owned2, GEO_InstanceType_Default);
    if (out->apst_Streams[i] != nullptr)
      data[i] = static_cast<uint8_t*>(out->apst_Streams[i]->BeginFastUpdate(counts[i], GRA_Cul_InstanceSize));
    // Host: counts cached before a slot was emptied may exceed the blades written; the rest reads as zeros.
    if (data[i] != nullptr) std::memset(data[i], 0, size_t{counts[i]} * GRA_Cul_InstanceSize);
  }
  const MATH_tdst_Vector_ ext = patch->st_Box.GetExtent();
  int32_t running = -1;
  uint32_t written[GRA_Cul_NbSlots] = {};
  for (const GRA_PatternElement& e : f->pst_Pattern->elements) {
    // Notes where each level begins in each slot, which relies on the elements coming in rising
    // level order. If four elements of levels 0, 0, 1 and 3 all grow in one slot, its starts are
    // 0, 2, 3, 3 and then 4 for the remaining levels. This runs before an element can be skipped,
    // so one that grows nothing still moves the level on.
    while (running < e.l_Level && running < 7) {
      ++running;
      for (uint32_t i = 0; i < GRA_Cul_NbSlots; ++i) out->aul_LevelStart[i][running] = written[i];
    }
    const GRA_GrassSprite sprite(patch, e.f_X, e.f_Y);
    const uint32_t h = sprite.GetHeight();
    const uint32_t slot = BladeSlot(f, patch, e, sprite, h);
    // Host: a stream whose block could not be had takes no blade (its count says none were written).
    if (slot >= GRA_Cul_NbSlots || data[slot] == nullptr || written[slot] >= counts[slot]) continue;
    const GRA_GrassMeshSlot& s = f->ast_Slots[slot];
    uint8_t r, g, b, size;
    sprite.GetColors(&r, &g, &b, &size);
    MATH_tdst_Matrix_ m;
    MATH_SetIdentityMatrix(&m);
    MATH_MakeRotationMatrix_ZAxis(&m, e.f_Angle, true);
    // The variation scales how far the element's factor strays from 1: with variation 0.5 and
    // factor 1.2 the blade is 1.1 times the slot's height, and with variation 0 the factor has no
    // effect.
    float height = s.f_Height * (1.0f + s.f_Variation * (e.f_HeightFactor - 1.0f));
    float width = (s.ul_Flags & GRA_Cul_Slot_FixedWidth) != 0
                      ? s.f_Width
                      : s.f_Width * (1.0f + s.f_Variation * (e.f_WidthFactor - 1.0f));
    if ((s.ul_Flags & GRA_Cul_Slot_SizeChannel) != 0) {
      // The size byte painted on the patch scales the blade from 0 to 1; 51 gives a fifth of the
      // height. A slot of fixed width keeps its width and only becomes shorter.
      const float k = static_cast<float>(size) / 255.0f;
      height *= k;
      if ((s.ul_Flags & GRA_Cul_Slot_FixedWidth) == 0) width *= k;
    }
    // Width applies to both ground axes and height to z, so a blade widens evenly.
    const MATH_tdst_Vector_ scale = {width, width, height};
    MATH_SetScale(&m, &scale);
    MATH_tdst_Matrix_ placed = m;
    if ((s.ul_Flags & GRA_Cul_Slot_FollowNormal) != 0) {
      MATH_tdst_Vector_ normal;
      sprite.GetNormal(&normal.x, &normal.y, &normal.z);
      // A zero normal gives no direction to align with, so the blade stands upright.
      if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) normal.z = 1.0f;
      const MATH_tdst_Vector_ sight = {0.0f, -1.0f, 0.0f};
      MATH_tdst_Matrix_ rotation;
      MATH_SetIdentityMatrix(&rotation);
      MATH_MakeRotationMatrix_UsingBanking(&rotation, &sight, &normal, true);
      MATH_MulMatrixMatrix(&placed, &m, &rotation);
    }
    MATH_tdst_Matrix_ axes;
    MATH_MakeOGLMatrix(&axes, &placed);
    // The element's x and y are fractions of the patch, and the height byte is a fraction of its
    // box. In a box from z 10 to 20, a height of 51 puts the blade at 12. The position stays in
    // the field's own space, without the object's transform.
    const MATH_tdst_Vector_ pos = {patch->st_Box.st_Min.x + e.f_X * ext.x,
                                   patch->st_Box.st_Min.y + e.f_Y * ext.y,
                                   patch->st_Box.st_Min.z + static_cast<float>(h) / 255.0f * ext.z};
    // Three rows of four floats, with the position in the fourth column. DrawSlot reads them back
    // in this layout, so the two have to change together.
    const float rows[12] = {axes.I.x, axes.J.x, axes.K.x, pos.x,    axes.I.y, axes.J.y,
                            axes.K.y, pos.y,    axes.I.z, axes.J.z, axes.K.z, pos.z};
    uint8_t* at = data[slot] + size_t{written[slot]} * GRA_Cul_InstanceSize;
    host::ByteWriter w(at, GRA_Cul_InstanceSize);
    for (float v : rows) w.F32(v, host::Endian::kLittle);
    // The colour is packed as 0xFFRRGGBB, which DisplayColour later rearranges for draws of single
    // blades.
    w.U32(0xFF000000u | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b, host::Endian::kLittle);
    // The variant selects one of the leans that PatchLean works out, so it must stay the byte
    // right after the colour.
    w.U8(static_cast<uint8_t>(e.ul_Variant));
    w.U8(static_cast<uint8_t>(e.l_Level));
    ++written[slot];
  }
  // Levels beyond the last one reached start at the end of the stream, so they draw nothing.
  for (int32_t l = running + 1; l < 8; ++l)
    for (uint32_t i = 0; i < GRA_Cul_NbSlots; ++i) out->aul_LevelStart[i][l] = written[i];
  // Every stream that was made is closed, including those that received no blade.
  for (GEO_cl_InstanceStream* s : out->apst_Streams)
    if (s != nullptr) s->EndUpdate();
}

// ---- The render ----------------------------------------------------------------------------------

GRA_tdst_GrassField* GRA_pst_GetGrassField(OBJ_tdst_GameObject_* object) {
  const GRO_tdst_Visu_* v = VisualOf(object);
  // The cast below is valid only for this type, so objects with any other visual give null.
  if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_GrassField) return nullptr;
  return reinterpret_cast<GRA_tdst_GrassField*>(v->pst_Object);
}

void GRA_GetGrassPatchesToRender(const GRA_GrassTree* tree, const GRA_PatternOptions* options, uint32_t index,
                                 const MATH_tdst_Matrix_* m, const CAM_tdst_Camera_* camera,
                                 std::vector<GRA_PatchToRender>* list, float forcedLevel) {
  // Also covers a tree without nodes, where even the root index is out of range.
  if (index >= tree->nodes.size()) return;
  const GRA_GrassNode& node = tree->nodes[index];
  const MATH_tdst_Vector_ min = {node.st_Box.st_Min.x + m->T.x, node.st_Box.st_Min.y + m->T.y,
                                 node.st_Box.st_Min.z + m->T.z};
  const MATH_tdst_Vector_ max = {node.st_Box.st_Max.x + m->T.x, node.st_Box.st_Max.y + m->T.y,
                                 node.st_Box.st_Max.z + m->T.z};
  // A node outside the view drops its whole branch, so the boxes of its children need no test.
  if (OBJ_CullingAABBox(&min, &max, nullptr) != 0) return;
  if (node.uw_Second != GRA_Cuw_Leaf) {
    GRA_GetGrassPatchesToRender(tree, options, node.uw_First, m, camera, list, forcedLevel);
    GRA_GetGrassPatchesToRender(tree, options, node.uw_Second, m, camera, list, forcedLevel);
    return;
  }
  const MATH_tdst_Vector_ centre = {(node.st_Box.st_Min.x + node.st_Box.st_Max.x) * 0.5f,
                                    (node.st_Box.st_Min.y + node.st_Box.st_Max.y) * 0.5f,
                                    (node.st_Box.st_Min.z + node.st_Box.st_Max.z) * 0.5f};
  MATH_tdst_Vector_ world;
  MATH_TransformVertex(&world, m, &centre);
  const MATH_tdst_Vector_& eye = camera->st_Matrix.T;
  const float dx = world.x - eye.x, dy = world.y - eye.y, dz = world.z - eye.z;
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A forced level of 0 or more skips the distance limits; a negative one lets the distance
  // decide.
  if (forcedLevel >= 0.0f) {
    list->push_back({index, forcedLevel, distance});
    return;
  }
  const uint32_t n = std::min(options->ul_LevelCount, GRA_Cul_MaxLevels);
  // Written as a negated comparison, this also drops a leaf whose distance is NaN.
  if (n == 0 || !(distance < options->ast_Levels[n - 1].f_Distance)) return;
  float previous = 0.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const float d = options->ast_Levels[i].f_Distance;
    if (d > distance) {
      // The whole part is the level and the fraction is how far the leaf lies into it. At distance
      // 50 between the default limits 40 and 60 the result is 2 + 10 / 20 = 2.5, so drawing starts
      // at level 2 and leaves out the blades of levels 0 and 1.
      list->push_back({index, static_cast<float>(i) + (distance - previous) / (d - previous), distance});
      return;
    }
    previous = d;
  }
}

namespace {

// The disturbers read this frame, placed against the field drawn by the object.
void UpdateDisturbers(const GRA_tdst_GrassField* f, OBJ_tdst_GameObject_* object) {
  // All fields share these records, and each render overwrites the local position and the touch
  // flag. The results therefore count only for the field being rendered and must be used before
  // the next one is.
  std::vector<GRA_Disturber>& list = g_GRA_Disturbers.Read();
  if (list.empty()) return;
  const MATH_tdst_Vector_ pos =
      object->pst_GlobalMatrix != nullptr ? object->pst_GlobalMatrix->T : MATH_tdst_Vector_{0, 0, 0};
  const MATH_tdst_Vector_ bvMin =
      object->pst_BV != nullptr ? object->pst_BV->st_GMin : MATH_tdst_Vector_{0, 0, 0};
  const bool hasRoot = !f->pst_Tree->nodes.empty();
  for (GRA_Disturber& d : list) {
    if (!hasRoot) {
      d.ul_Touches = 0;
      continue;
    }
    // The volume's lower corner is taken off in x and y but not in z, matching the shift that
    // GRA_GrassField_EngineRender applies to the field.
    d.st_LocalPosition = {d.st_Position.x - pos.x - bvMin.x, d.st_Position.y - pos.y - bvMin.y,
                          d.st_Position.z - pos.z};
    d.ul_Touches = static_cast<uint32_t>(
        f->pst_Tree->nodes[0].st_Box.IntersectsBoxSphereWithSphere(d.st_LocalPosition, d.f_Radius));
  }
}

// Blade colours are 0xFFRRGGBB; the display's colours keep red in the low byte.
uint32_t DisplayColour(uint32_t blade) {
  // Swaps red and blue and keeps alpha and green: 0xFF102030 becomes 0xFF302010.
  return (blade & 0xFF00FF00u) | ((blade >> 16) & 0xFFu) | ((blade & 0xFFu) << 16);
}

// Draws a slot's blades from the level's start to the end of its stream, each leant as `lean` says. A
// device that draws instances takes them all in one draw of the slot object's geometry with its material;
// on another, each blade's transform goes on the matrix stack above the field's and its colour becomes the
// draw's constant colour for a draw of its own.
void DrawSlot(GDInterface* d, const GRA_GrassMeshSlot& slot, const GEO_cl_InstanceStream* stream,
              uint32_t first, const GDI_tdst_InstanceLean* lean) {
  GRO_tdst_Visu_* v = VisualOf(slot.pst_Object);
  if (v == nullptr || v->pst_Object == nullptr || v->pst_Object->i_Type != GRO_Geometric) return;
  auto* mesh = reinterpret_cast<GEO_tdst_Object_*>(v->pst_Object);
  const auto* data = static_cast<const uint8_t*>(stream->GetData());
  // A stream without a block has nothing to draw.
  if (data == nullptr) return;
  const uint32_t count = stream->GetInstanceCount();
  // The geometry draw takes its material from the object being drawn: the slot's object, for its blades.
  OBJ_tdst_GameObject_* drawing = d->pst_CurrentObject;
  // Both ways out put the previous object back, so the draws that follow do not take the blades'
  // material.
  d->pst_CurrentObject = slot.pst_Object;
  if (d->DrawsInstances() != 0) {
    // One draw of the slot's geometry for all its blades from the level's start: the device places and
    // colours each copy from the stream's blade records.
    d->pv_DrawInstances = data + size_t{first} * GRA_Cul_InstanceSize;
    // The caller makes sure that first is below the count; otherwise this unsigned subtraction
    // would wrap round.
    d->ul_DrawInstanceCount = count - first;
    d->ul_DrawInstanceStride = GRA_Cul_InstanceSize;
    d->pst_DrawInstanceLean = lean;
    GEO_ProcessObjectElements(mesh, v->pst_Material, -1);
    // The instance fields are cleared at once, or the next ordinary geometry draw would be
    // repeated for these blades.
    d->pv_DrawInstances = nullptr;
    d->pst_DrawInstanceLean = nullptr;
    d->ul_DrawInstanceCount = 0;
    d->pst_CurrentObject = drawing;
    return;
  }
  for (uint32_t i = first; i < count; ++i) {
    host::ByteReader r(data + size_t{i} * GRA_Cul_InstanceSize, GRA_Cul_InstanceSize);
    float row[3][4];
    for (auto& x : row)
      for (float& y : x) y = r.F32(host::Endian::kLittle);
    const uint32_t colour = r.U32(host::Endian::kLittle);
    // The lean changes the rows in place, so it has to come before the matrix is made from them.
    GDI_LeanInstance(lean, row, r.U8());
    MATH_tdst_Matrix_ m;
    MATH_SetIdentityMatrix(&m);
    // The record holds rows while the matrix holds axes, so each axis is gathered from one column.
    m.I = {row[0][0], row[1][0], row[2][0]};
    m.J = {row[0][1], row[1][1], row[2][1]};
    m.K = {row[0][2], row[1][2], row[2][2]};
    m.T = {row[0][3], row[1][3], row[2][3]};
    m.lType = MATH_Ci_Translation | MATH_Ci_Rotation;
    // When the stack takes no more, the remaining blades are given up; nothing was pushed, so
    // nothing is popped.
    if (SOFT_l_MatrixStack_Push(&d->st_MatrixStack, &m) == 0) break;
    d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
    if (d->pul_ComputeArea != nullptr) d->pul_ComputeArea[1] = DisplayColour(colour);
    GEO_ProcessObjectElements(mesh, v->pst_Material, -1);
    // Popping after each blade keeps the next one relative to the field and not to its neighbour.
    SOFT_l_MatrixStack_Pop(&d->st_MatrixStack);
  }
  d->pst_CurrentObject = drawing;
  // The view matrix still belongs to the last blade, so the field's own is set again for the next
  // slot.
  d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
}

// The blades' lean (renderer's choice: the grass code leaves how blades move to the draw). Every blade
// leans along the wind's way across the field: a gust that runs over the field with the wind phase, and
// its variant's sway about it; the disturbers that reach the field push the blades in their sphere away.
constexpr float kSwayLean = 0.12f;       // at the top of a variant's sway
// In still air the lean peaks at 0.2 + 0.12 = 0.32, when a gust's crest meets the top of a
// variant's sway.
constexpr float kGustLean = 0.2f;        // at the crest of a gust
// One full gust spans 2 pi / 0.2, about 31 units of field.
constexpr float kGustWave = 0.2f;        // phase of the gust per unit along the wind's way
constexpr float kWindWay = 0.70710678f;  // the wind's way, (1, 1) over the field's axes

void FieldPushers(GDI_tdst_InstanceLean* lean) {
  lean->ul_PusherCount = 0;
  for (const GRA_Disturber& d : g_GRA_Disturbers.Read()) {
    // Disturbers beyond the number the lean can hold are left out, in the order they were
    // recorded. The touch flags must already be those of this field.
    if (d.ul_Touches == 0 || lean->ul_PusherCount >= GDI_Cul_InstancePushers) continue;
    lean->ast_Pushers[lean->ul_PusherCount++] = {d.st_LocalPosition, d.f_Radius};
  }
}

// A wind source that blows on the field's object turns the gusts its way and makes them lean further
// with its strength, up to kMostWindLean at the crest.
constexpr float kWindLeanPerUnit = 0.08f;
// Reached at a wind of 5, since 0.2 + 0.08 * 5 = 0.6; stronger wind bends the blades no further.
constexpr float kMostWindLean = 0.6f;

// The wind field's wind at the field's object, along the field's own axes (its object's x and y).
void FieldWind(GRA_tdst_GrassField* f, OBJ_tdst_GameObject_* object) {
  // Cleared first, so that any early exit leaves still air and not the wind of the previous
  // render.
  f->af_Wind[0] = f->af_Wind[1] = 0.0f;
  const PAG_tdst_ShellHooks_* hooks = PAG_pst_GetShellHooks();
  MATH_tdst_Vector_ w = {0, 0, 0};
  if (hooks == nullptr || hooks->pfnb_GetWind == nullptr || object->pst_GlobalMatrix == nullptr ||
      hooks->pfnb_GetWind(object, &w) == 0)
    return;
  const MATH_tdst_Matrix_& m = *object->pst_GlobalMatrix;
  // Projecting the world wind on the object's axes makes it turn with the object; the part along
  // the field's z is dropped.
  f->af_Wind[0] = w.x * m.I.x + w.y * m.I.y + w.z * m.I.z;
  f->af_Wind[1] = w.x * m.J.x + w.y * m.J.y + w.z * m.J.z;
}

void PatchLean(const GRA_tdst_GrassField* f, const GRA_GrassPatch& patch, GDI_tdst_InstanceLean* lean) {
  float way[2] = {kWindWay, kWindWay};
  float gustLean = kGustLean;
  const float blow = std::sqrt(f->af_Wind[0] * f->af_Wind[0] + f->af_Wind[1] * f->af_Wind[1]);
  // In still air there is no direction to normalise, so the default way and gust stay and no
  // division by zero occurs.
  if (blow > 0.0f) {
    way[0] = f->af_Wind[0] / blow;
    way[1] = f->af_Wind[1] / blow;
    gustLean = std::fmin(kGustLean + kWindLeanPerUnit * blow, kMostWindLean);
  }
  // Measures how far the patch's centre lies along the wind's way. A patch from x 10 to 20 with
  // wind along x gives (10 + 20) * 0.5 = 15.
  const float along =
      blow > 0.0f
          ? ((patch.st_Box.st_Min.x + patch.st_Box.st_Max.x) * way[0] +
             (patch.st_Box.st_Min.y + patch.st_Box.st_Max.y) * way[1]) *
                0.5f
          : (patch.st_Box.st_Min.x + patch.st_Box.st_Max.x + patch.st_Box.st_Min.y + patch.st_Box.st_Max.y) *
                0.5f * kWindWay;
  // The sine is moved into 0 to 1, so a gust pushes with the wind and never against it.
  // Subtracting the distance makes the crests travel along the wind's way as the phase grows.
  const float gust = gustLean * (0.5f + 0.5f * std::sin(f->f_WindPhase - kGustWave * along));
  lean->ul_VariantCount = GRA_Cul_Variants;
  for (uint32_t v = 0; v < GRA_Cul_Variants; ++v) {
    // The sway lies between -0.12 and 0.12, so between gusts a blade may lean slightly against the
    // wind.
    const float l = gust + kSwayLean * f->af_VariantSway[v];
    lean->af_Variant[v][0] = l * way[0];
    lean->af_Variant[v][1] = l * way[1];
  }
}

}  // namespace

// Draws the field in its current state: it picks the visible patches, gets their streams from the
// cache and draws each slot from the patch's level on. The sway, wind, shares and disturbers have
// to be up to date, which GRA_GrassField_Render sees to before it calls this.
void GRA_GrassField_EngineRender(OBJ_tdst_GameObject_* object) {
  GRA_tdst_GrassField* f = GRA_pst_GetGrassField(object);
  GDInterface* d = GDInterface::GetCurrent();
  if (f == nullptr || d == nullptr) return;
  const MATH_tdst_Vector_ bvMin =
      object->pst_BV != nullptr ? object->pst_BV->st_GMin : MATH_tdst_Vector_{0, 0, 0};
  MATH_tdst_Matrix_ m;
  if (object->pst_GlobalMatrix != nullptr)
    MATH_CopyMatrix(&m, object->pst_GlobalMatrix);
  else
    MATH_SetIdentityMatrix(&m);
  // The tree's coordinates start at the volume's lower corner in x and y. This matrix serves the
  // culling and distances, and the shift below moves the drawn blades by the same amount, so the
  // two have to agree.
  m.T = {m.T.x + bvMin.x, m.T.y + bvMin.y, m.T.z};
  MATH_tdst_Matrix_ shift;
  MATH_SetIdentityMatrix(&shift);
  shift.T = {bvMin.x, bvMin.y, 0.0f};
  MATH_SetTranslationType(&shift);
  const bool pushed = SOFT_l_MatrixStack_Push(&d->st_MatrixStack, &shift) != 0;
  d->SetViewMatrix(d->st_MatrixStack.pst_CurrentMatrix);
  GRA_GrassTree* tree = f->pst_Tree;
  if (!tree->nodes.empty()) {
    std::vector<GRA_PatchToRender> list;
    GRA_GetGrassPatchesToRender(tree, f->pst_Options, 0, &m, &d->st_Camera, &list, -1.0f);
    const float t = GameSeconds();
    // The phase moves on with each call and not with elapsed time: at the default rate of 10 the
    // step is 0.1, varied by slow noise so that the gusts come unevenly.
    f->f_WindPhase += (f->f_WindRate / 100.0f) * (1.0f + g_PerlinNoiseMaker.noise1(t / 10.0f));
    GDI_tdst_InstanceLean lean;
    FieldPushers(&lean);
    for (const GRA_PatchToRender& leaf : list) {
      int32_t level = static_cast<int32_t>(leaf.f_Level);
      // A distance just under the last limit can round up to the next whole level, and the table
      // of starts ends at 7.
      if (level > 7) level = 7;
      GRA_GrassPatch* patch = &tree->patches[tree->nodes[leaf.ul_Node].uw_First];
      // Builds the streams when the patch has none or its version has changed. The pointer is used
      // only within this pass, as the next patch may make the cache's vector grow.
      GRA_PatchStreams* streams = f->pst_Cache->GetPatchStreams(patch);
      PatchLean(f, *patch, &lean);
      for (uint32_t s = 0; s < GRA_Cul_NbSlots; ++s) {
        const GEO_cl_InstanceStream* stream = streams->apst_Streams[s];
        if (stream == nullptr || f->ast_Slots[s].pst_Object == nullptr) continue;
        const uint32_t first = streams->aul_LevelStart[s][level];
        // A start equal to the count means that no blade of this slot reaches the level.
        if (first < stream->GetInstanceCount()) DrawSlot(d, f->ast_Slots[s], stream, first, &lean);
      }
    }
  }
  if (pushed) SOFT_l_MatrixStack_Pop(&d->st_MatrixStack);
}

void GRA_GrassField_Render(OBJ_tdst_GameObject_* object) {
  GRA_tdst_GrassField* f = GRA_pst_GetGrassField(object);
  if (f == nullptr) return;
  // This comes first because the shares decide which slot a blade belongs to when the draw has to
  // build streams.
  GRA_GrassField_UpdateNormalizedProb(f);
  const float t = GameSeconds();
  for (uint32_t i = 0; i < GRA_Cul_Variants; ++i)
    f->af_VariantSway[i] = std::sin(f->f_SwaySpeed * f->af_VariantFrequency[i] * t);
  // Places the disturbers against this field, which the draw below needs for the blades they push.
  UpdateDisturbers(f, object);
  FieldWind(f, object);
  if (GDInterface* d = GDInterface::GetCurrent()) {
    // Resets the constant colour to white and drops the vertex colours, so nothing set by an
    // earlier object tints the blades.
    if (d->pul_ComputeArea != nullptr) d->pul_ComputeArea[1] = 0xFFFFFFFFu;
    d->pul_CurrentVertexColors = nullptr;
  }
  GRA_GrassField_EngineRender(object);
}
