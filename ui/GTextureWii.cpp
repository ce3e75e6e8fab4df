// GX textures of the Flash renderer: kit images turned into GX tiles, with power-of-two resampling, box
// filtered mipmaps, compressed-block conversion and partial updates of updatable textures. Every read of
// an image stays inside the bytes the image says it holds.
#include <cstring>

#include "platform/os/os.h"
#include "ui/GRendererWii.h"

namespace {

// One row ties an image format to its GX format. kind picks the tile layout in the size, tiling
// and offset code: 0 for compressed blocks, 1 for one byte a texel, 4 for four.
struct FormatRow {
  GXTexFmt gx;
  int kind;
  int bytes;  // source bytes a pixel (0 compressed)
  bool alphaOnly;
};

bool FormatFor(int format, FormatRow* row) {
  switch (format) {
    case GImageBase::Image_ARGB_8888:
      *row = {GX_TF_RGBA8, 4, 4, false};
      return true;
    // Three source bytes widen to a four-byte texel, so kind and bytes differ here. InitTexture
    // relies on that difference to send these images through the resampler even when their size
    // already fits.
    case GImageBase::Image_RGB_888:
      *row = {GX_TF_RGBA8, 4, 3, false};
      return true;
    case GImageBase::Image_A_8:
      *row = {GX_TF_I8, 1, 1, true};
      return true;
    case GImageBase::Image_DXT1:
      *row = {GX_TF_CMPR, 0, 0, false};
      return true;
    default:
      return false;
  }
}

bool IsCompressed(int format) { return format == 10 || format == 11 || format == 12; }

// The smallest power of two not below n, doubling no further once past 512.
int PowerOfTwo(int n) {
  // The result is capped at 1024: 300 gives 512, 600 gives 1024, and 1500 also gives 1024, so a
  // larger uncompressed image is scaled down.
  int p = 1;
  while (p < n && p <= 512) p *= 2;
  return p;
}

int Half(int n) { return n > 1 ? n / 2 : 1; }

int RoundUp(int n, int m) { return (n + m - 1) / m * m; }

// The byte offset of texel (x, y) in a tiled level of width w; for kind 4 the alpha-red pair.
uint32_t TexelOffset(int kind, int w, int x, int y) {
  if (kind == 1) {
    const int tilesPerRow = (w + 7) / 8;
    return uint32_t(((y / 4) * tilesPerRow + x / 8) * 32 + (y % 4) * 8 + x % 8);
  }
  const int tilesPerRow = (w + 3) / 4;
  return uint32_t(((y / 4) * tilesPerRow + x / 4) * 64 + 2 * ((y % 4) * 4 + x % 4));
}

// Resamples kit formats 1 and 2 to 4 bytes a pixel and format 9 to 1 byte; null for others.
uint8_t* SoftwareResample(int format, int width, int height, int pitch, const uint8_t* data, int newWidth,
                          int newHeight) {
  GRenderer::ResizeImageType type;
  int bytes = 4;
  switch (format) {
    case GImageBase::Image_ARGB_8888:
      type = GRenderer::ResizeRgbaToRgba;
      break;
    case GImageBase::Image_RGB_888:
      type = GRenderer::ResizeRgbToRgba;
      break;
    case GImageBase::Image_A_8:
      type = GRenderer::ResizeGray;
      bytes = 1;
      break;
    default:
      return nullptr;
  }
  // The caller owns the returned block and gives it back with GMemory::Free. Its rows are tightly
  // packed, newWidth * bytes apart.
  auto* out = static_cast<uint8_t*>(GMemory::Alloc(size_t(newWidth) * size_t(newHeight) * size_t(bytes)));
  if (out == nullptr) return nullptr;
  if (!GRenderer::ResizeImage(out, newWidth, newHeight, newWidth * bytes, data, width, height, pitch, type)) {
    GMemory::Free(out);
    return nullptr;
  }
  return out;
}

}  // namespace

