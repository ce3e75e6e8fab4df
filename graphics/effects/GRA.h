// Grass fields: their double-buffered disturber lists. Least form: there are no grass fields yet.
#pragma once

// Empties both disturber lists of the grass fields; called by the global reinitialisation.
void GRA_GrassField_Reset();
