// Grass fields: the disturber lists, the per-view preparation and the reset.
#include "graphics/effects/GRA.h"

#include <cstddef>

#include "engine/objects/OBJstruct.h"
#include "graphics/effects/GrassCache.h"

// Gathers the places where objects disturb the grass and prepares the grass for each view.
// GRA_DisturbGrass fills the write list, and GRA_GrassField_BeforeDraw turns it into the read list
// just before drawing.
GRA_DisturberList g_GRA_Disturbers{0, {}};

void GRA_DisturbGrass(OBJ_tdst_GameObject_* object, const MDF_Disturber* modifier,
                      GRA_tdst_DisturberGrass* grass) {
  if (grass == nullptr) return;
  grass->ul_PreviousContact = grass->ul_Contact;
  grass->ul_Contact = 0;
  GRA_Disturber d{};
  d.pst_Modifier = modifier;
  d.ul_Touches = 1;
  if (object != nullptr && object->pst_GlobalMatrix != nullptr) d.st_Position = object->pst_GlobalMatrix->T;
  d.st_Position.z += grass->f_HeightOffset;
  d.f_Radius = grass->f_Radius;
  d.f_ValueA = grass->f_ValueA;
  d.ul_Word = grass->ul_Word;
  d.f_ValueB = grass->f_ValueB;
  g_GRA_Disturbers.Write().push_back(d);
}

void GRA_RemoveDisturber(const MDF_Disturber* modifier) {
  for (std::vector<GRA_Disturber>& list : g_GRA_Disturbers.lists) {
    size_t i = 0;
    while (i < list.size()) {
      if (list[i].pst_Modifier == modifier) {
        // The last record fills the gap and i stays put, because the record moved in has not been
        // compared yet.
        list[i] = list.back();
        list.pop_back();
      } else {
        ++i;
      }
    }
  }
}

void GRA_GrassField_Reset() {
  g_GRA_Disturbers.lists[0].clear();
  g_GRA_Disturbers.lists[1].clear();
}

void GRA_GrassField_BeforeDraw() {
  // Clearing comes before the flip: it empties the list already drawn from, which then becomes the
  // write list. Flipped first, the newly gathered records would be lost.
  g_GRA_Disturbers.Read().clear();
  g_GRA_Disturbers.ul_Read ^= 1u;
  GRA_PatchCache::PurgeDeleteStreams();
  GRA_PatchCache::DeleteOldEntriesFromAllCaches(10.0f);
}
