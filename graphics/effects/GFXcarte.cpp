/*
 * Keeps the state of a panel as bits in one flag word, changed by integer parameters through
 * GFX_Carte_Seti, while the render only keeps the node alive. With none of Closed, Opening and
 * Closing set, the panel is fully open. Open and Close start a movement by loading f_Timer with
 * the whole duration, or turn a running one round.
 */
#include "graphics/effects/GFXcarte.h"

#include <cstddef>
#include <cstring>

#include "framework/MEMdyn.h"
#include "graphics/display/GRO.h"

namespace {

#define FIELD(field, kind) \
  GFX_tdst_Param_ { static_cast<uint16_t>(offsetof(GFX_tdst_Carte_, field)), kind }
const GFX_tdst_Param_ kFloats[4] = {
    FIELD(af_Place[0], GFX_Param_Float),
    FIELD(af_Place[1], GFX_Param_Float),
    FIELD(f_Duration, GFX_Param_Float),
    FIELD(f_Timer, GFX_Param_Float),
};
// The first three entries name the same word because 16100 to 16102 each change their own bits of
// it in GFX_Carte_Seti.
const GFX_tdst_Param_ kInts[6] = {
    FIELD(ul_Flags, GFX_Param_Own),    FIELD(ul_Flags, GFX_Param_Own),  FIELD(ul_Flags, GFX_Param_Own),
    FIELD(l_Palette, GFX_Param_Int32), FIELD(uc_Value, GFX_Param_Int8), FIELD(uc_BlinkRow, GFX_Param_Int8),
};
#undef FIELD

void Open(GFX_tdst_Carte_* c) {
  if ((c->ul_Flags & GFX_Cul_Carte_Closed) != 0) {
    c->ul_Flags = (c->ul_Flags & ~GFX_Cul_Carte_Closed) | GFX_Cul_Carte_Opening;
    c->f_Timer = c->f_Duration;
  } else if ((c->ul_Flags & GFX_Cul_Carte_Closing) != 0) {
    c->ul_Flags = (c->ul_Flags & ~GFX_Cul_Carte_Closing) | GFX_Cul_Carte_Opening;
    // f_Timer counts as time left, so turning round needs the part already covered: with 0.05 of
    // 0.2 left to close, opening takes 0.15. A panel already open or opening is left alone.
    c->f_Timer = c->f_Duration - c->f_Timer;
  }
}

void Close(GFX_tdst_Carte_* c) {
  // Already closed or on its way, so a repeated request must not restart the timer.
  if ((c->ul_Flags & (GFX_Cul_Carte_Closed | GFX_Cul_Carte_Closing)) != 0) return;
  if ((c->ul_Flags & GFX_Cul_Carte_Opening) != 0) {
    c->ul_Flags = (c->ul_Flags & ~GFX_Cul_Carte_Opening) | GFX_Cul_Carte_Closing;
    c->f_Timer = c->f_Duration - c->f_Timer;
  } else {
    c->ul_Flags |= GFX_Cul_Carte_Closing;
    c->f_Timer = c->f_Duration;
  }
}

}  // namespace

void* GFX_Carte_Create(OBJ_tdst_GameObject_*) {
  auto* c = static_cast<GFX_tdst_Carte_*>(_MEM_p_Alloc(sizeof(GFX_tdst_Carte_), "GFX_Carte"));
  if (c == nullptr) return nullptr;
  std::memset(c, 0, sizeof *c);
  c->f_Duration = 0.2f;
  c->uc_BlinkRow = 255;
  c->l_Palette = -1;
  c->l_LastPalette = -1;
  c->ul_Flags = GFX_Cul_Carte_Closed | GFX_Cul_Carte_ColorMode;
  c->f_BlinkTimer = 2.0f;
  return c;
}

void GFX_Carte_Seti(void* data, int32_t number, void*, int32_t value) {
  auto* c = static_cast<GFX_tdst_Carte_*>(data);
  switch (number) {
    case 16100:
      if (value == 1) Open(c);
      if (value == 0) Close(c);
      break;
    case 16101: {
      const uint32_t before = c->ul_Flags;
      if (value == 1) c->ul_Flags &= ~GFX_Cul_Carte_ColorMode;
      if (value == 0) c->ul_Flags |= GFX_Cul_Carte_ColorMode;
      // Only a real change of mode asks for the palette again; repeating the same value costs
      // nothing.
      if (c->ul_Flags != before) c->l_LastPalette = -1;
      break;
    }
    case 16102:
      // The HeldOpen bit makes each direction act once: a second 0 does not call Open again, and a
      // 1 without a hold before it does nothing.
      if (value == 0 && (c->ul_Flags & GFX_Cul_Carte_HeldOpen) == 0) {
        c->ul_Flags |= GFX_Cul_Carte_HeldOpen;
        Open(c);
      } else if (value == 1 && (c->ul_Flags & GFX_Cul_Carte_HeldOpen) != 0) {
        // Sets Closed directly instead of calling Close, so there is no closing movement.
        c->ul_Flags = (c->ul_Flags & ~GFX_Cul_Carte_HeldOpen) | GFX_Cul_Carte_Closed;
      }
      break;
    default:
      break;
  }
}

int32_t GFX_i_Carte_Render(GFX_tdst_List_* node) {
  // Its drawing needs a multi-texture material on the node, which nothing in this system gives it.
  (void)node;
  return 1;
}

void GFX_Carte_Attached(void* data) { static_cast<GFX_tdst_Carte_*>(data)->l_LastPalette = -1; }

void GFX_Carte_FillType(GFX_tdst_Type_* row) {
  row->pfnp_Create = &GFX_Carte_Create;
  row->pfni_Render = &GFX_i_Carte_Render;
  row->pfn_Seti = &GFX_Carte_Seti;
  row->pst_Floats = kFloats;
  row->pst_Ints = kInts;
}
