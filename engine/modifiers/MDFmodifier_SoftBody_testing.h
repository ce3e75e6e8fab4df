// What only tests may do to a soft body: start the tear of its seam, which nothing in the game starts.
#pragma once

#include "engine/modifiers/MDFmodifier_SoftBody.h"

// Sets tearing active when Reinit prepared a seam (a tearing point exists); the next steps open it.
inline void GAO_ModifierSoftBody_StartTearing(MDF_SoftBody* body) {
  body->ul_TearingActive = body->pst_TearingPoint != nullptr ? 1u : 0u;
}
