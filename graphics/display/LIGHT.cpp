/*
 * Builds, loads, copies and frees light records, picks the lights that matter for an object, and
 * hands them to the device with an ambient and an occlusion colour worked in. Selection runs in
 * two passes, a cull that gives each candidate an influence and then a pick of the strongest. The
 * result goes into a one-off list, or into a per-object mix that stays fixed until the object
 * moves and then fades lights in and out. Ambient, selection and sending share globals:
 * LIGHT_GetAmbientForGAO sets the directional switch and blend factor that the later steps read,
 * so it has to run before them for the same object. Occlusion is a colour kept on the visual and
 * refreshed by tracing a ray through a grid of triangles.
 */
#include "graphics/display/LIGHT.h"
#include "platform/host/hook_table.h"

#include <cmath>
#include <cstring>

#include "engine/base/LOAread.h"
#include "engine/base/MATHmatrix.h"
#include "engine/base/MATHvector.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/DYN.h"
#include "engine/physics/INTmain.h"
#include "framework/MEMdyn.h"
#include "graphics/display/COLOR.h"
#include "graphics/display/GDIhelpers.h"
#include "graphics/display/GDInterface.h"
#include "platform/os/os_report.h"

// The geometry's texture-coordinate pair, as the device's GetTexel takes it (the same definition as the
// geometry module's).
struct GEO_tdst_UV_ {
  float fU;
  float fV;
};

uint32_t LIGHT_gaul_LinearTable[256];
// Falls off roughly as the eighth power of the index. Nothing here makes it current: both
// BuildTables and LIGHT_SendObjectToLight select the linear table.
uint32_t LIGHT_gaul_ExponantTable[256];
uint32_t* LIGHT_gpul_CurrentTable = nullptr;
// Set by LIGHT_GetAmbientForGAO from the ambient light found for one object, and read when lights
// are selected and sent. It holds for the last object asked about until LIGHT_ComputeVertexColor
// clears it.
uint8_t LIGHT_gb_DontUseDirectionals = 0;
uint8_t LIGHT_gb_UseAmbientSwitchBlend = 0;
// Runs from 0 at the place where an ambient switch began to 1 once the object is 2 units away from
// it.
float LIGHT_gf_AmbientSwitchBlendFactor = 1.0f;
// Inverse of the global matrix of the object being lit. LIGHT_SendObjectToLight fills it once per
// object and reuses it for each light and for the default light.
MATH_tdst_Matrix_ LIGHT_gst_NIM;
MATH_tdst_Matrix_ LIGHT_gst_LP;
// Radians added to the heading of the line of sight, so the default light keeps its place relative
// to the camera as the camera turns.
float DefaultLight_SideAngle = 4.2f;
float DefaultLight_Inclinaison = 1.0f;
uint32_t DefaultLight_Color = 0x58585858;
LIGHT_tdst_LightingInfo_ LIGHT_gst_DefaultLightingInfo;
OBJ_tdst_GameObject_* LIGHT_gst_FogObjects[LIGHT_Cul_MaxFogs];
LIGHT_tdst_FogRecord_ LIGHT_gst_BlendedFogTable[LIGHT_Cul_MaxFogs];
uint32_t LIGHT_gul_NbFogs = 0;
uint32_t LIGHT_gul_CameraFog = LIGHT_Cul_NoCameraFog;

// The light being examined and the colour being computed, read by the device's SetLight.
LIGHT_tdst_Light_* LIGHT_gpst_Cur = nullptr;
uint32_t LIGHT_gul_Color = 0;

namespace {

host::HookTable<LIGHT_tdst_AmbientHooks_> s_AmbientHooks("ambient lights");
LIGHT_tdpfnp_FindPartition s_pfnFindPartition = nullptr;

// Returns null when the allocation fails, so callers test the result. The zero fill matters for
// handle blocks and mixes, whose unused entries must read as null when they are released.
void* Zeroed(size_t n, const char* tag) {
  void* p = _MEM_p_Alloc(static_cast<uint32_t>(n), tag);
  if (p != nullptr) std::memset(p, 0, n);
  return p;
}

void BuildTables() {
  for (uint32_t x = 0; x < 256; ++x) {
    LIGHT_gaul_LinearTable[x] = x;
    // Squares three times, dropping 8 bits after each product. For 255 the steps give 254, 252 and
    // 248; for 128 they give 64, 16 and 1.
    const uint32_t l = (x * x) >> 8;
    const uint32_t m = (l * l) >> 8;
    LIGHT_gaul_ExponantTable[x] = (m * m) >> 8;
  }
  LIGHT_gpul_CurrentTable = LIGHT_gaul_LinearTable;
}

// Works on raw memory, on the heap or on the stack. The clearing has to come before
// GRO_Struct_Init, or it would wipe what that call writes.
void SetDefaults(LIGHT_tdst_Light_* l) {
  std::memset(l, 0, sizeof(*l));
  GRO_Struct_Init(&l->st_Id, GRO_Light);
  l->st_Id.ul_Flags = LIGHT_Cul_DefaultFlags;
  l->ul_Color = 0x00FFFFFF;
  l->ul_SecondColor = 0x00FFFFFF;
  l->f_Near = 2.0f;
  l->f_Far = 5.0f;
  l->f_Param1 = 0.1f;
  l->f_Cone = 0.2f;
  l->f_Param3 = 1.0f;
  l->f_OcclusionFactor = 1.0f;
  // The range repeats f_Far. Loading and copying set it again after they change f_Far, and new
  // code that changes f_Far has to do the same.
  l->st_Id.f_Range = l->f_Far;
}

void ReleaseBlockHandles(LIGHT_tdst_HandleBlock_* b) {
  if (b == nullptr) return;
  // Stops at the block's capacity as well as at its count, so a count that is too large cannot run
  // past the array.
  for (uint32_t i = 0; i < b->ul_Count && i < LIGHT_Cul_MaxBlockEntries; ++i)
    if (b->ah_Objects[i] != nullptr) LOA_g_HandleManager.ReleaseHandle(b->ah_Objects[i]);
}

uint32_t ChannelBit(const LIGHT_tdst_Light_* l) {
  const uint32_t channel = LIGHT_ul_Flags(l) >> 24;
  // The top byte of the flags is a channel number, not a mask: channel 3 gives bit value 8.
  // Numbers from 8 up give 0, which no mask can match, and the test also keeps the shift below the
  // width of the type.
  return channel < 8 ? 1u << channel : 0u;
}

// Adds the three low bytes and ignores the top one, so the weight runs from 0 for black to 765 for
// 0x00FFFFFF.
float ColourWeight(uint32_t c) { return static_cast<float>((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)); }

// Painted point lights count as directional here, so they disappear together with the real
// directionals unless the light carries the keep flag.
bool DirectionalSkipped(const LIGHT_tdst_Light_* l) {
  const uint32_t kind = LIGHT_ul_Kind(l);
  const bool directional = kind == LIGHT_Cul_LF_Direct ||
                           (kind == LIGHT_Cul_LF_Point && (LIGHT_ul_Flags(l) & LIGHT_Cul_LF_PaintedPoint) != 0);
  return directional && LIGHT_gb_DontUseDirectionals != 0 && (LIGHT_ul_Flags(l) & LIGHT_Cul_LF_KeepWithoutDirect) == 0;
}

MATH_tdst_Matrix_* MatrixOf(OBJ_tdst_GameObject_* o) { return o != nullptr ? o->pst_GlobalMatrix : nullptr; }

}  // namespace

// ---- The light type --------------------------------------------------------------------------------

LIGHT_tdst_Light_* LIGHT_pst_GetLight(const OBJ_tdst_GameObject_* object) {
  // The type tag is checked before the cast, so a different kind of graphic object in the same
  // slot gives null. Much of the code relies on this accepting a null object.
  if (object == nullptr || (object->ul_IdentityFlags & OBJ_IdFlag_Light) == 0 || object->pst_Extended == nullptr)
    return nullptr;
  GRO_tdst_Struct_* g = object->pst_Extended->pst_Light;
  return g != nullptr && g->i_Type == GRO_Light ? reinterpret_cast<LIGHT_tdst_Light_*>(g) : nullptr;
}

void LIGHT_Init() {
  GRO_tdst_Interface_& row = GRO_gast_Interface[GRO_Light];
  row.pfnp_CreateDefault = [] { return reinterpret_cast<GRO_tdst_Struct_*>(LIGHT_pst_Create()); };
  row.pfnp_CreateFromBuffer = LIGHT_p_CreateFromBuffer;
  row.pfnp_Duplicate = LIGHT_p_Duplicate;
  row.pfn_Destroy = LIGHT_Free;
  row.pfnl_HasSomethingToRender = LIGHT_l_HasSomethingToRender;
  // The tables are built once; a later call fills the interface row again but leaves the current
  // table alone.
  if (LIGHT_gpul_CurrentTable == nullptr) BuildTables();
}

LIGHT_tdst_Light_* LIGHT_pst_Create() {
  auto* l = static_cast<LIGHT_tdst_Light_*>(_MEM_p_Alloc(sizeof(LIGHT_tdst_Light_), "LIGHT_Light"));
  if (l != nullptr) SetDefaults(l);
  return l;
}