// Halves a level in place: 2 × 2 box averages, or pairs along a single row or column (truncated).
void GRendererWiiImpl::MakeNextMiplevel(unsigned* width, unsigned* height, unsigned char* data, int kind) {
  const unsigned bpp = kind == 1 ? 1u : kind == 3 ? 3u : 4u;
  const unsigned w = *width, h = *height;
  const unsigned nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
  // True when both sides really halve. An 8 × 1 level fails it, because nh stays 1, and takes the
  // pairwise branch. The sizes are expected to be powers of two, as InitTexture passes them.
  if (w == nw * 2 && h == nh * 2) {
    for (unsigned y = 0; y < nh; ++y)
      for (unsigned x = 0; x < nw; ++x)
        for (unsigned b = 0; b < bpp; ++b) {
          const unsigned char* s = data + ((2 * y) * w + 2 * x) * bpp + b;
          const unsigned sum = s[0] + s[bpp] + s[w * bpp] + s[w * bpp + bpp];
          // Writing into the same buffer works because output texel (x, y) never lies beyond its
          // first source texel (2x, 2y), so texels still to be read are untouched.
          data[(y * nw + x) * bpp + b] = static_cast<unsigned char>(sum / 4);
        }
  } else {
    // A single row (or column): neighbours along it.
    const unsigned n = w > 1 ? nw : nh;
    const unsigned from = w > 1 ? w : h;
    for (unsigned i = 0; i < n; ++i)
      for (unsigned b = 0; b < bpp; ++b) {
        const unsigned a = data[(2 * i) * bpp + b];
        // At the end of the line the texel is paired with itself, so a 1 × 1 level keeps its value
        // and its size.
        const unsigned c = 2 * i + 1 < from ? data[(2 * i + 1) * bpp + b] : a;
        data[i * bpp + b] = static_cast<unsigned char>((a + c) / 2);
      }
  }
  *width = nw;
  *height = nh;
}

GTextureWiiImpl::GTextureWiiImpl(GRendererWiiImpl* renderer) : m_pRenderer(renderer) {
  if (renderer != nullptr) renderer->LinkTexture(this);
}

// Storage goes first, because ReleaseTexture waits for pending draws. After RemoveFromRenderer the
// renderer pointer is null and Unlink does nothing.
GTextureWiiImpl::~GTextureWiiImpl() {
  ReleaseTexture();
  Unlink();
  GMemory::Free(m_ppHandlers);
}

void GTextureWiiImpl::Unlink() {
  if (m_pRenderer != nullptr) m_pRenderer->UnlinkTexture(this);
}

GRenderer* GTextureWiiImpl::GetRenderer() const { return m_pRenderer; }

// The array grows 4, 8, 16 and so on. A handler added twice is stored twice and called twice, and
// each removal takes out one entry.
void GTextureWiiImpl::AddChangeHandler(ChangeHandler* handler) {
  if (handler == nullptr) return;
  if (m_ulHandlerCount == m_ulHandlerCapacity) {
    const uint32_t cap = m_ulHandlerCapacity == 0 ? 4 : m_ulHandlerCapacity * 2;
    auto** p = static_cast<ChangeHandler**>(GMemory::Realloc(m_ppHandlers, cap * sizeof(ChangeHandler*)));
    // The old array is still held in m_ppHandlers when growing fails; the new handler is then
    // dropped without notice.
    if (p == nullptr) return;
    m_ppHandlers = p;
    m_ulHandlerCapacity = cap;
  }
  m_ppHandlers[m_ulHandlerCount++] = handler;
}

void GTextureWiiImpl::RemoveChangeHandler(ChangeHandler* handler) {
  for (uint32_t i = 0; i < m_ulHandlerCount; ++i) {
    if (m_ppHandlers[i] != handler) continue;
    // Closing the gap by shifting keeps the remaining handlers in the order they were added.
    for (uint32_t j = i + 1; j < m_ulHandlerCount; ++j) m_ppHandlers[j - 1] = m_ppHandlers[j];
    --m_ulHandlerCount;
    return;
  }
}

void GTextureWiiImpl::CallHandlers(ChangeType type) {
  for (uint32_t i = 0; i < m_ulHandlerCount; ++i) m_ppHandlers[i]->OnChange(m_pRenderer, type);
}

