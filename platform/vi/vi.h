// The console's video interface: it shows one external frame buffer (YUYV) per field and paces the game
// by its retraces, 59.94 a second (50 for PAL). On the host a service thread makes the retraces and the
// frames shown go to the window and the screenshot directory; tests make retraces by hand.
#pragma once

#include <cstdint>

#include "platform/gx/gx.h"

// Television formats (VIGetTvFormat) and scan modes.
constexpr uint32_t VI_NTSC = 0;
constexpr uint32_t VI_PAL = 1;
constexpr uint32_t VI_MPAL = 2;
constexpr uint32_t VI_DEBUG = 3;
constexpr uint32_t VI_DEBUG_PAL = 4;
constexpr uint32_t VI_EURGB60 = 5;
constexpr uint32_t VI_INTERLACE = 0;
constexpr uint32_t VI_NON_INTERLACE = 1;
constexpr uint32_t VI_PROGRESSIVE = 2;
// A render mode's viTVmode is format << 2 | scan mode.
constexpr uint32_t VI_TVMODE_NTSC_INT = 0;
constexpr uint32_t VI_TVMODE_NTSC_PROG = 2;
constexpr uint32_t VI_TVMODE_PAL_INT = 4;
constexpr uint32_t VI_TVMODE_MPAL_INT = 8;
constexpr uint32_t VI_TVMODE_EURGB60_INT = 20;
constexpr uint32_t VI_TVMODE_EURGB60_PROG = 22;
constexpr uint32_t VI_XFBMODE_SF = 0;
constexpr uint32_t VI_XFBMODE_DF = 1;
constexpr uint32_t VI_FIELD_ABOVE = 1;
constexpr uint32_t VI_FIELD_BELOW = 0;

// Runs at interrupt level at each retrace with the number of retraces since VIInit.
typedef void (*VIRetraceCallback)(uint32_t retraceCount);

// Starts the retraces (black screen, no frame buffer).
void VIInit();
// Takes the mode's frame-buffer width and height and its rate (50 Hz for PAL, else 59.94 Hz) at the
// next VIFlush.
void VIConfigure(const GXRenderModeObj* rm);
// The frame buffer and black level set since the last flush take effect at the next retrace.
void VIFlush();
void VISetBlack(bool black);
void VISetNextFrameBuffer(void* fb);
void* VIGetNextFrameBuffer();
void* VIGetCurrentFrameBuffer();
// Blocks the calling thread until the next retrace.
void VIWaitForRetrace();
uint32_t VIGetRetraceCount();
uint32_t VIGetTvFormat();
uint32_t VIGetScanMode();
// Whether a component cable is plugged in: never on the host.
uint32_t VIGetDTVStatus();
// The field the next retrace shows in interlaced modes (1 above, 0 below).
uint32_t VIGetNextField();
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback cb);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback cb);
