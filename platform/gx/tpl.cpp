// TPL files read field by field in their byte order (big-endian), every offset checked against the
// file's length.
#include "platform/gx/tpl.h"

#include <cstring>

#include "platform/host/bytes.h"

namespace {

// Checks a texture file's header, then turns single entries into texture objects that point into
// the file image. TPLBind must run first, because its numDescriptors bounds every later lookup.
// Nothing else is cached: each lookup reads the table offset and texture header again.
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kDescriptorSize = 8;
constexpr uint32_t kTextureHeaderSize = 36;

}  // namespace

void TPLBind(TPLPalettePtr pal) {
  if (pal == nullptr) return;
  // Cleared first, so every early return leaves no textures.
  pal->numDescriptors = 0;
  if (pal->image == nullptr || pal->size < kHeaderSize) return;
  host::ByteReader r(pal->image, pal->size, host::Endian::kBig);
  const uint32_t version = r.U32();
  const uint32_t count = r.U32();
  const uint32_t table = r.U32();
  if (!r.ok() || version != TPL_VERSION || table > pal->size) return;
  // table is already known to be within size, so the subtraction cannot wrap, and dividing avoids
  // an overflowing product. Size 100 and table 12 allow 88 / 8 = 11 descriptors.
  if (count > (pal->size - table) / kDescriptorSize) return;
  pal->numDescriptors = count;
}

void TPLGetGXTexObjFromPalette(TPLPalettePtr pal, GXTexObj* obj, uint32_t id) {
  if (obj == nullptr) return;
  // Every failure below returns this empty object.
  std::memset(obj, 0, sizeof *obj);
  if (pal == nullptr || pal->image == nullptr || id >= pal->numDescriptors) return;
  host::ByteReader r(pal->image, pal->size, host::Endian::kBig);
  r.Seek(8);
  const uint32_t table = r.U32();
  r.Seek(static_cast<size_t>(table) + static_cast<size_t>(id) * kDescriptorSize);
  const uint32_t header = r.U32();
  // Comparing header with size first keeps the subtraction from wrapping.
  if (!r.ok() || header > pal->size || pal->size - header < kTextureHeaderSize) return;
  r.Seek(header);
  const uint16_t height = r.U16();
  const uint16_t width = r.U16();
  const uint32_t format = r.U32();
  const uint32_t texels = r.U32();
  const uint32_t wrapS = r.U32();
  const uint32_t wrapT = r.U32();
  r.Skip(12);  // filters and LOD bias
  r.U8();      // edge LOD
  const uint8_t minLod = r.U8();
  const uint8_t maxLod = r.U8();
  if (!r.ok() || width == 0 || height == 0) return;
  const GXBool mipmap = maxLod > minLod ? GX_TRUE : GX_FALSE;
  const uint32_t bytes = GXGetTexBufferSize(width, height, format, mipmap, maxLod);
  if (bytes == 0 || texels > pal->size || pal->size - texels < bytes) return;
  // The texels are passed in place, so the file image must outlive the object. Unknown wrap modes
  // become clamp.
  GXInitTexObj(obj, const_cast<uint8_t*>(pal->image + texels), width, height, static_cast<GXTexFmt>(format),
               wrapS <= GX_MIRROR ? static_cast<GXTexWrapMode>(wrapS) : GX_CLAMP,
               wrapT <= GX_MIRROR ? static_cast<GXTexWrapMode>(wrapT) : GX_CLAMP, mipmap);
}