// Leaves the texture empty. With m_ulStorageSize at 0, Update returns early until updatable
// storage is created again. Handlers are not told here; callers do that once the new state is in
// place.
void GTextureWiiImpl::ReleaseTexture() {
  // Draws still waiting in the pipe may read the storage.
  if (m_pStorage != nullptr) GXDrawDone();
  GMemory::FreeAligned(m_pStorage);
  m_pStorage = nullptr;
  m_ulAllocatedBytes = 0;
  m_iWidth = m_iHeight = 0;
  m_ulStorageSize = 0;
}

void GTextureWiiImpl::RemoveFromRenderer() {
  GRendererWiiImpl* renderer = m_pRenderer;
  if (RefCount != 0) {
    // Holds the object alive while handlers run, since one of them may drop the last outside
    // reference.
    AddRef();
    ReleaseTexture();
    // Handlers are called before m_pRenderer is cleared, so OnChange still receives the renderer
    // the texture belonged to.
    CallHandlers(Change_TextureDestroyed);
    if (renderer != nullptr) renderer->UnlinkTexture(this);
    m_pRenderer = nullptr;
    // This may destroy the object, so no member may be touched after it.
    Release();
  } else {
    if (renderer != nullptr) renderer->UnlinkTexture(this);
    m_pRenderer = nullptr;
  }
}

// Sizes count whole tiles, so small levels still take a full one. Kind 0 uses 32 bytes for each 8
// × 8 texels: 12 × 4 gives 2 * 1 * 32 = 64. Kind 1 rounds to 8 × 4: 10 × 5 gives 16 * 8 = 128.
// Kind 4 rounds to 4 × 4: 5 × 5 gives 8 * 8 * 4 = 256.
uint32_t GTextureWiiImpl::GetTextureSize(int kind, int width, int height) {
  if (kind == 0) return uint32_t(((width + 7) / 8) * ((height + 7) / 8) * 32);
  if (kind == 1) return uint32_t(RoundUp(width, 8) * RoundUp(height, 4));
  return uint32_t(RoundUp(width, 4) * RoundUp(height, 4) * kind);
}

// Reorders a row-by-row image into tiles four rows high and returns the address just past them, so
// mip levels can be written one after another. An unknown kind writes nothing and returns dst
// unchanged.
uint8_t* GTextureWiiImpl::LoadTextureTile(uint8_t* dst, const uint8_t* src, int width, int height, int kind,
                                          int pitch) {
  int tw, tileBytes;
  switch (kind) {
    case 4:
      tw = 4, tileBytes = 64;
      break;
    case 2:
      tw = 4, tileBytes = 32;
      break;
    case 1:
      tw = 8, tileBytes = 32;
      break;
    default:
      return dst;
  }
  const int tilesX = (width + tw - 1) / tw, tilesY = (height + 3) / 4;
  for (int ty = 0; ty < tilesY; ++ty)
    for (int tx = 0; tx < tilesX; ++tx) {
      uint8_t* tile = dst + (ty * tilesX + tx) * tileBytes;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < tw; ++x) {
          const int px = tx * tw + x, py = ty * 4 + y;
          // Tile positions beyond the image are left as they were, which is why InitTexture zeroes
          // the storage first.
          if (px >= width || py >= height) continue;
          if (kind == 4) {
            const uint8_t* s = src + py * pitch + px * 4;
            uint8_t* t = tile + 2 * (4 * y + x);
            // A 64-byte RGBA8 tile holds sixteen alpha-red pairs in its first half and sixteen
            // green-blue pairs in its second, hence the 32-byte step.
            t[0] = s[3];
            t[1] = s[0];
            t[32] = s[1];
            t[33] = s[2];
          } else if (kind == 2) {
            uint8_t* t = tile + 2 * (4 * y + x);
            t[0] = src[py * pitch + px];
            t[1] = 255;
          } else {
            tile[8 * y + x] = src[py * pitch + px];
          }
        }
    }
  return dst + tilesX * tilesY * tileBytes;
}

