// Game objects. Least form: the deferred visual release that the frame loop runs.
#pragma once

// Frees the object visuals whose release was deferred and is now due.
void OBJ_GameObject_DoDelayedVisualFree(bool all);
