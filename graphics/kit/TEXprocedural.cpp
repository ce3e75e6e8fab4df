/*
 * Keeps a growing table of procedural textures and a fixed table of operations per type. The
 * type's load builds a private state, which is then added to the table with its texture index, and
 * the pass after the load finds a pixel buffer for each record that lacks one. The reinit undoes
 * this, freeing states, then allocated buffers, then the table. The operations must be filled in
 * by the init first, since a load through an empty entry returns null.
 */
#include "graphics/kit/TEXprocedural.h"

#include <cmath>
#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/display/GDInterface.h"
#include "graphics/kit/TEXdevice.h"
#include "graphics/kit/TEXhardwareload.h"
#include "graphics/kit/TEXlist.h"
#include "graphics/kit/TEXmanager.h"

TEX_tdst_ProceduralInterface_ TEX_gast_ProceduralInterface[TEX_Cl_ProceduralTypes] = {};
// Each addition moves this table to a new block, so a record's address must not be kept across
// one.
TEX_tdst_Procedural_* TEX_gdst_Procedural = nullptr;
int32_t TEX_gi_NbProcedural = 0;
int32_t TEXPRO_Cos[256] = {};

namespace {

void* NoneLoad(const char*, uint32_t, uint32_t, uint32_t) { return nullptr; }
void NoneOp(TEX_tdst_Procedural_*) {}

// Water: two height maps of width x height s16 and a 256-entry colour table; fire: two byte maps and a
// colour table. The state is one block; update and disrupt are not called by this system.
struct Water {
  uint32_t ul_Width, ul_Height;
  int16_t* dw_Map[2];
  uint32_t aul_Colour[256];
};
struct Fire {
  uint32_t ul_Width, ul_Height;
  uint8_t* dc_Map[2];
  uint32_t aul_Colour[256];
};

void* WaterLoad(const char*, uint32_t, uint32_t w, uint32_t h) {
  // The product is taken in 64 bits so that large sides cannot wrap past the limit. At most
  // 0x1000000 cells pass, such as 4096 x 4096, which keeps the byte sizes below within 32 bits.
  const uint64_t cells = static_cast<uint64_t>(w) * h;
  if (cells == 0 || cells > 0x1000000) return nullptr;
  auto* s = static_cast<Water*>(_MEM_p_Alloc(sizeof(Water), "TEX_water"));
  if (s == nullptr) return nullptr;
  s->ul_Width = w;
  s->ul_Height = h;
  for (int16_t*& m : s->dw_Map) {
    // A failed map allocation leaves a null pointer in the state and does not fail the load.
    m = static_cast<int16_t*>(_MEM_p_Alloc2(static_cast<uint32_t>(cells * 2), "TEX_water"));
    if (m != nullptr) std::memset(m, 0, cells * 2);
  }
  // A blue ramp around the still surface (entry 128).
  for (uint32_t i = 0; i < 256; ++i) {
    // Entry 128 gives v = 64, so red 64, green 96, blue 160: 0xFF4060A0. The last entry reaches
    // only 127, 127, 191, so no channel spills into its neighbour.
    const uint32_t v = i / 2;
    s->aul_Colour[i] = 0xFF000000u | v << 16 | (64 + v / 2) << 8 | (128 + v / 2);
  }
  return s;
}
void WaterFree(TEX_tdst_Procedural_* p) {
  auto* s = static_cast<Water*>(p->p_Data);
  if (s == nullptr) return;
  _MEM_Free(s->dw_Map[0]);
  _MEM_Free(s->dw_Map[1]);
  _MEM_Free(s);
  // Clearing the pointer makes a second free of the same record return early.
  p->p_Data = nullptr;
}

void* FireLoad(const char*, uint32_t, uint32_t w, uint32_t h) {
  const uint64_t cells = static_cast<uint64_t>(w) * h;
  if (cells == 0 || cells > 0x1000000) return nullptr;
  auto* s = static_cast<Fire*>(_MEM_p_Alloc(sizeof(Fire), "TEX_fire"));
  if (s == nullptr) return nullptr;
  s->ul_Width = w;
  s->ul_Height = h;
  for (uint8_t*& m : s->dc_Map) {
    m = static_cast<uint8_t*>(_MEM_p_Alloc2(static_cast<uint32_t>(cells), "TEX_fire"));
    if (m != nullptr) std::memset(m, 0, cells);
  }
  // Black through red and yellow to white.
  for (uint32_t i = 0; i < 256; ++i) {
    // Each third of the table raises one channel by 3 a step while the earlier ones stay at 255.
    // Entry 100 gives red 255, green 45, blue 0; entry 255 gives white.
    const uint32_t r = i < 85 ? i * 3 : 255;
    const uint32_t g = i < 85 ? 0 : i < 170 ? (i - 85) * 3 : 255;
    const uint32_t b = i < 170 ? 0 : (i - 170) * 3;
    s->aul_Colour[i] = 0xFF000000u | r << 16 | g << 8 | b;
  }
  return s;
}
void FireFree(TEX_tdst_Procedural_* p) {
  auto* s = static_cast<Fire*>(p->p_Data);
  if (s == nullptr) return;
  _MEM_Free(s->dc_Map[0]);
  _MEM_Free(s->dc_Map[1]);
  _MEM_Free(s);
  p->p_Data = nullptr;
}

bool DisplayBuffer(GDInterface* display, const TEX_tdst_Procedural_& p) {
  const TEX_tdst_Manager_* m = TEX_pst_GetManager(display);
  return m != nullptr && (m->ul_Flags & TEX_Cul_Mgr_StoreTextures) != 0 && (p.uw_Flags & 1) != 0;
}

}  // namespace

