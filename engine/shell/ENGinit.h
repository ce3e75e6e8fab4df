// Engine init and close, in their layers: display memory and the time manager once for the program,
// then per start/stop cycle the application (engine singletons and modules), the engine (engine callback
// and script module), the archive's default keys and audio, and after the frame loop the reverse.
#pragma once

#include <cstdint>

// Display memory: one zero-filled block cut into the renderer's after-effects memory, the GX command
// FIFO and the software-compute memory; it doubles as the archive's load buffer.
constexpr uint32_t GXI_AfterFXMemorySize = 2969600;
constexpr uint32_t GXI_DefaultFIFOSize = 262144;
constexpr uint32_t ENG_Cul_SoftComputeSize = 62144;
constexpr uint32_t ENG_Cul_BigBufferSize =
    GXI_AfterFXMemorySize + GXI_DefaultFIFOSize + ENG_Cul_SoftComputeSize;
// The part of the block that the archive's temporary reads keep while a load stream is read.
constexpr uint32_t ENG_Cul_TmpBufferSize = 0x200000;

extern uint32_t SIZE_BIG_BUFFER;
extern uint32_t size_SOFT_Compute;
extern char* SOFT_gpc_BigBuffer;
extern char* g_pstAfterFXMemory;
extern char* DefaultFifo;
extern char* SOFT_gp_Compute;

// The archive's temporary buffer inside the display block (speed mode) and its position.
extern char* BIG_gp_GlobalTmpBuffer;
extern int32_t BIG_gi_GlobalTmpBufferPos;

// Fills the hook tables through which the base modules reach the shell's services (the disc-error wait,
// the console-request check, the loader's yield point, the handle and timer marks, the save banner's
// language) and through which the script runtime and the display device call back into it (the world
// step and the first-frame callbacks, the HOME Button Menu service). Display and application init call
// it; calling it again changes nothing.
void ENG_InitHooks();
// The shell's own tables, through which its lower parts call up (OBJhooks.h, WORhooks.h, cLoaderHooks.h);
// ENG_InitHooks fills them.
void ENG_FillShellHooks();
// Display memory, text module and time manager; called once by main.
void ENG_InitDisplay();
// Engine singletons and modules; once per cycle.
void ENG_InitApplication();
void ENG_CloseApplication();
// The engine callback and the script module's start; its stop.
void ENG_InitEngine();
void ENG_CloseEngine();
// Reads the opened archive's default keys; the name is not used.
void ENG_LoadEngineData(const char* archiveName);
// Starts audio (start, then the sound project); stops it.
void ENG_InitAudio();
void ENG_CloseAudio();
