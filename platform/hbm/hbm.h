// The HOME Button Menu kit as the game calls it. On the host HBMDraw draws with GX over the frozen picture
// the game prepares: a veil, a title, three buttons with their keys, a hint and the pointer, the texts in
// the language of the layout archive the game read (its letters as glyphs the tools rendered). It reads
// the controllers handed to HBMCalc and chooses: HOME or B goes back to the game, 1 returns to the system
// menu, 2 resets, the cross moves between the buttons and A chooses the button under the pointer, or the
// one the cross lit when the pointer is on none.
//
// The layout archive is the stand-in's own format (little-endian): "HBML", u32 version 1, u16 count of
// texts (the title, the three buttons' labels, the hint), each a u16 byte length and its UTF-8 bytes;
// then its font: u16 pixel height (the em), u16 ascent, u16 descent, u16 picture width (a multiple of 8,
// at most 512) and height (a multiple of 4, at most 512), u16 glyph count N (at most 512), N glyph records
// of 14 bytes (u32 code point, strictly ascending; u16 x, u16 y, u8 width, u8 height inside the picture;
// s8 left and s8 top, the picture's left edge and top row from the pen, y up; u16 advance in sixteenths
// of a pixel), u32 size Z and Z bytes of zlib data that inflate to the picture (8-bit coverage, rows from
// the top). Without an archive, or with a damaged one, the menu draws its English texts in dots.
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
  // Host: the layout archive's length, so that reading it is bounded.
  uint32_t layoutBufSize;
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
  HBM_SELECT_NULL = -1,    // the menu stays open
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