// Fields are read strictly in stored order, with the version deciding which ones are present.
// Values that are not wanted are still read, because a skipped read would shift the fields after
// it. Fields missing from older records keep the values LIGHT_pst_Create gave them, unless a line
// below sets another.
void* LIGHT_p_CreateFromBuffer(GRO_tdst_Struct_*, char** cursor, const char* end, WOR_tdst_World_*, uint32_t v) {
  LIGHT_tdst_Light_* l = LIGHT_pst_Create();
  if (l == nullptr) return nullptr;
  uint32_t flags = _LOA_ReadULong(cursor, end);
  // Versions 0 and 1 stored the on state in another bit. It is moved before the version 3 mask
  // below, so that mask acts on the moved bit.
  if (v <= 1 && (flags & LIGHT_Cul_LF_OldOn) != 0) flags = (flags & ~LIGHT_Cul_LF_OldOn) | LIGHT_Cul_LF_On;
  if (v < 3) flags = (flags & LIGHT_Cul_LF_KeptBeforeV3) | LIGHT_Cul_LF_SetBeforeV3;
  l->st_Id.ul_Flags = flags;
  uint32_t colour = _LOA_ReadULong(cursor, end);
  // Colours from before version 4 are blended halfway towards black, which brings them to about
  // half their stored brightness.
  if (v < 4) colour = LIGHT_ul_Interpol2Colors(0, colour, 0.5f);
  l->ul_Color = colour;
  if (v >= 5) _LOA_ReadULong(cursor, end, LOA_eBinFlags_NotInBin);
  if (v >= 10) l->ul_SecondColor = _LOA_ReadULong(cursor, end);
  l->f_Near = _LOA_ReadFloat(cursor, end);
  l->f_Far = _LOA_ReadFloat(cursor, end);
  l->f_Param1 = _LOA_ReadFloat(cursor, end);
  l->f_Cone = _LOA_ReadFloat(cursor, end);
  if (v >= 1) l->f_Param3 = _LOA_ReadFloat(cursor, end);
  // Records older than version 11 get 1, which makes the object's occlusion act on the light's
  // colour in full.
  l->f_OcclusionFactor = v >= 11 ? _LOA_ReadFloat(cursor, end) : 1.0f;
  if (v < 6) _LOA_ReadULong(cursor, end, LOA_eBinFlags_NotInBin);

  const uint32_t kind = flags & LIGHT_Cul_LF_KindMask;
  if (kind == LIGHT_Cul_LF_Fog) {
    // Replaces the value just read; the read itself was still needed to reach the fields after it.
    if (v < 7) l->f_Param1 = 1.0f;
    // Counts beyond the blocks' 8 entries are read and dropped; a count the record cannot hold stops at
    // its end (the read error then refuses the record).
    if (v >= 8) {
      const uint32_t n = _LOA_ReadULong(cursor, end);
      if (n > LIGHT_Cul_MaxBlockEntries && !LOA_ReadError())
        OSReport("LIGHT: a fog light names %u doors; the first %u are kept\n", n, LIGHT_Cul_MaxBlockEntries);
      // A block exists only for a non-zero count, so a null block pointer means that the light has
      // no entries.
      if (n != 0 && !LOA_ReadError()) {
        l->pst_Handles = static_cast<LIGHT_tdst_HandleBlock_*>(Zeroed(sizeof(LIGHT_tdst_HandleBlock_), "LIGHT_H"));
        // The count is set before the entries are read. If a read fails partway, the remaining
        // entries stay null from the zero fill, and releasing the block skips them.
        if (l->pst_Handles != nullptr) l->pst_Handles->ul_Count = n < LIGHT_Cul_MaxBlockEntries ? n : LIGHT_Cul_MaxBlockEntries;
      }
      for (uint32_t i = 0; i < n && !LOA_ReadError(); ++i) {
        const uint32_t key = _LOA_ReadULong(cursor, end);
        MATH_tdst_Vector_ point;
        _LOA_ReadVector(cursor, end, &point);
        const float offset = _LOA_ReadFloat(cursor, end, LOA_eBinFlags_NotInBin);
        // The handle is taken only after the whole entry has been read without an error, so a key
        // from a cut-off record does not acquire one.
        if (i < LIGHT_Cul_MaxBlockEntries && l->pst_Handles != nullptr && !LOA_ReadError()) {
          l->pst_Handles->ah_Objects[i] = LOA_g_HandleManager.GetHandleForKey(key, 0);
          l->pst_Handles->ast_Points[i] = point;
          l->pst_Handles->af_Offsets[i] = offset;
        }
      }
    }
    if (v >= 9 && !LOA_ReadError()) {
      const uint32_t n = _LOA_ReadULong(cursor, end);
      if (n > LIGHT_Cul_MaxBlockEntries && !LOA_ReadError())
        OSReport("LIGHT: a fog light names %u zones; the first %u are kept\n", n, LIGHT_Cul_MaxBlockEntries);
      if (n != 0 && !LOA_ReadError()) {
        l->pst_Matrices = static_cast<LIGHT_tdst_MatrixBlock_*>(Zeroed(sizeof(LIGHT_tdst_MatrixBlock_), "LIGHT_M"));
        if (l->pst_Matrices != nullptr) l->pst_Matrices->ul_Count = n < LIGHT_Cul_MaxBlockEntries ? n : LIGHT_Cul_MaxBlockEntries;
      }
      // Entries past the capacity are still read into the locals to keep the cursor in step, but
      // they are not stored.
      for (uint32_t i = 0; i < n && !LOA_ReadError(); ++i) {
        MATH_tdst_Vector_ lo, hi;
        MATH_tdst_Matrix_ m;
        _LOA_ReadVector(cursor, end, &lo);
        _LOA_ReadVector(cursor, end, &hi);
        _LOA_ReadMatrix(cursor, end, &m);
        if (i < LIGHT_Cul_MaxBlockEntries && l->pst_Matrices != nullptr) {
          l->pst_Matrices->ast_Min[i] = lo;
          l->pst_Matrices->ast_Max[i] = hi;
          l->pst_Matrices->ast_Matrices[i] = m;
        }
      }
    }
  }
  // Widens a narrow fade band by pulling the near distance in to at most three quarters of the far
  // one. With near 4.5 and far 5, the gap of 0.5 is below 1 and near becomes 3.75; with near 1 and
  // far 1.5, near is already below 1.125 and stays.
  if (kind == LIGHT_Cul_LF_Point && l->f_Far - l->f_Near < 1.0f) l->f_Near = std::fmin(l->f_Near, 0.75f * l->f_Far);
  l->st_Id.f_Range = l->f_Far;
  return l;
}

// Gives no copy through the interface row. Lights are copied by LIGHT_Duplicate, which works on
// the owning objects.
void* LIGHT_p_Duplicate(GRO_tdst_Struct_*, char*, uint32_t) { return nullptr; }

void LIGHT_Free(void* light) {
  auto* l = static_cast<LIGHT_tdst_Light_*>(light);
  if (l == nullptr || l->st_Id.i_Type != GRO_Light) return;
  // Drops one reference and goes on only when none is left: a count of 2 becomes 1 and the light
  // stays, while a count of 1 or 0 leads to the release below.
  if (--l->st_Id.l_NbRef > 0) return;
  // The handles have to be given back while the block that stores them still exists.
  ReleaseBlockHandles(l->pst_Handles);
  _MEM_Free(l->pst_Handles);
  _MEM_Free(l->pst_Matrices);
  GRO_Struct_Free(&l->st_Id);
  // Done while the address still belongs to this light, since the allocator may hand the same
  // address to something else after the free.
  GDI_ForgetLoadedAddress(l);
  _MEM_Free(l);
}

// A light has no geometry of its own, so the output is cleared whatever the answer. The answer
// depends only on the device's flag for showing lights.
int32_t LIGHT_l_HasSomethingToRender(GRO_tdst_Visu_*, GEO_tdst_Object_** geometry) {
  if (geometry != nullptr) *geometry = nullptr;
  const GDInterface* d = GDInterface::pst_Instance;
  return d != nullptr && (d->ul_DisplayFlags & GDI_Cul_DF_ShowLights) != 0 ? 1 : 0;
}

