// Loading of the compiled-script module "/AI2C_g.rel": the game's scripts compiled to native code in the
// platform's relocatable-module format, read into memory, linked against the executable by the OS module
// linker and started by their prolog, which fills the AI2C entry points.
//
// Host: there is no OS module linker on this host, so a module that is read is reported as not linked;
// the cycle goes on without compiled scripts (the entry points stay null and engine init skips them).
#pragma once

// The module's image on success; null when the file cannot be opened or read, or cannot be linked.
void* LoadModule(const char* path);
// Loads "/AI2C_g.rel" and reports the result.
void LoadAI2C();
