// The drawing steps that the effects share: the viewport in pixels, uniform random draws from the C
// library's generator, screen points turned into world points, the scratch geometry's colours and
// triangles, the draw of the scratch object with changed display flags, the engine's running state, and
// the report of a refused parameter.
#pragma once

#include <cstdint>

#include "graphics/effects/GFX.h"

class GDInterface;
struct GEO_tdst_IndexedTriangle_;
struct MATH_tdst_Vector_;

// The viewport of the display's camera: left and top (whole pixels), right and bottom, width and height.
struct GFX_tdst_Viewport_ {
  float x0, y0, x1, y1, w, h;
};
GFX_tdst_Viewport_ GFX_st_Viewport(const GDInterface* display);

// a + (b - a) x rand() / 32767.
float GFX_f_Rand(float a, float b);

// The first n points of the scratch geometry, written as (x, y in pixels, depth), become world points.
void GFX_ScreenToWorld(GDInterface* display, uint32_t n);
// The scratch geometry's points, coordinates, colours (after the count word) and element 0's triangles;
// null when the pair does not exist.
MATH_tdst_Vector_* GFX_pst_Points();
struct GEO_tdst_UV_* GFX_pst_UVs();
uint32_t* GFX_pul_Colors();
GEO_tdst_IndexedTriangle_* GFX_pst_Triangles(uint32_t element = 0);
void GFX_SetTriangle(GEO_tdst_IndexedTriangle_* t, uint32_t a, uint32_t b, uint32_t c, uint32_t ua,
                     uint32_t ub, uint32_t uc);
// The scratch geometry's first four coordinates: a sprite's corners, (0, 0), (1, 0), (1, 1), (0, 1).
void GFX_SetSpriteUVs();
// Sprite n of the scratch geometry: points 4n to 4n + 3 at p + s·a + s·b, p + s·a − s·b, p − s·a − s·b and
// p − s·a + s·b, all in `colour`, and element 0's triangles 2n and 2n + 1 over them.
void GFX_SetSprite(uint32_t n, const MATH_tdst_Vector_& p, const MATH_tdst_Vector_& a,
                   const MATH_tdst_Vector_& b, float s, uint32_t colour);
// Sets the material index of element 0.
void GFX_SetMaterialIndex(int32_t element, int32_t index);
// Draws the scratch object through its geometry's render with the display flags cleared of `clear` and
// given `set`, then restores them.
void GFX_DrawScratch(uint32_t clear, uint32_t set);

// The engine is running (the shell's hook; false until the shell fills it).
bool GFX_b_EngineRunning();

// The refused and ignored parameters are counted in GFX.h (GFX_RefuseParameter, GFX_IgnoreParameter).

// A zero-filled block from the framework's allocator; null for 0 bytes, more than 2 GB, or no memory.
void* GFX_p_AllocZero(uint64_t bytes, const char* tag);
// Whether the scratch geometry holds exactly what the last request asked (a failed growth leaves less).
bool GFX_b_ScratchHolds(uint32_t points, uint32_t uvs, uint32_t triangles);
// A blend or turn factor held in 0 to 1 (a NaN gives 0), so that extreme parameter values never reach a
// conversion to an integer out of its range.
inline float GFX_f_Unit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
