// The module packer: wraps a shared object for this host into a relocatable-module file, the form in
// which the disc carries the compiled scripts ("/AI2C_g.rel").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

struct ModuleOptions {
  uint32_t id = 1;
  uint32_t version = 3;  // 1 to 3: which header words follow the unresolved-symbol handler
  std::string name = "AI2C_g";
  // The symbols the header names; an empty name leaves the header word 0.
  std::string prolog = "_prolog";
  std::string epilog = "_epilog";
  std::string unresolved = "_unresolved";
  uint32_t bssSize = 0;
  uint32_t align = 32;
  uint32_t bssAlign = 32;
};

// The module file: header, a section table whose one sized section holds the shared object, the name
// and the symbol names, the code section aligned on 32 bytes.
std::string PackModule(std::string_view sharedObject, const ModuleOptions& options);

// Byte offsets of the header words, for tests that damage a module on purpose.
constexpr uint32_t kModuleNumSections = 12;
constexpr uint32_t kModuleSectionInfo = 16;
constexpr uint32_t kModuleVersion = 28;
constexpr uint32_t kModuleBssSize = 32;
constexpr uint32_t kModuleProlog = 52;

}  // namespace tools
