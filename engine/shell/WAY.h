// Waypoint networks. Least form: the module's start and stop.
#pragma once

void WAY_InitModule();
void WAY_CloseModule();
