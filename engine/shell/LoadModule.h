// Loading of the compiled-script module "/AI2C_g.rel": the game's scripts compiled to native code in the
// platform's relocatable-module format, read into memory, linked against the executable by the OS module
// linker and started by their prolog, which fills the AI2C entry points.
#pragma once

// The module's image on success; null when the file cannot be opened or read, or cannot be linked.
void* LoadModule(const char* path);
// Reports the unload, runs the module's epilog, unlinks it and frees its image; nothing for null.
void UnloadModule(void* module);
// Loads "/AI2C_g.rel" and reports the result. False when the module is missing or does not link: the
// engine cannot run without it, so start-up stops.
bool LoadAI2C();
// Host: unloads the module that LoadAI2C loaded; nothing when none is loaded. Each start/stop cycle loads
// the module again, so the cycle's end unloads its copy, shut down with the engine, instead of leaving it
// mapped for ever.
void UnloadAI2C();