void TEX_Procedural_Init() {
  TEX_gast_ProceduralInterface[0] = {0, NoneLoad, NoneOp, NoneOp, NoneOp};
  TEX_gast_ProceduralInterface[1] = {1, WaterLoad, WaterFree, NoneOp, NoneOp};
  TEX_gast_ProceduralInterface[2] = {2, FireLoad, FireFree, NoneOp, NoneOp};
  TEX_gast_ProceduralInterface[3] = {3, NoneLoad, NoneOp, NoneOp, NoneOp};
  // One period takes 128 entries, so the table holds two. The cast drops the fraction: entry 0 is
  // 30, entry 16 is 21 (from 21.2) and entry 64 is -30.
  for (int32_t i = 0; i < 256; ++i)
    TEXPRO_Cos[i] = static_cast<int32_t>(std::cos(static_cast<double>(i) * 3.14159265358979323846 / 64.0) * 30.0);
}

void* TEX_p_Procedural_Load(uint32_t type, const char* data, uint32_t size, uint32_t width, uint32_t height) {
  if (type >= TEX_Cl_ProceduralTypes || TEX_gast_ProceduralInterface[type].pfnp_Load == nullptr) return nullptr;
  return TEX_gast_ProceduralInterface[type].pfnp_Load(data, size, width, height);
}

