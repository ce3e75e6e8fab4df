// The world texture loader: the display's upload of every texture and palette the texture list has not
// loaded yet (the textures a world's materials, visuals and texts named), in the order the texture
// manager asks: descriptions, pairing, palette files, the depth decision, the conversion of raw
// pictures with palettes, the hardware load, the palettes to the display and the palette binding.
#pragma once

class GDInterface;
struct WOR_tdst_World_;

void TEX_LoadWorldTextures(GDInterface* display, WOR_tdst_World_* world);
