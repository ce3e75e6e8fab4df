// A small synchronous reader for disc files outside the archive (the save banner's image, classifier
// data, videos): it keeps a 16 KB window of the file, read in whole 32-byte-aligned windows with a
// prioritised asynchronous read on which it waits, and copies sequential reads out of it.
#pragma once

#include <cstdint>

#include "platform/dvd/dvd.h"

constexpr uint32_t GC_Cul_WindowSize = 0x4000;
constexpr uint32_t GC_Cul_NoWindow = 0x0FFFFFFF;

struct GC_file {
  DVDFileInfo st_Info;
  uint32_t ul_Position;     // offset of the next byte to read
  uint32_t ul_Length;       // the file's length
  uint32_t ul_WindowStart;  // file offset of the window's first byte; GC_Cul_NoWindow when empty
  uint32_t ul_WindowEnd;    // file offset just past the window's last valid byte; 0 when empty
  uint8_t* puc_Window;      // GC_Cul_WindowSize bytes aligned on 32
  // Host: the path it was opened with, for the messages (the console's named no file).
  char ac_Path[64];
};

// The record, or null (the mode is ignored).
GC_file* GC_fOpen(const char* path, const char* mode);
void GC_fClose(GC_file* file);
// The bytes copied: the requested size, fewer when the end of the file or a read error cut the copy
// short (the console reported the requested size), 0 when nothing could be read.
uint32_t GC_fRead(GC_file* file, void* destination, uint32_t size);
// Moves the drive's head to the file; its length, 0 when it cannot be opened.
uint32_t GC_fTouch(const char* path);
