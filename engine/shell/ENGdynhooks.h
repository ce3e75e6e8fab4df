// The dynamics module's table of shell services (DYN_tdst_ShellHooks_), filled at start-up: the
// hierarchy recomputations, the sight and banking of an object, its flash matrix and the engine's
// first-frame flag.
#pragma once

void ENG_FillDynamicsHooks();
