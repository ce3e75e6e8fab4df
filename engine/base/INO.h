// The engine's input API as the engine shell calls it. Least form, header only: no controller is read
// yet; the input module replaces this header with its own.
#pragma once

#include <cstdint>

inline void INO_InitModule() {}
inline void INO_CloseModule() {}
// Reads every pad for the frame.
inline void INO_Update() {}
// Switches the remote pointer on (1) or off (0).
inline void INO_SetPadPointerState(int32_t) {}
