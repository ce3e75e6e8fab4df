// Relocatable modules: code shipped apart from the program, read into memory and linked against it.
//
// The module file keeps the console's relocatable-module header (32-bit big-endian words): 0 id, 4 and 8
// the module list links, 12 section count, 16 section-info offset, 20 name offset, 24 name size, 28 header
// version (1 to 3), 32 uninitialised-data size, 36 relocation offset, 40 import offset, 44 import size,
// 48 four section bytes, 52 prolog, 56 epilog, 60 unresolved-symbol handler, 64 alignment and 68
// uninitialised-data alignment (version 2 and later), 72 fixed size (version 3 and later).
//
// Host: the module's code is one section holding a shared object for this host, which the dynamic loader
// maps from an anonymous memory file; its imports bind by name to the symbols the program exports. The
// prolog, epilog and unresolved words hold the file offset of the symbol's zero-terminated name (0 = none),
// since the loaded functions' addresses do not fit the header's 32-bit words. Each section-info entry is
// {u32 offset (bit 0 = executable), u32 size}; the code section is the only one with a size.
#pragma once

#include <cstdint>

// ---- Header ---------------------------------------------------------------------------------------

// The header words as read from a module image.
struct OSModuleHeaderInfo {
  uint32_t id;
  uint32_t numSections;
  uint32_t sectionInfoOffset;
  uint32_t nameOffset;
  uint32_t nameSize;
  uint32_t version;
  uint32_t bssSize;
  uint32_t relOffset;
  uint32_t impOffset;
  uint32_t impSize;
  uint32_t prolog;
  uint32_t epilog;
  uint32_t unresolved;
  uint32_t align;     // version 2 and later, else 0
  uint32_t bssAlign;  // version 2 and later, else 0
  uint32_t fixSize;   // version 3 and later, else 0
};

// Byte size of the header of each version.
constexpr uint32_t OS_MODULE_HEADER_SIZE_V1 = 64;
constexpr uint32_t OS_MODULE_HEADER_SIZE_V2 = 72;
constexpr uint32_t OS_MODULE_HEADER_SIZE_V3 = 76;

// Reads the header words of an image of `length` bytes; false when the image is shorter than its header.
bool OSReadModuleHeader(const void* module, uint32_t length, OSModuleHeaderInfo* info);

// Host: checks everything the link relies on without loading anything: a version of 1 to 3, the header,
// section table, name, and every named symbol inside the image, one code section inside the image that
// holds a shared object for this host's machine. On success gives the code section's offset and size.
bool OSHostCheckModule(const void* module, uint32_t length, uint32_t* codeOffset, uint32_t* codeSize);

// Host: whether a module that OSHostCheckModule accepts was built as this program was, with or without the
// address sanitizer (its shared object then imports the sanitizer's "__asan_" functions). A sanitised
// module needs the sanitizer's runtime loaded first, and the dynamic loader ends a program without it; an
// unsanitised one in a sanitised program goes unchecked. False with what differs in *why otherwise.
bool OSHostModuleFitsProgram(const void* module, uint32_t length, const char** why);

// ---- Linking --------------------------------------------------------------------------------------

// Links a module read into memory: checks it, loads its code, binds its imports against the program and
// finds its prolog, epilog and unresolved-symbol handler; zeroes the uninitialised-data area of the
// header's size. False when the module is damaged, not for this host, names a function it lacks or
// imports a symbol the program does not have; nothing is then left loaded. OSLink takes every version,
// OSLinkFixed version 3 and later.
// Host: the image's byte length is passed, so that every offset of the header is checked against it.
bool OSLink(void* module, void* bss, uint32_t length);
bool OSLinkFixed(void* module, void* bss, uint32_t length);
// Unloads a linked module; false when the module is not linked.
bool OSUnlink(void* module);

// Host: the linked module's functions named by its header, null when the header names none or the
// module is not linked. The prolog and epilog take nothing and return nothing.
using OSModuleFunction = void (*)();
OSModuleFunction OSHostGetModuleProlog(const void* module);
OSModuleFunction OSHostGetModuleEpilog(const void* module);
OSModuleFunction OSHostGetModuleUnresolved(const void* module);
