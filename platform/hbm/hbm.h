// The HOME Button Menu kit as the game calls it. On the host HBMDraw draws with GX over the frozen picture
// the game prepares: a veil, a title, three buttons with their keys, and the pointer. It reads the
// controllers handed to HBMCalc and chooses: HOME or B goes back to the game, 1 returns to the system
// menu, 2 resets, and A chooses the button under the pointer.
#pragma once

#include <cstdint>

#include "platform/pad/kpad.h"

// The menu's data-info record, fields in the kit's order.
struct HBMDataInfo {
  void* layoutBuf;
  void* spkSeBuf;
  void* msgBuf;
  void* configBuf;
  void* mem;
  void* sound_callback;
  int32_t backFlag;
  int32_t region;
  int32_t cursor;
  int32_t messageFlag;
  uint32_t configBufSize;
  uint32_t memSize;
  float frameDelta;
  float adjust_x;
  float adjust_y;
  void* pAllocator;
};

struct HBMKPadData {
  KPADStatus* kpad;  // null when the controller is absent
  float x;           // cursor, -1 to 1
  float y;
  uint32_t use_devtype;
};

struct HBMControllerData {
  HBMKPadData wiiCon[4];
};

// HBMCalc's answer.
enum HBMSelectBtnNum : int32_t {
  HBM_SELECT_NULL = -1,  // the menu stays open
  HBM_SELECT_HOMEBTN = 0,  // back to the game
  HBM_SELECT_BTN1 = 1,     // return to the system menu
  HBM_SELECT_BTN2 = 2,     // reset
};

void HBMCreate(const HBMDataInfo* info);
void HBMDelete();
void HBMInit();
HBMSelectBtnNum HBMCalc(const HBMControllerData* controllers);
void HBMDraw();
void HBMSetAdjustFlag(bool wide);
bool HBMCreateSound(void* soundData, void* memBuf, uint32_t memSize);
void HBMDeleteSound();
void HBMUpdateSound();
