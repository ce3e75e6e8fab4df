// Reads every named entry of a mutated Flash package and opens those that are compressed containers:
// directory, entry ranges, container header, skipped words, images (zlib) and the movie bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "framework/MEMdyn.h"
#include "ui/FlashLoader.h"
#include "ui/GFxHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  CFlashLoader::Initialize();
  CFlashMemorySource source(data, uint32_t(size));
  // The names the seeds use, and the first directory name whatever it is.
  char first[65] = {};
  if (size >= 8 + 64) std::memcpy(first, data + 8, 64);
  const char* names[] = {"menu", "clip", first};
  for (const char* name : names) {
    uint32_t length = 0;
    void* content = CFlashLoader::GetFileContentFromPackage(source, name, &length);
    if (content == nullptr) continue;
    if (CFlashLoader::IsContainer(content, length)) {
      if (CFlashFile* file = CFlashLoader::sm_pInstance->OpenCompressedFile("", name, content, length)) {
        uint8_t buffer[64];
        while (file->Read(buffer, sizeof buffer) > 0) {
        }
        file->Release();
      }
    } else {
      _MEM_Free(content);
    }
  }
  void* image = nullptr;
  uint32_t bytes = 0, w = 0, h = 0;
  CFlashLoader::sm_pInstance->GetTexture("Logo", &image, &bytes, nullptr, &w, &h);
  _MEM_Free(image);
  CFlashLoader::Shutdown();
  return 0;
}