// Copies the settings field by field into a fresh light, so the copy keeps the identity data that
// LIGHT_pst_Create set up, including its own reference count. A field added to the light type has
// to be added here too.
LIGHT_tdst_Light_* LIGHT_pst_Copy(const LIGHT_tdst_Light_* s) {
  if (s == nullptr) return nullptr;
  LIGHT_tdst_Light_* l = LIGHT_pst_Create();
  if (l == nullptr) return nullptr;
  l->st_Id.ul_Flags = s->st_Id.ul_Flags;
  l->ul_Color = s->ul_Color;
  l->ul_SecondColor = s->ul_SecondColor;
  l->f_Near = s->f_Near;
  l->f_Far = s->f_Far;
  l->f_Param1 = s->f_Param1;
  l->f_Cone = s->f_Cone;
  l->f_Param3 = s->f_Param3;
  l->f_OcclusionFactor = s->f_OcclusionFactor;
  l->st_Id.f_Range = s->f_Far;
  // The copy takes blocks of its own, so that releasing both lights frees each block once.
  if (s->pst_Handles != nullptr) {
    l->pst_Handles = static_cast<LIGHT_tdst_HandleBlock_*>(Zeroed(sizeof(LIGHT_tdst_HandleBlock_), "LIGHT_H"));
    if (l->pst_Handles != nullptr) {
      *l->pst_Handles = *s->pst_Handles;
      // The block assignment above copied the raw handles, which still belong to the source. Each
      // one is replaced by a handle acquired for the copy. The loop relies on the count staying
      // within the block's capacity, as the loader ensures.
      for (uint32_t i = 0; i < l->pst_Handles->ul_Count; ++i) {
        OBJ_tdst_GameObject_* o = nullptr;
        LOA_g_HandleManager.GetGameObjectPtrFromHandle(s->pst_Handles->ah_Objects[i], &o);
        const uint32_t key = LOA_g_HandleManager.GetKeyFromHandle(s->pst_Handles->ah_Objects[i]);
        // A handle with a key is acquired again by key, which does not need the object's pointer.
        // The value 0xFFFFFFFF means no key, and then the pointer is used. Null entries stay null.
        l->pst_Handles->ah_Objects[i] = s->pst_Handles->ah_Objects[i] == nullptr ? nullptr
                                        : key != 0xFFFFFFFFu ? LOA_g_HandleManager.GetHandleForKey(key, 0)
                                                             : LOA_g_HandleManager.GetHandleForPtr(o, 0);
      }
    }
  }
  if (s->pst_Matrices != nullptr) {
    l->pst_Matrices = static_cast<LIGHT_tdst_MatrixBlock_*>(Zeroed(sizeof(LIGHT_tdst_MatrixBlock_), "LIGHT_M"));
    if (l->pst_Matrices != nullptr) *l->pst_Matrices = *s->pst_Matrices;
  }
  return l;
}

// The destination is left as it is when the source holds no light. If the copy itself fails, the
// destination's light pointer becomes null.
void LIGHT_Duplicate(OBJ_tdst_GameObject_* dst, const OBJ_tdst_GameObject_* src, int32_t) {
  if (dst == nullptr || dst->pst_Extended == nullptr) return;
  const LIGHT_tdst_Light_* s = LIGHT_pst_GetLight(src);
  if (s == nullptr) return;
  dst->pst_Extended->pst_Light = reinterpret_cast<GRO_tdst_Struct_*>(LIGHT_pst_Copy(s));
}

OBJ_tdst_GameObject_* LIGHT_ValidateIsLightType(OBJ_tdst_GameObject_*, OBJ_tdst_GameObject_* light, uint32_t kind) {
  const LIGHT_tdst_Light_* l = LIGHT_pst_GetLight(light);
  return l != nullptr && LIGHT_ul_Kind(l) == kind ? light : nullptr;
}

// Writes its outputs only when it returns 1. On 0 they keep what the caller put there.
int32_t LIGHT_GetInfoFromAmbientGAO(OBJ_tdst_GameObject_* object, uint32_t& colour, float& factor,
                                    bool& noDirectionals, uint32_t) {
  const LIGHT_tdst_Light_* l = LIGHT_pst_GetLight(object);
  if (l == nullptr) return 0;
  colour = l->ul_Color;
  factor = l->f_OcclusionFactor;
  noDirectionals = (LIGHT_ul_Flags(l) & LIGHT_Cul_LF_NoDirectionals) != 0;
  return 1;
}

// ---- Lists -----------------------------------------------------------------------------------------

int32_t LIGHT_List_Init(LIGHT_tdst_List_* list, uint32_t n) {
  if (list == nullptr) return 0;
  list->ul_Current = 0;
  // The old array pointer is overwritten, so a list that is already open has to be closed first. A
  // count of 0 gives an empty list and a return value of 0, the same as a failed allocation.
  list->dpst_Light = n != 0 ? static_cast<OBJ_tdst_GameObject_**>(Zeroed(n * sizeof(void*), "LIGHT_List")) : nullptr;
  list->ul_Max = list->dpst_Light != nullptr ? n : 0;
  return list->dpst_Light != nullptr ? 1 : 0;
}

void LIGHT_List_Close(LIGHT_tdst_List_* list) {
  if (list == nullptr) return;
  _MEM_Free(list->dpst_Light);
  list->dpst_Light = nullptr;
  list->ul_Max = list->ul_Current = 0;
}

void LIGHT_List_Reset(LIGHT_tdst_List_* list) {
  // Keeps the array for reuse. Old pointers stay in it, but readers stop at ul_Current.
  if (list != nullptr) list->ul_Current = 0;
}

void LIGHT_List_AddLight(LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object) {
  // A full or closed list drops the light without a report, so ul_Max has to be large enough for
  // all the lights expected.
  if (list == nullptr || list->dpst_Light == nullptr || list->ul_Current >= list->ul_Max) return;
  list->dpst_Light[list->ul_Current++] = object;
}

// ---- Colour helpers --------------------------------------------------------------------------------

uint32_t LIGHT_ul_Interpol2Colors(uint32_t a, uint32_t b, float t) {
  // Near either end the input colour is returned exactly, because the bitwise blend below loses a
  // little even when both colours are equal.
  if (t >= 0.98f) return b;
  if (t <= 0.02f) return a;
  const uint32_t bits = COLOR_ul_QuantiseFactor(t);
  uint32_t out = 0;
  // Treats the factor as a binary fraction: bit 0x80 is worth a half, 0x40 a quarter, and so on.
  // Each step adds that share from b if the bit is set and from a if not. The seven shares add up
  // to slightly less than one: a channel of 200 in both colours gives 100+50+25+12+6+3+1, which is
  // 197.
  for (uint32_t k = 1, bit = 0x80; k <= 7; ++k, bit >>= 1) {
    // Clears the k low bits of each byte before the shift, so that bits of one channel do not
    // slide into the channel below it.
    const uint32_t mask = 0x01010101u * ((0xFFu << k) & 0xFFu);
    out += (((bits & bit) != 0 ? b : a) & mask) >> k;
  }
  return out;
}

uint32_t LIGHT_ul_MulColor(uint32_t c, float t) {
  if (t >= 0.98f) return c;
  if (t <= 0.02f) return 0;
  const uint32_t* table = LIGHT_gpul_CurrentTable != nullptr ? LIGHT_gpul_CurrentTable : LIGHT_gaul_LinearTable;
  // Covers a call made before LIGHT_Init. Entry 255 is 255 once the table is built, so 0 there
  // means it is not. The pointer taken above already refers to the linear table and sees the
  // values filled in here.
  if (LIGHT_gpul_CurrentTable == nullptr && LIGHT_gaul_LinearTable[255] == 0) BuildTables();
  return COLOR_ul_WeightedShift(c, table[COLOR_ul_QuantiseFactor(t) & 0xFF]);
}

void LIGHT_AddColor(uint32_t* c, uint32_t d) {
  // Adds the halves of the two colours, so all four bytes can be summed in one word: a byte
  // reaches at most 254 and cannot carry into the next. The lowest bit of each input is lost.
  const uint32_t h = ((*c >> 1) & 0x7F7F7F7Fu) + ((d >> 1) & 0x7F7F7F7Fu);
  uint32_t saturated = 0;
  // A half-sum of 0x80 or more means that the full sum passes 255, so the byte is forced to 255.
  // For 200 and 100 the halves give 150, and the channel saturates.
  for (uint32_t shift = 0; shift < 32; shift += 8)
    if (((h >> shift) & 0xFF) >= 0x80) saturated |= 0xFFu << shift;
  *c = saturated | (h << 1);
}

void LIGHT_MulColorByColor(const uint32_t* colours, const uint8_t* sources, uint32_t stride, uint32_t n,
                           uint32_t* out) {
  // Multiplies byte by byte and drops 8 bits, so 255 does not act as exactly one: 255 times 255
  // gives 254.
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t s;
    // The stride is in bytes and the source may lie inside larger records, so the word is copied
    // out rather than read through a cast pointer that might be misaligned.
    std::memcpy(&s, sources + static_cast<size_t>(i) * stride, 4);
    uint32_t r = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8)
      r |= ((((colours[i] >> shift) & 0xFF) * ((s >> shift) & 0xFF)) >> 8) << shift;
    out[i] = r;
  }
}

// ---- Selection -------------------------------------------------------------------------------------

