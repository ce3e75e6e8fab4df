// The collision module's tables filled at start-up: the geometry services (COL_tdst_GeometryHooks_: the
// geometry of an object's visual and a collision mesh made from it) and the shell services of the collision
// step (COL_tdst_EngineHooks_: hierarchy, flash matrix, modifiers, main actor, current world).
#pragma once

void ENG_FillCollisionHooks();
