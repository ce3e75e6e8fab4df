// A JPEG file given to the Flash kit's default image creator, as a movie's image file is: the image made
// (if any) is released with its info.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/flash/gfx.h"
#include "tools/kits/memory_file.h"

namespace {

class BytesOpener final : public GFxFileOpener {
 public:
  explicit BytesOpener(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  GFile* OpenFile(const char*) override { return new kitwriter::MemoryFile(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  BytesOpener opener(std::vector<uint8_t>(data, data + size));
  GFxImageCreateInfo info;
  info.Type = GFxImageCreateInfo::Input_File;
  info.pFileName = "image.jpg";
  info.pFileOpener = &opener;
  GFxImageCreator creator;
  if (GImageInfoBase* image = creator.CreateImage(info)) image->Release();
  return 0;
}
