// The universe's opening and closing: the super world that the start map's worlds merge into, made and
// destroyed with the background loader.
#pragma once

#include <cstdint>

struct WOR_tdst_World_;

void WOR_Universe_Init();
void WOR_Universe_Destroy();
// Opens the universe stored under the key: a new super world and the universe's script instance.
void WOR_Universe_Open(uint32_t key);
// Closes the universe; the next frame opens it again. The argument has no effect.
void WOR_Universe_Close(int32_t mode);

WOR_tdst_World_* WOR_pst_CreateSuperWorld();
void WOR_DestroySuperWorld();
