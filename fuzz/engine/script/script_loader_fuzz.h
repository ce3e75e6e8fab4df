// Shared body of the script data fuzz targets: the input becomes one archive file that a loader reads in
// the raw form and again as a pre-built load stream's binary form; the records it makes are freed and
// the references it records dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/BIGfile_testing.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/LOAref.h"
#include "engine/script/AI.h"
#include "framework/MEMdyn.h"
#include "fuzz/engine/base/archive_fuzz_support.h"
#include "tools/bigwriter.h"

namespace script_fuzz {

constexpr uint32_t kKey = 0x100;

template <typename Load, typename Free>
int Run(const uint8_t* data, size_t size, Load load, Free free) {
  AI_ResolveEnums();
  BFManager& manager = fuzz_archive::StartInput();
  const std::string file(reinterpret_cast<const char*>(data), size);
  for (int binary = 0; binary < 2; ++binary) {
    LOA_gb_SpeedMode = static_cast<uint32_t>(binary);
    tools::BigWriter writer;
    if (binary != 0) {
      tools::LoadStreamWriter stream;
      stream.AddFile(kKey, file);
      writer.AddLoadStream(kKey, stream.Build());
    } else {
      writer.AddFile(kKey, file);
    }
    const std::string image = writer.Build();
    BIGfile_MountMemoryFileForTesting("script.bf", image.data(), image.size());
    if (BFArchive* archive = manager.OpenArchive("script.bf", 1)) {
      if (binary != 0) manager.BeginSpeedMode(kKey);
      const uintptr_t record = load(kKey);
      if (binary != 0) manager.EndSpeedMode();
      LOA_ResetRing();
      if (record != 0) free(record);
      manager.CloseArchive(archive);
    }
    BIGfile_MountMemoryFileForTesting("script.bf", nullptr, 0);
  }
  BFManager::sm_pInstance = nullptr;
  LOA_gb_SpeedMode = 1;
  return 0;
}

}  // namespace script_fuzz
