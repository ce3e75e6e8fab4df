// Test and fuzz access to the archive's file layer: files served from memory instead of the disc.
#pragma once

#include <cstddef>

// Serves a disc file from memory: a path whose disc part (after the drive name, in either separator)
// equals the name, ignoring case, reads these bytes. The bytes must outlive the archive; a null data
// pointer removes the file.
void BIGfile_MountMemoryFileForTesting(const char* name, const void* data, size_t size);
