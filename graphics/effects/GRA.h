// Grass fields: their double-buffered disturber lists. Least form: there are no grass fields yet.
#pragma once

// Empties both disturber lists of the grass fields; called by the global reinitialisation.
void GRA_GrassField_Reset();
// Before the visible objects of a view are drawn: switches the disturber lists and purges the patch caches.
void GRA_GrassField_BeforeDraw();