uint32_t LIGHT_SelectPotentialLights(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                                     OBJ_tdst_GameObject_** lights, float* influences, uint8_t channelMask,
                                     const MATH_tdst_Vector_* position, float radius) {
  // The output arrays need room for LIGHT_Cul_MaxPotential entries. The optional position affects
  // only the distance fade; the volume tests use the object's own position and bounds. An object
  // without a bounding volume skips those tests.
  if (list == nullptr || list->dpst_Light == nullptr || object == nullptr) return 0;
  const MATH_tdst_Vector_ where = position != nullptr ? *position : GDI_st_Position(object);
  const bool hasBV = GDI_b_HasBV(object);
  // The object's volume, read once for every light.
  const bool sphere = hasBV && GDI_l_BVKind(object) == 1;
  const MATH_tdst_Vector_ bvCentre = GDI_st_BVCenter(object);
  const float bvRadius = GDI_f_BVRadius(object);
  MATH_tdst_Vector_ boxMin{}, boxMax{};
  if (hasBV && !sphere) GDI_b_BVBox(object, &boxMin, &boxMax);
  const MATH_tdst_Vector_ objectPosition = GDI_st_Position(object);
  uint32_t n = 0;
  for (uint32_t i = 0; i < list->ul_Current && n < LIGHT_Cul_MaxPotential; ++i) {
    OBJ_tdst_GameObject_* lo = list->dpst_Light[i];
    const LIGHT_tdst_Light_* l = LIGHT_pst_GetLight(lo);
    // A set bit in the mask shuts that channel out, so a mask of 0 lets all lights through.
    if (l == nullptr || (channelMask & ChannelBit(l)) != 0) continue;
    const MATH_tdst_Vector_ lp = GDI_st_Position(lo);
    const uint32_t kind = LIGHT_ul_Kind(l);
    if (hasBV) {
      if (kind == LIGHT_Cul_LF_Point) {
        // The cull reaches twice as far as the light does, so a light beyond its far distance can
        // still be listed, with an influence of 0.
        const float reach = 2.0f * l->f_Far;
        if (sphere) {
          if (INT_SphereSphere(&lp, reach, &bvCentre, bvRadius) == 0) continue;
        } else {
          const MATH_tdst_Vector_& lo3 = boxMin;
          const MATH_tdst_Vector_& hi3 = boxMax;
          // For each axis, how far the light lies outside the box, or 0 when it is within. The
          // largest of the three is compared with the reach, which is looser than the straight
          // distance: offsets of 4, 0 and 3 count as 4, not 5.
          const float out[3] = {std::fmax(std::fmax(lo3.x - lp.x, lp.x - hi3.x), 0.0f),
                                std::fmax(std::fmax(lo3.y - lp.y, lp.y - hi3.y), 0.0f),
                                std::fmax(std::fmax(lo3.z - lp.z, lp.z - hi3.z), 0.0f)};
          if (std::fmax(out[0], std::fmax(out[1], out[2])) > reach) continue;
        }
      } else if (kind == LIGHT_Cul_LF_Spot) {
        MATH_tdst_Vector_ axis = {0.0f, 0.0f, -1.0f};
        // A spot shines against its matrix's J axis. Without a matrix it points straight down.
        if (const MATH_tdst_Matrix_* m = MatrixOf(lo)) MATH_NegVector(&axis, &m->J);
        MATH_NormalizeEqualAnyVector(&axis);
        if (INT_SphereCone(&objectPosition, bvRadius, &lp, &axis, l->f_Far, l->f_Cone) == 0) continue;
      }
    }
    // Depends on the switch left by the last ambient lookup, so the same list can give other
    // candidates after another object has been handled.
    if (DirectionalSkipped(l)) continue;
    // Kinds without a distance fade keep 1 and are ranked by colour alone.
    float a = 1.0f;
    if (kind == LIGHT_Cul_LF_Point || kind == LIGHT_Cul_LF_Spot) {
      MATH_tdst_Vector_ d3;
      MATH_SubVector(&d3, &lp, &where);
      // The distance is taken from the surface of the object's sphere, not its centre. With near
      // 2, far 5, a centre distance of 4.5 and a radius of 1, d is 3.5 and the fade is 1.5 / 3, or
      // 0.5.
      const float d = std::fmax(MATH_f_NormVector(&d3) - radius, 0.0f);
      // Testing far first protects the division below: it is reached only when d lies above near
      // and not above far, so far minus near is positive.
      if (d > l->f_Far) a = 0.0f;
      else if (d > l->f_Near) a = (l->f_Far - d) / (l->f_Far - l->f_Near);
    }
    lights[n] = lo;
    influences[n] = a * ColourWeight(l->ul_Color);
    ++n;
  }
  return n;
}

// Uses up its input: the entries picked are set to null in the caller's array, so anything that
// needs the full list has to read it first. The output arrays need LIGHT_Cul_MixSlots places.
uint32_t LIGHT_SelectMostInfluencialLights(OBJ_tdst_GameObject_** lights, float* influences, uint32_t n,
                                           OBJ_tdst_GameObject_** outLights, float* outInfluences) {
  // Whether each entry may be chosen at all (a light, not an ambient one), decided once.
  bool eligible[LIGHT_Cul_MaxPotential];
  if (n > LIGHT_Cul_MaxPotential) n = LIGHT_Cul_MaxPotential;
  for (uint32_t i = 0; i < n; ++i) {
    const LIGHT_tdst_Light_* l = LIGHT_pst_GetLight(lights[i]);
    eligible[i] = l != nullptr && LIGHT_ul_Kind(l) != LIGHT_Cul_LF_Ambient;
  }
  uint32_t count = 0;
  for (uint32_t round = 0; round < LIGHT_Cul_MixSlots; ++round) {
    int32_t best = -1;
    // Starts below 0 so that lights with no influence can still fill a place when nothing stronger
    // is left. Equal influences go to the earlier entry.
    float bestInfluence = -1.0f;
    for (uint32_t i = 0; i < n; ++i) {
      if (!eligible[i]) continue;
      if (influences[i] > bestInfluence) {
        bestInfluence = influences[i];
        best = static_cast<int32_t>(i);
      }
    }
    if (best < 0) break;
    outLights[count] = lights[best];
    if (outInfluences != nullptr) outInfluences[count] = influences[best];
    ++count;
    lights[best] = nullptr;
    eligible[best] = false;
  }
  return count;
}

void LIGHT_GetLightListForGameObject(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                                     LIGHT_tdst_List_* out, const MATH_tdst_Vector_* position, bool) {
  // The result points into this shared array. It is valid until the next call and must not be
  // passed to LIGHT_List_Close. The array has to hold at least LIGHT_Cul_MixSlots entries, since
  // that many may be written.
  static OBJ_tdst_GameObject_* s_apst_Chosen[4];
  if (out == nullptr) return;
  out->dpst_Light = s_apst_Chosen;
  out->ul_Max = out->ul_Current = 0;
  const GRO_tdst_Visu_* v = GDI_pst_GetVisu(object);
  OBJ_tdst_GameObject_* lights[LIGHT_Cul_MaxPotential];
  float influences[LIGHT_Cul_MaxPotential];
  const uint32_t n = LIGHT_SelectPotentialLights(list, object, lights, influences,
                                                 v != nullptr ? v->uc_LightChannelMask : 0, position,
                                                 GDI_f_BVRadius(object));
  const uint32_t c = LIGHT_SelectMostInfluencialLights(lights, influences, n, s_apst_Chosen, nullptr);
  out->ul_Max = out->ul_Current = c;
}

// Returns a set that owns its handles, to be freed with LIGHT_FreeLightSet. The fade is measured
// from the centre of the bounding volume, whereas the moving mix measures from the object's
// position.
LIGHT_tdst_LightSet_* LIGHT_ComputeLightSetForObject(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object) {
  auto* set = static_cast<LIGHT_tdst_LightSet_*>(Zeroed(sizeof(LIGHT_tdst_LightSet_), "LIGHT_Set"));
  if (set == nullptr) return nullptr;
  const GRO_tdst_Visu_* v = GDI_pst_GetVisu(object);
  const MATH_tdst_Vector_ centre = GDI_st_BVCenter(object);
  OBJ_tdst_GameObject_* lights[LIGHT_Cul_MaxPotential];
  float influences[LIGHT_Cul_MaxPotential];
  const uint32_t n = LIGHT_SelectPotentialLights(list, object, lights, influences,
                                                 v != nullptr ? v->uc_LightChannelMask : 0, &centre,
                                                 GDI_f_BVRadius(object));
  OBJ_tdst_GameObject_* chosen[LIGHT_Cul_MixSlots];
  set->ul_Count = LIGHT_SelectMostInfluencialLights(lights, influences, n, chosen, nullptr);
  for (uint32_t i = 0; i < set->ul_Count; ++i) set->ah_Lights[i] = LOA_g_HandleManager.GetHandleForPtr(chosen[i], 0);
  set->st_Position = GDI_st_Position(object);
  return set;
}

void LIGHT_FreeLightSet(LIGHT_tdst_LightSet_* set) {
  if (set == nullptr) return;
  for (uint32_t i = 0; i < set->ul_Count && i < LIGHT_Cul_MixSlots; ++i)
    if (set->ah_Lights[i] != nullptr) LOA_g_HandleManager.ReleaseHandle(set->ah_Lights[i]);
  _MEM_Free(set);
}

namespace {

// Leaves the count, state and multiplier as they are, so it can also clear slots beyond the count.
void ReleaseSlot(LIGHT_tdst_LightMixInfo_* mix, uint32_t i) {
  if (mix->ah_Lights[i] != nullptr) LOA_g_HandleManager.ReleaseHandle(mix->ah_Lights[i]);
  mix->ah_Lights[i] = nullptr;
  mix->apst_Lights[i] = nullptr;
}

// Fills the gap with the last slot, which changes the order. The count must be at least 1 on
// entry.
void RemoveSlot(LIGHT_tdst_LightMixInfo_* mix, uint32_t i) {
  ReleaseSlot(mix, i);
  const uint32_t last = mix->uw_Count - 1u;
  if (i != last) {
    mix->apst_Lights[i] = mix->apst_Lights[last];
    mix->ah_Lights[i] = mix->ah_Lights[last];
    mix->auc_States[i] = mix->auc_States[last];
    mix->af_Multipliers[i] = mix->af_Multipliers[last];
    // The last slot's handle now belongs to slot i. Without clearing it here, a later cleanup
    // would release the same handle twice.
    mix->apst_Lights[last] = nullptr;
    mix->ah_Lights[last] = nullptr;
  }
  --mix->uw_Count;
}

}  // namespace

