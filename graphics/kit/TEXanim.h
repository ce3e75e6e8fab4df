// Animated textures: a list of frames, each another texture of the archive shown for a number of 60 Hz
// ticks. The frame loop advances them once per frame; a frame change points the texture's pixel record
// and its hardware texture at the frame's texture.
#pragma once

#include <cstdint>

class GDInterface;

// One frame of an animated texture file.
struct TEX_tdst_File_AnimFrame_ {
  uint32_t ul_Key;
  int16_t w_Duration;
  int16_t w_Index;
};

struct TEX_tdst_Animated_ {
  int16_t w_Texture;  // -1: free record
  uint16_t uw_Value;  // the file header's value, kept
  uint8_t uc_NumberOfFrames;
  uint8_t uc_Current;  // 255 without frames
  int16_t w_Counter;   // ticks left on the current frame
  TEX_tdst_File_AnimFrame_* dst_Frame;
};

extern TEX_tdst_Animated_* TEX_gdst_Animated;
extern int32_t TEX_gi_NbAnimated;
extern int32_t TEX_gi_NbAnimatedMax;

// Takes the frames (owned from then on). Null when no record can be had (the frames are then freed).
TEX_tdst_Animated_* TEX_pst_Anim_Add(int16_t index, uint8_t count, uint16_t value, TEX_tdst_File_AnimFrame_* frames);
// Frees the record of that texture index, dropping one reference of each frame's texture.
void TEX_pst_Anim_Remove(int16_t index);
void TEX_Anim_Update(GDInterface* display);
// Points a texture's hardware object at another texture's data (a new frame of an animated texture).
// The renderer sets it when its texture table starts; null draws nothing new on the hardware.
extern void (*TEX_gpfn_SetHardwareFrame)(int32_t destination, int32_t source);
// Frees every record (the display module's end). The tick remainder starts again at 0.
void TEX_Anim_Close();
