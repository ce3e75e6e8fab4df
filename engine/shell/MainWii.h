// The program's start: the command-line options, the start/stop cycle that takes the engine from
// application init through the strap screen, the script module, the archive, audio and the intro video
// into the frame loop and back down, the start-up banner, and the byte-order helpers that the loader and
// the script data readers share. Everything here runs on the main thread.
#pragma once

#include <cstdint>

// The archive name; at most 255 characters (a longer "--bigfile-" name is cut there).
extern char Wii_gasz_BigFile[256];
constexpr const char* MAI_Csz_DefaultBigFile = "KV_bin_wii.bf";

// Option flags that nothing else in the engine reads.
extern int32_t LOG_gb_IsDebuggerAttached;
extern int32_t g_bUseWiiProfile;
extern int32_t g_bDisplayFramerate;
// The compiled-script module is used; only printed in the banner.
extern const int32_t g_bAI2CActive;
// 0 while a cycle's start-up runs, 1 from the start of audio until the next cycle begins.
extern int32_t ENG_gb_IsEngineInit;

// Sets speed mode and the default archive name, then applies every argument that begins with '-' to
// every option of the table; other arguments are ignored.
void MAI_ReadCommandLine(int argc, char** argv);

// Prints the start-up banner.
void MAI_PrintBanner();

// Brings the process up after OSInit, as the program does before its start/stop cycle: memory and the
// core framework, video memory and the ROM font, the command-line options, the disc, pads and reset
// handling, the display device and the disc-error watcher. Input traces play by the engine's frames.
void MAI_StartProcess(int argc, char** argv);

// Runs the start/stop cycle, repeated while ENG_gb_ForceEndEngine is set when a cycle ends; returns 0,
// or the program's exit code when start-up stopped: MAI_Ci_ExitNoScriptModule when the compiled-script
// module is missing, does not link or was built for another build of the program, or when the disc
// directory does not exist; MAI_Ci_ExitNoArchive (the fatal stop's code) when the archive is missing,
// cannot be read or is damaged. A universe, world list or world found damaged later is the fatal stop too.
constexpr int MAI_Ci_ExitNoScriptModule = 3;
constexpr int MAI_Ci_ExitNoArchive = 85;
int gamecubeMainThread();

// Reverse the byte order of every 32-bit (16-bit) unit of a buffer of n bytes in place; nothing happens
// for a null buffer or n <= 0. With n not a multiple of the unit, the last unit keeps only its first
// n mod unit bytes (the others become 0) before it is swapped, so the buffer must extend to the next
// multiple of the unit. (SwapByte, which they use, is the loader's: engine/base/LOAread.h.)
void FlipEndian_32(void* buffer, int32_t n);
void FlipEndian_16(void* buffer, int32_t n);
// 1: the retail build.
int32_t IsMasterBuild();