// Advances the mix by one step. The fades move by a fixed amount per call rather than by elapsed
// time, so their speed follows how often this is called.
void LIGHT_ComputeLightMix(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                           LIGHT_tdst_LightMixInfo_* mix, uint8_t channelMask) {
  if (mix == nullptr) return;
  // 1. Unused slots hold nothing; used ones follow their handles.
  for (uint32_t i = mix->uw_Count; i < LIGHT_Cul_MixSlots; ++i) ReleaseSlot(mix, i);
  for (uint32_t i = 0; i < mix->uw_Count; ++i) {
    OBJ_tdst_GameObject_* o = nullptr;
    // The pointer is looked up again on each call, because the object behind a handle may have
    // gone since the last one. A null result makes step 4 drop the slot.
    if (mix->ah_Lights[i] != nullptr) LOA_g_HandleManager.GetGameObjectPtrFromHandle(mix->ah_Lights[i], &o);
    mix->apst_Lights[i] = o;
  }
  // 2. Candidates, and each slot's influence.
  OBJ_tdst_GameObject_* lights[LIGHT_Cul_MaxPotential];
  float influences[LIGHT_Cul_MaxPotential];
  const uint32_t n = LIGHT_SelectPotentialLights(list, object, lights, influences, channelMask, nullptr,
                                                 GDI_f_BVRadius(object));
  float slotInfluence[LIGHT_Cul_MixSlots];
  for (uint32_t i = 0; i < mix->uw_Count; ++i) {
    // A light that is no longer a candidate gets this large value rather than 0, so it passes the
    // influence test in step 4 and can fade out instead of vanishing. This loop has to run before
    // step 3, which sets the chosen candidates to null.
    slotInfluence[i] = 1000000.0f;
    for (uint32_t k = 0; k < n; ++k)
      if (lights[k] == mix->apst_Lights[i] && lights[k] != nullptr) slotInfluence[i] = influences[k];
  }
  // 3. The most influential.
  OBJ_tdst_GameObject_* chosen[LIGHT_Cul_MixSlots] = {};
  float chosenInfluence[LIGHT_Cul_MixSlots] = {};
  const uint32_t nc = LIGHT_SelectMostInfluencialLights(lights, influences, n, chosen, chosenInfluence);
  // 4. Fades; slots that are gone are replaced by the last one.
  for (uint32_t i = 0; i < mix->uw_Count;) {
    float& m = mix->af_Multipliers[i];
    if (mix->auc_States[i] == LIGHT_Cuc_FadeOut) {
      // A light at full strength takes about 20 calls to fade away, and a new one about as many to
      // reach full.
      m -= 0.05f;
    } else if (mix->auc_States[i] == LIGHT_Cuc_FadeIn) {
      m += 0.05f;
      if (m >= 1.0f) {
        mix->auc_States[i] = LIGHT_Cuc_Full;
        m = 1.0f;
      }
    } else {
      m = 1.0f;
    }
    // A lost object or a light whose influence has reached 0 is removed at once, since nothing
    // would be seen of its fade.
    if (m <= 0.0f || mix->apst_Lights[i] == nullptr || slotInfluence[i] <= 0.0f) {
      const uint32_t last = mix->uw_Count - 1u;
      RemoveSlot(mix, i);
      // The influences are kept in step with the slots that RemoveSlot moves. The index does not
      // advance afterwards, because the slot moved in has yet to be handled.
      if (i != last) slotInfluence[i] = slotInfluence[last];
      continue;
    }
    ++i;
  }
  // 5. Kept slots leave the chosen list; the others fade out.
  for (uint32_t i = 0; i < mix->uw_Count; ++i) {
    bool kept = false;
    for (uint32_t k = 0; k < nc; ++k) {
      if (chosen[k] != nullptr && chosen[k] == mix->apst_Lights[i]) {
        kept = true;
        // Taking the light off the chosen list keeps step 6 from adding it a second time.
        chosen[k] = nullptr;
      }
    }
    if (kept) {
      // A light that becomes important again rises from its present multiplier, so there is no
      // jump.
      if (mix->auc_States[i] == LIGHT_Cuc_FadeOut) mix->auc_States[i] = LIGHT_Cuc_FadeIn;
    } else {
      mix->auc_States[i] = LIGHT_Cuc_FadeOut;
    }
  }
  // 6. New lights take the free slots.
  for (uint32_t k = 0; k < nc && mix->uw_Count < LIGHT_Cul_MixSlots; ++k) {
    if (chosen[k] == nullptr || chosenInfluence[k] <= 0.0f) continue;
    const uint32_t i = mix->uw_Count++;
    // In the first pass nothing has been shown yet, so new lights start at full strength. In later
    // passes they start at 0 and gain their first 0.05 in step 4 of the next call, before the test
    // that would remove them.
    const bool mixedBefore = (mix->uw_Flags & LIGHT_Cuw_MixDone) != 0;
    mix->auc_States[i] = mixedBefore ? LIGHT_Cuc_FadeIn : LIGHT_Cuc_Full;
    mix->af_Multipliers[i] = mixedBefore ? 0.0f : 1.0f;
    mix->apst_Lights[i] = chosen[k];
    mix->ah_Lights[i] = LOA_g_HandleManager.GetHandleForPtr(chosen[k], 0);
  }
  mix->uw_Flags |= LIGHT_Cuw_MixDone;
}

void LIGHT_SelectLightsForAnimObject(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                                     GRO_tdst_Visu_* visual) {
  if (visual == nullptr || object == nullptr) return;
  LIGHT_SelectLightsForMix(list, object, &visual->pst_LightMix, &visual->uc_LightMixFlags,
                           visual->uc_LightChannelMask);
}

// A mix starts static, with its lights chosen once, and turns dynamic when its object moves away.
// Nothing here turns it back. The flags and the mix belong to the caller, who frees the mix with
// LIGHT_FreeMix.
void LIGHT_SelectLightsForMix(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                              LIGHT_tdst_LightMixInfo_** mixSlot, uint8_t* mixFlags, uint8_t channelMask) {
  if (mixSlot == nullptr || mixFlags == nullptr || object == nullptr) return;
  LIGHT_tdst_LightMixInfo_*& mix = *mixSlot;
  if (mix == nullptr) mix = static_cast<LIGHT_tdst_LightMixInfo_*>(Zeroed(sizeof(LIGHT_tdst_LightMixInfo_), "LIGHT_Mix"));
  if (mix == nullptr) return;
  const MATH_tdst_Vector_ here = GDI_st_Position(object);
  // Applies to a new mix whose object has not been seen to move. The moved flag is kept outside
  // the mix, so if the mix is freed and made again it goes straight to dynamic.
  if ((mix->uw_Flags & (LIGHT_Cuw_MixStatic | LIGHT_Cuw_MixDynamic)) == 0 &&
      (*mixFlags & GRO_Cuc_LightMix_Moved) == 0) {
    LIGHT_tdst_LightSet_* set = LIGHT_ComputeLightSetForObject(list, object);
    if (set != nullptr) {
      // The set's handles pass to the mix.
      mix->uw_Count = static_cast<uint16_t>(set->ul_Count);
      for (uint32_t i = 0; i < set->ul_Count; ++i) {
        mix->ah_Lights[i] = set->ah_Lights[i];
        // Emptying the set, entry and count, keeps LIGHT_FreeLightSet from releasing handles that
        // the mix now owns.
        set->ah_Lights[i] = nullptr;
        LOA_g_HandleManager.GetGameObjectPtrFromHandle(mix->ah_Lights[i], &mix->apst_Lights[i]);
        mix->auc_States[i] = LIGHT_Cuc_Full;
        mix->af_Multipliers[i] = 1.0f;
      }
      set->ul_Count = 0;
      LIGHT_FreeLightSet(set);
    }
    mix->uw_Flags |= LIGHT_Cuw_MixStatic;
    mix->st_Reference = here;
  } else if ((mix->uw_Flags & LIGHT_Cuw_MixStatic) == 0) {
    mix->uw_Flags |= LIGHT_Cuw_MixDynamic;
  }
  if ((mix->uw_Flags & LIGHT_Cuw_MixStatic) != 0) {
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &here, &mix->st_Reference);
    // Compares squares to avoid a root: the object has to be more than 10 units from where the
    // static mix was made.
    if (MATH_f_SqrNormVector(&d) > 100.0f) {
      *mixFlags |= GRO_Cuc_LightMix_Moved;
      mix->uw_Flags = static_cast<uint16_t>((mix->uw_Flags & ~LIGHT_Cuw_MixStatic) | LIGHT_Cuw_MixDynamic);
      for (uint32_t i = 0; i < mix->uw_Count; ++i) {
        mix->auc_States[i] = LIGHT_Cuc_Full;
        mix->af_Multipliers[i] = 1.0f;
      }
    }
  }
  // Also runs in the call that has just left the static state, so the lights are chosen again at
  // once.
  if ((mix->uw_Flags & LIGHT_Cuw_MixDynamic) != 0) LIGHT_ComputeLightMix(list, object, mix, channelMask);
}

void LIGHT_FreeLightMix(GRO_tdst_Visu_* visual) {
  if (visual != nullptr) LIGHT_FreeMix(&visual->pst_LightMix);
}