void TEX_Procedural_Add(int16_t index, uint32_t type, uint16_t flags, void* data) {
  auto* grown = static_cast<TEX_tdst_Procedural_*>(
      _MEM_p_Alloc(static_cast<uint32_t>(sizeof(TEX_tdst_Procedural_) * (TEX_gi_NbProcedural + 1)), "TEX_proc"));
  // On failure the old table and its count stay as they were.
  if (grown == nullptr) return;
  if (TEX_gi_NbProcedural > 0) std::memcpy(grown, TEX_gdst_Procedural, sizeof(TEX_tdst_Procedural_) * TEX_gi_NbProcedural);
  _MEM_Free(TEX_gdst_Procedural);
  TEX_gdst_Procedural = grown;
  TEX_tdst_Procedural_& p = grown[TEX_gi_NbProcedural++];
  std::memset(&p, 0, sizeof(p));
  p.w_Texture = index;
  p.uw_Flags = flags;
  const TEX_tdst_Data_* t = TEX_List_GetTexture(index);
  // For a procedural texture the record's palette and raw fields carry width and height, which the
  // world loader writes before it calls this. The cast back to unsigned restores sizes above
  // 32767: 40000 is held as -25536.
  p.uw_Width = t != nullptr ? static_cast<uint16_t>(t->w_Palette) : 0;
  p.uw_Height = t != nullptr ? static_cast<uint16_t>(t->w_Raw) : 0;
  // An unknown type falls back to entry 0, whose operations do nothing, so the interface pointer
  // is never null.
  p.pst_Interface = &TEX_gast_ProceduralInterface[type < TEX_Cl_ProceduralTypes ? type : 0];
  p.p_Data = data;
}

void TEX_Procedural_AfterLoad(GDInterface* display) {
  const TEX_tdst_DeviceOps_* ops = TEX_GetDeviceOps();
  for (int32_t i = 0; i < TEX_gi_NbProcedural; ++i) {
    TEX_tdst_Procedural_& p = TEX_gdst_Procedural[i];
    if (const TEX_tdst_Data_* t = TEX_List_GetTexture(p.w_Texture)) {
      p.uw_Width = static_cast<uint16_t>(t->w_Palette);
      p.uw_Height = static_cast<uint16_t>(t->w_Raw);
    }
    // A buffer obtained by an earlier call is kept, so later loads serve only the records still
    // without one.
    if (p.pul_Buffer != nullptr) continue;
    if (DisplayBuffer(display, p)) {
      const TEX_tdst_Data_* t = TEX_List_GetTexture(p.w_Texture);
      const uint32_t key = t != nullptr ? t->ul_Key : 0;
      // Installed device operations take precedence over the display's own request. If they are
      // present but lack this callback, the display is not asked and the buffer is allocated
      // below.
      if (ops != nullptr && ops->pfn_RequestProceduralBuffer != nullptr)
        p.pul_Buffer = static_cast<uint32_t*>(ops->pfn_RequestProceduralBuffer(display, key));
      else if (ops == nullptr && display != nullptr)
        p.pul_Buffer = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(display->Request(34, key)));
      p.b_BufferFromDisplay = p.pul_Buffer != nullptr;
    }
    // Also reached when the display was asked and gave nothing. A 64 x 64 texture takes 16384
    // bytes, at four a pixel; a zero size leaves the buffer null, to be tried again at the next
    // call.
    if (p.pul_Buffer == nullptr) {
      const uint32_t bytes = static_cast<uint32_t>(p.uw_Width) * p.uw_Height * 4;
      if (bytes != 0) p.pul_Buffer = static_cast<uint32_t*>(_MEM_p_AllocAlign2(bytes, 16, "TEX_proc"));
      if (p.pul_Buffer != nullptr) std::memset(p.pul_Buffer, 0, bytes);
      p.b_BufferFromDisplay = 0;
    }
  }
}

void TEX_Procedural_Reinit(GDInterface*) {
  for (int32_t i = 0; i < TEX_gi_NbProcedural; ++i) {
    TEX_tdst_Procedural_& p = TEX_gdst_Procedural[i];
    // The state goes first, while the record that points to it still exists; the table itself can
    // be freed only after the loop.
    if (p.pst_Interface != nullptr && p.pst_Interface->pfn_Free != nullptr) p.pst_Interface->pfn_Free(&p);
    // Host: a buffer the display gave is recorded as such when it is given, so it is never freed here.
    if (!p.b_BufferFromDisplay) _MEM_Free(p.pul_Buffer);
    p.pul_Buffer = nullptr;
  }
  _MEM_Free(TEX_gdst_Procedural);
  TEX_gdst_Procedural = nullptr;
  TEX_gi_NbProcedural = 0;
}
