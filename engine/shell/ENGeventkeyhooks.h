// The event-key table of the event track player (EVE_tdst_KeyHooks_), filled at start-up with the script
// system's node tables, context and library calls, the views of the worlds and the lights.
#pragma once

void ENG_FillEventKeyHooks();
