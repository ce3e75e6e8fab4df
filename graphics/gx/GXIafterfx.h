// Full-screen after-effects on GX: the EFB (or its depth) is copied into textures carved from one block,
// then screen quads blend those textures back with chosen factors, vertex colours and offsets. Also the
// frame copy that the HOME Button Menu takes as its background and the torch light's texture helpers.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "platform/gx/gx.h"

// The effects' own block, sized for the largest frame buffer (the shell's display block keeps the share
// it reserves for them, which a PAL frame would not fit).
extern uint8_t* GXI_gp_AfterFXMemory;
extern GXTexObj g_AfterFXTextures[24];
extern uint8_t* g_DepthMemory;
extern GXTexObj g_DepthTexture;
extern uint8_t* g_DOFMemory[4];
extern GXTexObj g_DOFTextures[4];
extern GXTexObj TextureObject;
// Combination of GXI_AE_SendTextureToFrameBuffer: 0 texture x vertex colour, 117 alpha from the vertex.
extern uint8_t g_bUseMask;
extern uint32_t g_bAfxUseMul2X;

// Allocates the effect memory, carves the textures at the frame-buffer size and installs the effects'
// callbacks of the after-effect pass; false without memory.
bool GXI_AfterFX_Init();
bool AfterFX_TextureInit();

void GXI_AE_CopyFrameBufferToTexture(GXTexObj* texture);
void GXI_AE_SendTextureToFrameBuffer(GXTexObj* texture, GXBlendFactor src, GXBlendFactor dst, GXColor ambient,
                                     GXColor material, int32_t dx, int32_t dy, float u, float v, float angle,
                                     float sx, float sy, int32_t wrap);
void GXI_AE_SendColorQuadToFrameBuffer(GXColor colour, GXBlendMode mode, GXBlendFactor src, GXBlendFactor dst,
                                       GXLogicOp op);

// Torch light.
float GetViewportRatio();
void CreateTexture(uint32_t width, uint32_t height, void* pixels);
void DisplayAlphaScreen(unsigned long);
// Pixel (x, y) of an RGBA8 texture of `width` texels (its alpha-red byte pair; green-blue 32 bytes on).
uint8_t* GetPtrPixel(uint8_t* pixels, uint32_t width, uint32_t height, uint32_t x, uint32_t y);

// The effects, with the arguments the after-effect pass gives them.
void GXI_PreBefore2D();
void GXI_PostBefore2D();
void GXI_AE_DepthBlur(float zStart, float zEnd, float factor);
void GXI_AE_MotionBlur(float factor);
void GXI_AE_SmoothBlur(float factor);
void GXI_AE_MotionSmooth(float fx, float fy);
void GXI_AE_ZoomSmooth(float factor, float cx, float cy, int32_t mode);
void GXI_AE_Remanence(float factor);
void GXI_AE_Brightness(float factor);
void GXI_AE_Contrast(float factor);
void GXI_AE_ColorBalance(float intensity, float spectre);
void GXI_AE_Monochromatic(float amount, float hue, float saturation);
void GXI_AE_BigBlur(float factor, int32_t highQuality);
void GXI_AE_GodRay(const MATH_tdst_Vector_* direction);
void GXI_AE_Glow(float spread, float intensity, float kernel);
