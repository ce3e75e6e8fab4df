// Draw lists: objects that cannot be drawn in visibility order are deferred with the draw state that was
// current when they were met. Transparent objects are kept farthest first (particle generators of one
// group by decreasing sort key) and flushed after the visible objects; glowing objects are flushed in
// queueing order at the start of the 2D pass.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"

struct OBJ_tdst_GameObject_;
struct MDF_PreDepthPass;
struct GRO_tdst_Struct_;

// What the draw lists read of particle generators and pre-depth-pass modifiers, through their modules.
// Null entries: no object is a particle generator, no modifier is current.
struct DrawListHooks {
  // The object's particle generator's group identifier and sort key; false when it is none.
  bool (*pfnb_ParticleGroup)(OBJ_tdst_GameObject_* object, uint32_t* group, int32_t* key);
  MDF_PreDepthPass* (*pfnp_CurrentPreDepthPass)();
  void (*pfn_ProcessPreDepthPass)(MDF_PreDepthPass* modifier);
};

class DrawListManager {
 public:
  struct Element {
    OBJ_tdst_GameObject_* pst_Object;
    float f_Distance;
    MATH_tdst_Matrix_ st_Matrix;
    MDF_PreDepthPass* pst_PreDepthPass;
    uint32_t ul_ObjectDrawFlags;
    uint32_t ul_DrawMask;
    // The visual's material when the object was deferred: a see-through copy shown for that draw
    // alone is drawn, though the object's own material is back by the time the list is flushed.
    GRO_tdst_Struct_* pst_Material;
  };
  // A growable block of elements; storage goes through the framework's allocator.
  struct List {
    uint32_t ul_Capacity = 0;
    uint32_t ul_Size = 0;
    Element* dst_Elements = nullptr;
  };

  // Creates the instance when absent and returns it.
  static DrawListManager* CreateInstance();
  static DrawListManager* sm_pInstance;
  static void SetHooks(const DrawListHooks* hooks);
  static const DrawListHooks* GetHooks();

  // Queues the object with the current device state; 0 when the list could not grow.
  int32_t AddTransparent(OBJ_tdst_GameObject_* object);
  void AddGlow(OBJ_tdst_GameObject_* object);
  // Draws and empties the list; 0 when it was empty. The glow flush clears with Clear(4, 0) first.
  int32_t FlushTransparent();
  int32_t FlushGlow();
  void Flush(List& list, int32_t glow);

  uint32_t m_bFlushingTransparent = 0;
  uint32_t m_bFlushingGlow = 0;
  List m_Transparent;
  List m_Glow;

 private:
  bool Capture(OBJ_tdst_GameObject_* object, Element* out) const;
  static bool Insert(List& list, uint32_t at, const Element& e);
};