void LIGHT_FreeMix(LIGHT_tdst_LightMixInfo_** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  LIGHT_tdst_LightMixInfo_* mix = *slot;
  // Goes through all the slots, not just those in use, so no handle is left behind.
  for (uint32_t i = 0; i < LIGHT_Cul_MixSlots; ++i) ReleaseSlot(mix, i);
  _MEM_Free(mix);
  *slot = nullptr;
}

// ---- Lighting ----------------------------------------------------------------------------------------

void LIGHT_SetAmbientHooks(const LIGHT_tdst_AmbientHooks_* hooks) { s_AmbientHooks.Install(hooks); }
const LIGHT_tdst_AmbientHooks_* LIGHT_pst_GetAmbientHooks() { return s_AmbientHooks.Get(); }

// Looks for an ambient light in order: the sector's, the world's, then the reference object. If
// none of them is a light, the colour kept in the info serves. The result is that colour plus the
// object's occlusion scaled by the ambient light's factor.
uint32_t LIGHT_GetAmbientForGAO(OBJ_tdst_GameObject_* object, LIGHT_tdst_LightingInfo_* info,
                                OBJ_tdst_GameObject_* reference, uint32_t, OBJ_tdst_GameObject_** ambientOwner,
                                OBJ_tdst_GameObject_** lightOwner) {
  // Callers that pass no info share one record, and with it one current colour and one switch
  // state.
  if (info == nullptr) info = &LIGHT_gst_DefaultLightingInfo;
  if (reference != nullptr && reference != object && LIGHT_pst_GetLight(reference) == nullptr) {
    if (ambientOwner != nullptr) *ambientOwner = reference;
    if (lightOwner != nullptr && (reference->ul_IdentityFlags & OBJ_IdFlag_Anim) != 0) *lightOwner = reference;
  }
  LIGHT_gf_AmbientSwitchBlendFactor = 1.0f;
  OBJ_tdst_GameObject_* ambient = nullptr;
  if (s_AmbientHooks.Get() != nullptr && s_AmbientHooks.Get()->pfnp_SectorAmbient != nullptr)
    ambient = s_AmbientHooks.Get()->pfnp_SectorAmbient(object);
  if (LIGHT_pst_GetLight(ambient) == nullptr) ambient = nullptr;
  if (ambient == nullptr && object != nullptr && s_AmbientHooks.Get() != nullptr &&
      s_AmbientHooks.Get()->pfnp_WorldAmbient != nullptr) {
    ambient = s_AmbientHooks.Get()->pfnp_WorldAmbient(object->pst_World);
    if (LIGHT_pst_GetLight(ambient) == nullptr) ambient = nullptr;
  }
  if (ambient == nullptr) ambient = reference;
  uint32_t colour = info->ul_CurrentAmbient;
  float factor = 1.0f;
  bool noDirectionals = (info->uc_Flags & LIGHT_Cuc_Info_DefaultNoDirectionals) != 0;
  if (LIGHT_GetInfoFromAmbientGAO(ambient, colour, factor, noDirectionals, 0) == 0) {
    // Brings colour and flag back to the info's own values when no light supplied them.
    colour = info->ul_CurrentAmbient;
    noDirectionals = (info->uc_Flags & LIGHT_Cuc_Info_DefaultNoDirectionals) != 0;
  }
  const MATH_tdst_Vector_ p = GDI_st_Position(object);
  if ((info->uc_Flags & LIGHT_Cuc_Info_Switch) != 0) {
    MATH_tdst_Vector_ d;
    MATH_SubVector(&d, &p, &info->st_Position);
    // Turns the distance from the switch point into 0 to 1 over 2 units: 0.5 units gives 0.25, and
    // from 2 units on the switch is complete.
    const float t = std::fmin(MATH_f_NormVector(&d), 2.0f) * 0.5f;
    LIGHT_gf_AmbientSwitchBlendFactor = t;
    // The blend follows the distance covered, not time, so an object that stops partway keeps its
    // mixed colour.
    if (t < 1.0f) {
      LIGHT_gb_UseAmbientSwitchBlend = 1;
      colour = LIGHT_ul_Interpol2Colors(info->ul_PreviousAmbient, colour, t);
    } else {
      info->uc_Flags &= static_cast<uint8_t>(~LIGHT_Cuc_Info_Switch);
      LIGHT_gb_UseAmbientSwitchBlend = 0;
      // The switch is finished, so the new colour and directional state become the starting point
      // for the next one.
      info->ul_PreviousAmbient = colour;
      info->uc_Flags = static_cast<uint8_t>(noDirectionals ? info->uc_Flags | LIGHT_Cuc_Info_NoDirectionals
                                                           : info->uc_Flags & ~LIGHT_Cuc_Info_NoDirectionals);
      info->st_Position.z = p.z;
    }
  } else {
    LIGHT_gb_UseAmbientSwitchBlend = 0;
    // Outside a switch only the height follows the object; x and y keep their stored values.
    info->st_Position.z = p.z;
  }
  info->ul_CurrentAmbient = colour;
  // Saves the old value of the global, so it has to come before the next assignment overwrites it.
  info->uc_Flags = static_cast<uint8_t>(LIGHT_gb_DontUseDirectionals
                                            ? info->uc_Flags | LIGHT_Cuc_Info_SavedDontUseDirectionals
                                            : info->uc_Flags & ~LIGHT_Cuc_Info_SavedDontUseDirectionals);
  LIGHT_gb_DontUseDirectionals = noDirectionals ? 1 : 0;
  // Refreshes the occlusion first, so that the colour read on the next line already includes this
  // call's sample.
  LIGHT_UpdateOcclusion(object);
  uint32_t occlusion = LIGHT_ul_MulColor(LIGHT_GetOcclusion(object), factor);
  LIGHT_AddColor(&occlusion, colour);
  return occlusion | 0xFF000000u;
}