// Source blocks of 4 × 4 texels run row by row, while GX groups them in fours as 8 × 8 tiles. At
// width 16, source block 2 of the first row (byte 16) opens the second group and lands at byte 32.
void GTextureWiiImpl::ConvertCompressed(uint8_t* dst, const uint8_t* src, int width, int height) {
  const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
  const int groupsX = (blocksX + 1) / 2, groupsY = (blocksY + 1) / 2;
  for (int gy = 0; gy < groupsY; ++gy)
    for (int gx = 0; gx < groupsX; ++gx)
      for (int k = 0; k < 4; ++k) {
        const int bx = gx * 2 + (k & 1), by = gy * 2 + (k >> 1);
        uint8_t* d = dst + ((gy * groupsX + gx) * 4 + k) * 8;
        // A level with an odd number of blocks fills its last group partly; the skipped places
        // keep the zeroes set by the caller.
        if (bx >= blocksX || by >= blocksY) continue;
        const uint8_t* s = src + (by * blocksX + bx) * 8;
        // The two 16-bit endpoint colours are little-endian in the source and big-endian for GX,
        // so their bytes swap.
        d[0] = s[1];
        d[1] = s[0];
        d[2] = s[3];
        d[3] = s[2];
        for (int i = 4; i < 8; ++i) {
          const uint8_t v = s[i];
          // GX keeps the leftmost texel in the top two bits, the source in the lowest two, so the
          // four indices are reversed: 0x1B becomes 0xE4.
          d[i] = static_cast<uint8_t>(((v & 0x03) << 6) | ((v & 0x0C) << 2) | ((v & 0x30) >> 2) | ((v & 0xC0) >> 6));
        }
      }
}

// The old texture is released before the image is checked, so a refused image leaves this one
// empty and the handlers uncalled. A null image is a valid way to empty the texture and does
// notify them.
bool GTextureWiiImpl::InitTexture(GImageBase* image, int targetWidth, int targetHeight) {
  ReleaseTexture();
  if (image == nullptr) {
    CallHandlers(Change_DataChange);
    return true;
  }
  FormatRow row;
  if (!FormatFor(image->Format, &row) || image->pData == nullptr || image->Width == 0 || image->Height == 0)
    return false;
  const int iw = int(image->Width), ih = int(image->Height);
  const bool compressed = IsCompressed(image->Format);
  // The image must hold the rows it claims.
  if (!compressed && (image->Pitch < image->Width * unsigned(row.bytes) ||
                      uint64_t(image->Pitch) * (image->Height - 1) + image->Width * unsigned(row.bytes) > image->DataSize))
    return false;
  const int pw = PowerOfTwo(iw), ph = PowerOfTwo(ih);
  // Blocks cannot be resampled here, so a compressed image with a side above the 1024 cap is
  // refused instead of scaled.
  if (compressed && (iw > pw || ih > ph)) return false;
  const bool mipmapped = image->MipMapCount > 1;
  uint32_t size = GetTextureSize(row.kind, pw, ph);
  // Room is made for the whole chain down to 1 × 1, whatever count the image gives. An 8 × 8 alpha
  // image needs 64 + 32 + 32 + 32 = 160 bytes, as the small levels each fill one tile.
  if (mipmapped)
    for (int w = pw, h = ph; w > 1 || h > 1;) {
      w = Half(w), h = Half(h);
      size += GetTextureSize(row.kind, w, h);
    }
  // GX reads texture data from 32-byte aligned addresses.
  auto* storage = static_cast<uint8_t*>(GMemory::AllocAligned(size, 32));
  if (storage == nullptr) return false;
  std::memset(storage, 0, size);
  uint8_t* end = storage + size;

  int levels = 0;  // 0: no level count
  // The source bytes can be tiled directly when neither the size nor the bytes per pixel change.
  const bool inPlace = pw == iw && ph == ih && row.kind == row.bytes;
  if (!compressed && !inPlace) {
    uint8_t* buf = SoftwareResample(image->Format, iw, ih, int(image->Pitch), image->pData, pw, ph);
    if (buf == nullptr) {
      GMemory::FreeAligned(storage);
      return false;
    }
    const int bpp = row.kind == 1 ? 1 : 4;
    uint8_t* dst = LoadTextureTile(storage, buf, pw, ph, row.kind, pw * bpp);
    if (mipmapped) {
      levels = 1;
      unsigned w = unsigned(pw), h = unsigned(ph);
      while (w > 1 || h > 1) {
        // This overwrites buf with the smaller level, so each level must be tiled before the next
        // is made. The result is tightly packed, hence the pitch of w * bpp below.
        GRendererWiiImpl::MakeNextMiplevel(&w, &h, buf, row.kind == 1 ? 1 : 4);
        dst = LoadTextureTile(dst, buf, int(w), int(h), row.kind, int(w) * bpp);
        ++levels;
      }
    }
    GMemory::Free(buf);
  } else if (!compressed && !mipmapped) {
    LoadTextureTile(storage, image->pData, iw, ih, row.kind, int(image->Pitch));
  } else {
    // Compressed images, and mipmapped ones that need no resampling, bring their own levels, which
    // are copied instead of computed.
    uint8_t* dst = storage;
    levels = int(image->MipMapCount);
    for (unsigned level = 0; level < image->MipMapCount; ++level) {
      unsigned w = 0, h = 0, bytes = 0;
      uint8_t* data = image->GetMipMapLevelData(level, &w, &h, &bytes);
      if (data == nullptr) break;
      const uint32_t need = GetTextureSize(row.kind, int(w), int(h));
      // Stops at the end of the storage when the image names more levels than the chain has room
      // for.
      if (need > uint32_t(end - dst)) break;
      if (compressed) {
        ConvertCompressed(dst, data, int(w), int(h));
        dst += need;
      } else {
        dst = LoadTextureTile(dst, data, int(w), int(h), row.kind, int(bytes / (h != 0 ? h : 1)));
      }
    }
  }

  m_pStorage = storage;
  m_ulAllocatedBytes = size;
  // The reported size is the requested or original one, while the GX object gets the power-of-two
  // size: a 300-wide image reports 300 and is stored 512 wide.
  m_iWidth = targetWidth != 0 ? targetWidth : iw;
  m_iHeight = targetHeight != 0 ? targetHeight : ih;
  m_bAlphaOnly = row.alphaOnly;
  GXInitTexObj(&m_TexObj, storage, uint16_t(pw), uint16_t(ph), row.gx, GX_CLAMP, GX_CLAMP,
               levels != 0 ? GX_TRUE : GX_FALSE);
  // The highest level of detail is the index of the last level, so four levels give 3.
  if (levels != 0)
    GXInitTexObjLOD(&m_TexObj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, float(levels - 1), -0.5f, GX_FALSE, GX_FALSE,
                    GX_ANISO_1);
  // The GPU reads main memory, not the CPU cache, so the tiles must be written back before a draw
  // uses them.
  DCFlushRange(storage, size);
  CallHandlers(Change_DataChange);
  return true;
}

