// The collision module's table of geometry services (COL_tdst_GeometryHooks_), filled at start-up with
// the geometry kit's objects: the geometry of an object's visual and a collision mesh made from it.
#pragma once

void ENG_FillCollisionHooks();
