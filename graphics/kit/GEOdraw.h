// Geometry drawing: the Render entry of graphic-object type 1. It decides whether the object is drawn now
// or deferred to the transparent list, runs the object's modifiers around the draw, prepares skinning,
// lighting and fog, and hands every element to the material draw.
#pragma once

#include <cstdint>

struct GEO_tdst_Object_;
struct GRO_tdst_Struct_;
struct OBJ_tdst_GameObject_;

void GEO_Render(OBJ_tdst_GameObject_* object);
// Pushes the mesh's vertex buffers and draws its elements (all for -1 or a number not below the count).
void GEO_ProcessObjectElements(GEO_tdst_Object_* mesh, GRO_tdst_Struct_* material, int32_t element);
