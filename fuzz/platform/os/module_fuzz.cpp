// Checks a mutated relocatable-module file the way the linker does before it loads anything: header words,
// section table, name, symbol names and the code section's shared-object identity, all against the file,
// and whether the shared object was built as the program was.
#include <cstddef>
#include <cstdint>

#include "platform/os/os_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  const uint32_t length = static_cast<uint32_t>(size);
  OSModuleHeaderInfo info;
  OSReadModuleHeader(data, length, &info);
  uint32_t offset = 0;
  uint32_t codeSize = 0;
  if (OSHostCheckModule(data, length, &offset, &codeSize)) {
    // A module that passes lies wholly inside the file.
    if (offset > length || codeSize > length - offset) __builtin_trap();
    // The build check reads the shared object's section headers and dynamic symbols, bounded by it.
    const char* why = nullptr;
    OSHostModuleFitsProgram(data, length, &why);
  }
  return 0;
}
