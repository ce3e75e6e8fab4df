// Sending textures to the display device through its texture operations (TEXdevice.h). Without a texture
// manager the default flags hold.
#pragma once

#include <cstdint>

class GDInterface;
struct TEX_tdst_Data_;
struct TEX_tdst_File_Desc_;
struct TEX_tdst_Manager_;

// Sends one texture to the display: the device's LoadTexture, or StoreTexture for textures to be stored
// when the manager says so; then the description's buffers are freed unless the memory cache keeps them.
void TEX_Hardware_Load(GDInterface* display, TEX_tdst_Data_* record, TEX_tdst_File_Desc_* desc, int32_t index);