// Creates blank storage for Update to fill. Arguments are checked before the release, so a refused
// request keeps the old texture. mipMaps counts the levels below the base: 16 × 8 alpha with 2
// takes 128 + 32 + 32 = 192 bytes.
bool GTextureWiiImpl::InitTexture(int width, int height, GImageBase::ImageFormat format, int mipMaps,
                                  int targetWidth, int targetHeight) {
  if (width > 1024 || height > 1024 || width <= 0 || height <= 0 || mipMaps < 0) return false;
  FormatRow row;
  // Update writes single texels and has no path for compressed blocks.
  if (format == GImageBase::Image_DXT1 || !FormatFor(format, &row)) return false;
  ReleaseTexture();
  m_bAlphaOnly = row.alphaOnly;
  m_iWidth = targetWidth != 0 ? targetWidth : width;
  m_iHeight = targetHeight != 0 ? targetHeight : height;
  uint32_t size = GetTextureSize(row.kind, width, height);
  for (int i = 0, w = width, h = height; i < mipMaps; ++i) {
    w = Half(w), h = Half(h);
    size += GetTextureSize(row.kind, w, h);
  }
  auto* storage = static_cast<uint8_t*>(GMemory::AllocAligned(size, 32));
  if (storage == nullptr) {
    m_iWidth = m_iHeight = 0;
    return false;
  }
  // Update leaves alpha alone for three-byte sources, so it is set to opaque once here.
  std::memset(storage, format == GImageBase::Image_RGB_888 ? 0xFF : 0, size);
  m_pStorage = storage;
  m_ulAllocatedBytes = size;
  m_iStorageWidth = width;
  m_iStorageHeight = height;
  // A non-zero value here is what marks the texture as updatable.
  m_ulStorageSize = size;
  // This value means there is no fence to wait for.
  m_ulFence = 0xFFFFFFFFu;
  GXInitTexObj(&m_TexObj, storage, uint16_t(width), uint16_t(height), row.gx, GX_CLAMP, GX_CLAMP,
               mipMaps != 0 ? GX_TRUE : GX_FALSE);
  if (mipMaps != 0)
    GXInitTexObjLOD(&m_TexObj, GX_LIN_MIP_LIN, GX_LINEAR, 0.0f, float(mipMaps), -0.5f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  CallHandlers(Change_DataChange);
  return true;
}

void GTextureWiiImpl::Update(int level, int n, const UpdateRect* rects, const GImageBase* image) {
  if (m_pStorage == nullptr || m_ulStorageSize == 0 || image == nullptr || image->pData == nullptr ||
      rects == nullptr || level < 0)
    return;
  int texel = 0;
  if (image->Format == GImageBase::Image_ARGB_8888) texel = 4;
  else if (image->Format == GImageBase::Image_RGB_888) texel = 3;
  else if (image->Format == GImageBase::Image_A_8) texel = 1;
  // Alpha images go only into alpha textures. Three- and four-byte images share a layout, so
  // either may update a colour texture.
  if (texel == 0 || (texel == 1) != m_bAlphaOnly) return;
  const int kind = texel == 1 ? 1 : 4;
  // The GPU must have finished with the old texels before they are overwritten.
  if (m_ulFence != 0xFFFFFFFFu && m_pRenderer != nullptr && m_pRenderer->GetRenderSync() != nullptr)
    m_pRenderer->GetRenderSync()->WaitFence(m_ulFence);
  // Finds the level by adding up the larger ones: for a 16 × 16 colour texture, level 1 starts at
  // 16 * 16 * 4 = 1024 and is 8 × 8. A level that does not fit in the storage is refused.
  uint32_t offset = 0;
  int lw = m_iStorageWidth, lh = m_iStorageHeight;
  for (int i = 0; i < level; ++i) {
    offset += GetTextureSize(kind, lw, lh);
    lw = Half(lw), lh = Half(lh);
  }
  const uint32_t levelSize = GetTextureSize(kind, lw, lh);
  if (offset + levelSize > m_ulStorageSize) return;
  uint8_t* dst = m_pStorage + offset;
  for (int r = 0; r < n; ++r) {
    const UpdateRect& u = rects[r];
    for (int sy = u.SrcTop; sy < u.SrcBottom; ++sy)
      for (int sx = u.SrcLeft; sx < u.SrcRight; ++sx) {
        // Right and bottom edges are exclusive, and pixels are clipped one by one against the
        // image and the level. With SrcLeft 0 and DestX -2, columns 0 and 1 are skipped and column
        // 2 lands at 0.
        const int dx = u.DestX + sx - u.SrcLeft, dy = u.DestY + sy - u.SrcTop;
        if (sx < 0 || sy < 0 || unsigned(sx) >= image->Width || unsigned(sy) >= image->Height) continue;
        if (dx < 0 || dy < 0 || dx >= lw || dy >= lh) continue;
        const uint64_t at = uint64_t(sy) * image->Pitch + uint64_t(sx) * unsigned(texel);
        if (at + unsigned(texel) > image->DataSize) continue;
        const uint8_t* s = image->pData + at;
        uint8_t* t = dst + TexelOffset(kind, lw, dx, dy);
        if (texel == 1) {
          *t = s[0];
        } else {
          if (texel == 4) t[0] = s[3];
          t[1] = s[0];
          t[32] = s[1];
          t[33] = s[2];
        }
      }
  }
  // The flush comes before the invalidation, so that GX refetches the new texels from memory and
  // not the old ones.
  DCFlushRange(dst, levelSize);
  GXInvalidateTexAll();
  CallHandlers(Change_DataChange);
}

// Takes over a ready GX object without owning its texels: m_pStorage stays null, so nothing is
// freed for it later and Update ignores it.
bool GTextureWiiImpl::InitTexture(const GXTexObj* object, int width, int height, bool alphaOnly) {
  ReleaseTexture();
  if (object != nullptr) m_TexObj = *object;
  m_iWidth = width;
  m_iHeight = height;
  m_bAlphaOnly = alphaOnly;
  CallHandlers(Change_DataChange);
  return true;
}