// Takes its lights from the mix passed in, else from the skeleton mix of the device's current
// animated object, else from the plain list. Needs a global matrix on the object; without one
// nothing is sent.
void LIGHT_SendObjectToLight(const LIGHT_tdst_List_* list, OBJ_tdst_GameObject_* object,
                             const LIGHT_tdst_LightMixInfo_* shared) {
  GDInterface* d = GDInterface::pst_Instance;
  if (d == nullptr || object == nullptr || object->pst_GlobalMatrix == nullptr) return;
  const LIGHT_tdst_LightMixInfo_* mix = shared;
  if (OBJ_tdst_GameObject_* anim = d->pst_CurrentAnimObject; mix == nullptr && anim != nullptr) {
    const GRO_tdst_Visu_* av = GDI_pst_GetVisu(anim);
    if (av != nullptr && (av->uc_LightMixFlags & GRO_Cuc_LightMix_Skeleton) != 0) mix = av->pst_LightMix;
  }
  OBJ_tdst_GameObject_* const* lights = nullptr;
  uint32_t n = 0;
  if (mix != nullptr && mix->uw_Count != 0) {
    lights = mix->apst_Lights;
    n = mix->uw_Count;
  } else if (list != nullptr && list->dpst_Light != nullptr) {
    // An empty mix gives way to the list. It has to be forgotten here, because the multipliers
    // used below belong to mix slots and not to list entries.
    mix = nullptr;
    lights = list->dpst_Light;
    n = list->ul_Current;
  }
  if (n == 0) return;
  const bool lighting = d->IsLightingEnable() != 0;
  MATH_InvertMatrix(&LIGHT_gst_NIM, object->pst_GlobalMatrix);
  const bool dynamicMix = mix != nullptr && (mix->uw_Flags & LIGHT_Cuw_MixDynamic) != 0;
  const MATH_tdst_Vector_ op = GDI_st_Position(object);
  const GRO_tdst_Visu_* v = GDI_pst_GetVisu(object);
  LIGHT_gpul_CurrentTable = LIGHT_gaul_LinearTable;
  for (uint32_t i = 0; i < n; ++i) {
    OBJ_tdst_GameObject_* lo = lights[i];
    LIGHT_tdst_Light_* l = LIGHT_pst_GetLight(lo);
    if (l == nullptr || lo->pst_GlobalMatrix == nullptr || LIGHT_ul_Kind(l) == LIGHT_Cul_LF_AddMaterial) continue;
    MATH_tdst_Matrix_ lm = *lo->pst_GlobalMatrix;
    // Combines the light's matrix with the object's inverse, which expresses the light in the
    // object's own space.
    MATH_MulMatrixMatrix(&LIGHT_gst_LP, &lm, &LIGHT_gst_NIM);
    uint32_t colour = l->ul_Color;
    if (lighting) {
      uint32_t o = 0;
      const uint32_t occ = LIGHT_GetOcclusion(object);
      LIGHT_MulColorByColor(&occ, reinterpret_cast<const uint8_t*>(&colour), 4, 1, &o);
      // Doubling after the product makes an occlusion byte of 128 neutral: a channel of 200
      // becomes 100 and then 200 again, while an occlusion of 64 gives 100. The light's occlusion
      // factor then decides how much of this result replaces the plain colour.
      LIGHT_AddColor(&o, o);
      colour = LIGHT_ul_Interpol2Colors(colour, o, l->f_OcclusionFactor);
    }
    if (dynamicMix) colour = COLOR_ul_Mul(colour, mix->af_Multipliers[i]);
    GDI_LightType type;
    switch (LIGHT_ul_Kind(l)) {
      case LIGHT_Cul_LF_Point:
        if ((LIGHT_ul_Flags(l) & LIGHT_Cul_LF_PaintedPoint) != 0) {
          // A continue inside this switch goes on to the next light, so a skipped light is not
          // sent.
          if (DirectionalSkipped(l)) continue;
          MATH_tdst_Vector_ dv;
          MATH_SubVector(&dv, &lo->pst_GlobalMatrix->T, &op);
          const float dist = MATH_f_NormVector(&dv);
          if (dist > l->f_Far) continue;
          // The fade with distance is worked into the colour here, before the light is sent as a
          // software point light.
          if (dist > l->f_Near) colour = LIGHT_ul_MulColor(colour, (l->f_Far - dist) / (l->f_Far - l->f_Near));
          type = GDI_LightType_PointSoftware;
        } else {
          type = GDI_LightType_Point;
        }
        break;
      case LIGHT_Cul_LF_Direct:
        // During an ambient switch directionals are let through even when turned off, so that the
        // code below can fade them instead of cutting them.
        if (LIGHT_gb_DontUseDirectionals != 0 && LIGHT_gb_UseAmbientSwitchBlend == 0 &&
            (LIGHT_ul_Flags(l) & LIGHT_Cul_LF_KeepWithoutDirect) == 0)
          continue;
        if (LIGHT_gb_UseAmbientSwitchBlend != 0) {
          const bool in = v != nullptr && (v->uc_AmbientFlags & GRO_Cuc_Ambient_SwitchFromBlack) != 0;
          // At a blend factor of 0.25 the first case gives about a quarter of the colour, rising
          // from black, and the second about three quarters, falling to black.
          colour = in ? LIGHT_ul_Interpol2Colors(0, colour, LIGHT_gf_AmbientSwitchBlendFactor)
                      : LIGHT_ul_Interpol2Colors(colour, 0, LIGHT_gf_AmbientSwitchBlendFactor);
        }
        type = GDI_LightType_Directional;
        break;
      case LIGHT_Cul_LF_Spot:
        type = GDI_LightType_Spot;
        break;
      default:
        continue;
    }
    if (!lighting) continue;
    LIGHT_gpst_Cur = l;
    LIGHT_gul_Color = colour;
    d->SetLight(l, type);
  }
  // Adds a directional light placed relative to the line of sight. It is sent for an animated
  // object with a dynamic mix, and only if that mix had lights, since an empty one does not get
  // this far.
  if (dynamicMix && lighting && d->pst_CurrentAnimObject != nullptr) {
    MATH_tdst_Vector_ sight;
    const MATH_tdst_Vector_ ap = GDI_st_Position(d->pst_CurrentAnimObject);
    MATH_SubVector(&sight, &ap, &d->st_Camera.st_Matrix.T);
    MATH_NormalizeEqualAnyVector(&sight);
    MATH_tdst_Vector_ dir;
    uint32_t colour = 0;
    LIGHT_GetDefaultLightVector(0, &sight, &dir, colour);
    LIGHT_tdst_Light_ def;
    SetDefaults(&def);
    def.st_Id.ul_Flags = LIGHT_Cul_LF_On | LIGHT_Cul_LF_Listed | LIGHT_Cul_LF_Direct;
    def.ul_Color = colour;
    MATH_SetIdentityMatrix(&LIGHT_gst_LP);
    // The direction is computed in world space and turned into the object's space with the inverse
    // matrix set before the loop. Only the K axis of the otherwise plain matrix carries it.
    MATH_TransformVector(&LIGHT_gst_LP.K, &LIGHT_gst_NIM, &dir);
    LIGHT_gpst_Cur = &def;
    LIGHT_gul_Color = colour;
    d->SetLight(&def, GDI_LightType_Directional);
    // The default light lives on the stack, so the global must not keep its address after this
    // function returns.
    LIGHT_gpst_Cur = nullptr;
  }
}

void LIGHT_ComputeVertexColor(int32_t, uint16_t*) {
  LIGHT_gb_DontUseDirectionals = 0;
  if (GDInterface* d = GDInterface::pst_Instance; d != nullptr && d->pul_ComputeArea != nullptr)
    d->pul_ComputeArea[0] = 0;
}

void LIGHT_GetDefaultLightVector(uint32_t, const MATH_tdst_Vector_* sight, MATH_tdst_Vector_* out, uint32_t& colour) {
  // Keeps the division defined when looking straight along y; the tiny value gives an angle of
  // about a quarter turn with the sign of y.
  const float sx = sight->x == 0.0f ? 1e-7f : sight->x;
  float angle = std::atan(sight->y / sx);
  // The arctangent covers only half a circle, so directions with negative x need half a turn more.
  // For a sight of (-1, 0) the angle is 3.14, and the side angle of 4.2 brings it to 7.34 radians.
  if (sight->x < 0.0f) angle += 3.14159265f;
  angle += DefaultLight_SideAngle;
  // The height of the sight line plays no part. An inclination of 1 gives a z of about 0.64 before
  // normalising; 0 is not a usable value, because its tangent is the divisor.
  MATH_InitVector(out, std::cos(angle), std::sin(angle), 1.0f / std::tan(DefaultLight_Inclinaison));
  MATH_NormalizeEqualAnyVector(out);
  colour = DefaultLight_Color;
}

// Measures depth along the view axis, not straight distance, to the point where a ray from the
// camera to the centre of the object's box meets that box. Returns 0 when there is no box, no hit,
// or the camera sits exactly at the centre.
float LIGHT_GetDistanceToFogZone(const CAM_tdst_Camera_* camera, OBJ_tdst_GameObject_* object) {
  if (camera == nullptr || object == nullptr) return 0.0f;
  MATH_tdst_Vector_ lo, hi;
  if (!GDI_b_BVBox(object, &lo, &hi)) return 0.0f;
  const MATH_tdst_Vector_ from = camera->st_Matrix.T;
  MATH_tdst_Vector_ centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  MATH_tdst_Vector_ dir, hit;
  MATH_SubVector(&dir, &centre, &from);
  const INT_tdst_Box_ box = {lo, hi};
  if (MATH_f_SqrNormVector(&dir) == 0.0f ||
      INT_FullRayAABBox(&from, &dir, &box, &hit, 3.4028235e38f, nullptr) == 0)
    return 0.0f;
  MATH_tdst_Vector_ d;
  MATH_SubVector(&d, &hit, &from);
  // The camera looks along its matrix's third axis.
  return MATH_f_DotProduct(&d, &camera->st_Matrix.K);
}

// ---- Occlusion ---------------------------------------------------------------------------------------

void LIGHT_SetPartitionFinder(LIGHT_tdpfnp_FindPartition finder) { s_pfnFindPartition = finder; }

uint32_t LIGHT_GetOcclusion(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* v = GDI_pst_GetVisu(object);
  if (v == nullptr) return LIGHT_Cul_DefaultOcclusion;
  // Storage is made on first use and starts at the default colour, so reading the occlusion may
  // allocate. If that fails, the default is returned and the next call tries again.
  if (v->pul_Occlusion == nullptr) {
    v->pul_Occlusion = static_cast<uint32_t*>(_MEM_p_Alloc(sizeof(uint32_t), "LIGHT_Occ"));
    if (v->pul_Occlusion == nullptr) return LIGHT_Cul_DefaultOcclusion;
    *v->pul_Occlusion = LIGHT_Cul_DefaultOcclusion;
  }
  return *v->pul_Occlusion;
}

void LIGHT_UpdateOcclusion(OBJ_tdst_GameObject_* object) {
  GRO_tdst_Visu_* v = GDI_pst_GetVisu(object);
  if (v == nullptr) return;
  // Called for its side effect of creating the storage, not for its result.
  LIGHT_GetOcclusion(object);
  if (v->pul_Occlusion == nullptr || s_pfnFindPartition == nullptr) return;
  const LIGHT_Partition* partition = s_pfnFindPartition(object);
  if (partition == nullptr) return;
  MATH_tdst_Vector_ start = GDI_st_Position(object);
  // Starts half a unit up, so that a floor level with the object's origin is still in front of the
  // downward ray.
  start.z += 0.5f;
  MATH_tdst_Vector_ direction = {0.0f, 0.0f, -1.0f};
  // An object without dynamics of its own uses those of its father in the hierarchy, if it has
  // one. When those dynamics are sticking, DYN_GetSpeedVector supplies the ray's direction instead
  // of straight down.
  const OBJ_tdst_GameObject_* withDyna = object;
  if ((object->ul_IdentityFlags & OBJ_IdFlag_Dyna) == 0 && (object->ul_IdentityFlags & OBJ_IdFlag_Hierarchy) != 0 &&
      object->pst_Base != nullptr && object->pst_Base->pst_Hierarchy != nullptr)
    withDyna = object->pst_Base->pst_Hierarchy->pst_Father;
  if (withDyna != nullptr && (withDyna->ul_IdentityFlags & OBJ_IdFlag_Dyna) != 0 && withDyna->pst_Base != nullptr) {
    const DYN_tdst_Dyna_* dyn = withDyna->pst_Base->pst_Dyna;
    if (dyn != nullptr && (dyn->ul_DynFlags & DYN_C_Sticking) != 0) DYN_GetSpeedVector(dyn, &direction);
  }
  uint32_t colour = 0;
  // Moves about a fifth of the way to the new sample per call, so the colour changes smoothly as
  // the object crosses light and shadow. When nothing is hit, the old colour stays.
  if (partition->Request(start, direction, colour, object) != 0)
    *v->pul_Occlusion = LIGHT_ul_Interpol2Colors(*v->pul_Occlusion, colour, 0.2f) | 0xFF000000u;
}

// Walks the grid cell by cell from the start point and stops in the first cell whose triangles are
// hit, returning 1 with the colour of that triangle's texture at the hit. Returns 0, with the
// colour untouched, when the ray leaves the grid or the steps run out.
int32_t LIGHT_Partition::Request(const MATH_tdst_Vector_& start0, const MATH_tdst_Vector_& direction,
                                 uint32_t& colour, OBJ_tdst_GameObject_*) const {
  if (dst_Cells == nullptr || aul_Count[0] == 0 || aul_Count[1] == 0 || aul_Count[2] == 0) return 0;
  const float lo[3] = {st_Min.x, st_Min.y, st_Min.z};
  const float size[3] = {(st_Max.x - st_Min.x) / static_cast<float>(aul_Count[0]),
                         (st_Max.y - st_Min.y) / static_cast<float>(aul_Count[1]),
                         (st_Max.z - st_Min.z) / static_cast<float>(aul_Count[2])};
  const float dir[3] = {direction.x, direction.y, direction.z};
  MATH_tdst_Vector_ start = start0;
  // A ray crosses at most every cell once along each axis; the bound keeps a ray that makes no progress
  // from walking for ever.
  const uint64_t maxSteps = static_cast<uint64_t>(aul_Count[0]) + aul_Count[1] + aul_Count[2] + 3;
  for (uint64_t step = 0; step < maxSteps; ++step) {
    const float r[3] = {start.x - lo[0], start.y - lo[1], start.z - lo[2]};
    uint32_t cell[3];
    for (int a = 0; a < 3; ++a) {
      // Written as negated comparisons so that values that are not numbers also end the walk.
      if (!(r[a] >= 0.0f) || !(size[a] > 0.0f)) return 0;
      const float c = r[a] / size[a];
      // Checked as a float before the conversion, since converting a value too large for the
      // integer type is undefined.
      if (!(c < static_cast<float>(aul_Count[a]))) return 0;
      cell[a] = static_cast<uint32_t>(c);
      if (cell[a] >= aul_Count[a]) return 0;
    }
    // Cells are stored with x running fastest, then y, then z. In a grid of 4 by 3 by 2, cell (1,
    // 2, 1) is number 1 + 4 * (2 + 3 * 1), or 21.
    const LIGHT_tdst_PartitionCell_& pc =
        dst_Cells[cell[0] + aul_Count[0] * (cell[1] + static_cast<size_t>(aul_Count[1]) * cell[2])];
    float best = 3.4028235e38f;
    const LIGHT_tdst_OcclusionMesh_* bestMesh = nullptr;
    uint32_t bestTri = 0;
    MATH_tdst_Vector_ bestHit{};
    for (uint32_t e = 0; e < pc.ul_NbEntries; ++e) {
      const LIGHT_tdst_PartitionEntry_& en = pc.dst_Entries[e];
      if (en.pst_Mesh == nullptr) continue;
      MATH_tdst_Vector_ ls = start, ld = direction;
      // The ray is taken into the object's space rather than the triangles out of it. An entry
      // without an object or matrix is tested with the ray as it stands.
      if (en.pst_Object != nullptr && en.pst_Object->pst_GlobalMatrix != nullptr) {
        MATH_tdst_Matrix_ inv;
        MATH_InvertMatrix(&inv, en.pst_Object->pst_GlobalMatrix);
        MATH_TransformVertex(&ls, &inv, &start);
        MATH_TransformVector(&ld, &inv, &direction);
      }
      for (uint32_t li = 0; li < en.ul_NbLists; ++li) {
        const LIGHT_tdst_OcclusionMesh_& mesh = en.pst_Mesh[li];
        const LIGHT_tdst_PartitionList_& list = en.dst_Lists[li];
        for (uint32_t k = 0; k < list.ul_Count; ++k) {
          const uint32_t t = list.duw_Triangles[k];
          // Triangles whose indices would run past the mesh's index or point arrays are passed
          // over.
          if (3u * t + 2u >= mesh.ul_NbIndices) continue;
          const uint16_t i0 = mesh.duw_Indices[3 * t], i1 = mesh.duw_Indices[3 * t + 1], i2 = mesh.duw_Indices[3 * t + 2];
          if (i0 >= mesh.ul_NbPoints || i1 >= mesh.ul_NbPoints || i2 >= mesh.ul_NbPoints) continue;
          float dist = 0.0f;
          if (INT_FullRayTriangle(&ls, &ld, &mesh.dst_Points[i0], &mesh.dst_Points[i1], &mesh.dst_Points[i2],
                                  &dist, nullptr, 0) != 0 &&
              dist < best) {
            best = dist;
            bestMesh = &mesh;
            bestTri = t;
            // The hit is kept in the mesh's own space, the same space as the points used for the
            // weights below.
            MATH_AddScaleVector(&bestHit, &ls, &ld, dist);
          }
        }
      }
    }
    if (bestMesh != nullptr) {
      const MATH_tdst_Vector_* p = bestMesh->dst_Points;
      const uint16_t* ix = &bestMesh->duw_Indices[3 * bestTri];
      // Barycentric weights from the areas of the three sub-triangles around the hit.
      auto area = [](const MATH_tdst_Vector_& a, const MATH_tdst_Vector_& b, const MATH_tdst_Vector_& c) {
        MATH_tdst_Vector_ u, w, x;
        MATH_SubVector(&u, &b, &a);
        MATH_SubVector(&w, &c, &a);
        MATH_CrossProduct(&x, &u, &w);
        return MATH_f_NormVector(&x);
      };
      // Each weight is the area facing its corner, so a hit on corner 0 leaves the other two at 0.
      // The areas are doubled, which does not matter because they are divided by their sum.
      const float w0 = area(bestHit, p[ix[1]], p[ix[2]]);
      const float w1 = area(p[ix[0]], bestHit, p[ix[2]]);
      const float w2 = area(p[ix[0]], p[ix[1]], bestHit);
      const float sum = w0 + w1 + w2;
      GEO_tdst_UV_ uv{0.0f, 0.0f};
      // A triangle without area or a mesh without second coordinates is sampled at (0, 0), which
      // also avoids a division by zero.
      if (sum > 0.0f && bestMesh->daf_UV2 != nullptr) {
        uv.fU = (w0 * bestMesh->daf_UV2[ix[0]][0] + w1 * bestMesh->daf_UV2[ix[1]][0] + w2 * bestMesh->daf_UV2[ix[2]][0]) / sum;
        uv.fV = (w0 * bestMesh->daf_UV2[ix[0]][1] + w1 * bestMesh->daf_UV2[ix[1]][1] + w2 * bestMesh->daf_UV2[ix[2]][1]) / sum;
      }
      GDInterface* d = GDInterface::pst_Instance;
      colour = d != nullptr ? d->GetTexel(bestMesh->ul_TextureIndex, uv) : 0;
      return 1;
    }
    // Out through the nearest face of the cell, a little beyond it.
    float exit = 3.4028235e38f;
    const float sp[3] = {start.x, start.y, start.z};
    for (int a = 0; a < 3; ++a) {
      // An axis along which the ray hardly moves has no face to reach, and dividing by its
      // direction would give huge values.
      if (std::fabs(dir[a]) < 1e-7f) continue;
      // The far face of the cell when moving up the axis, the near one when moving down. With lo
      // 0, size 2, cell 1 and a direction of +1, the face is at 4, and from 3 the ray needs a step
      // of 1.
      const float face = lo[a] + size[a] * static_cast<float>(dir[a] > 0.0f ? cell[a] + 1 : cell[a]);
      const float t = (face - sp[a]) / dir[a];
      if (t < exit) exit = t;
    }
    // No axis had a usable direction, so the ray cannot leave this cell.
    if (exit >= 3.4028235e38f) return 0;
    MATH_tdst_Vector_ next;
    MATH_AddScaleVector(&next, &start, &direction, exit);
    // The small extra step puts the point inside the next cell. Exactly on the face, rounding
    // could place it in the old cell again.
    MATH_AddScaleVector(&start, &next, &direction, 0.001f);
  }
  return 0;
}

// Frees from the inside out, since each level holds the pointers to the one below. The counts must
// still be those the cells were allocated with. The meshes that the entries point to are not freed
// here.
void LIGHT_Partition::Clear() {
  if (dst_Cells == nullptr) return;
  const size_t n = static_cast<size_t>(aul_Count[0]) * aul_Count[1] * aul_Count[2];
  for (size_t c = 0; c < n; ++c) {
    LIGHT_tdst_PartitionCell_& cell = dst_Cells[c];
    for (uint32_t e = 0; e < cell.ul_NbEntries; ++e) {
      for (uint32_t l = 0; l < cell.dst_Entries[e].ul_NbLists; ++l) _MEM_Free(cell.dst_Entries[e].dst_Lists[l].duw_Triangles);
      _MEM_Free(cell.dst_Entries[e].dst_Lists);
    }
    _MEM_Free(cell.dst_Entries);
  }
  _MEM_Free(dst_Cells);
  // Marks the grid as empty: Request then returns 0, and another Clear does nothing.
  dst_Cells = nullptr;
}
