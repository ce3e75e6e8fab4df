// The rasteriser's cache of decoded textures (see gx_texcache.h). An entry not drawn for a while is
// dropped, and the least recently drawn go first while the cache holds more than its budget.
#include "platform/gx/gx_texcache.h"

#include <atomic>
#include <cstring>

namespace gxhost::raster {

HostVec<Decoded> gDecoded;
uint32_t gFlushSerial = 0;

namespace {

// An entry taken afresh by a slot's flush, decoded with the others before it draws. `late`: where its
// bytes are a queued copy's destination, the bytes to copy on the drawing thread once that copy is
// written.
struct Pending {
  uint32_t entry;
  const void* late;
};
HostVec<Pending> gPending[kFifoSlots];
// The flush each slot holds, and the last flush drawn: entries last used by a later one are still to
// be drawn from, and neither rewritten nor dropped.
uint32_t gSlotFlush[kFifoSlots];
std::atomic<uint32_t> gDrawnFlush{0};

bool InUse(const Decoded& d) {
  return static_cast<int32_t>(d.checked - gDrawnFlush.load(std::memory_order_acquire)) > 0;
}

// Entries not drawn for this many flushes are dropped, and the least recently drawn go first while
// the cache holds more than its budget.
constexpr uint32_t kDecodedIdleFlushes = 120;
constexpr uint64_t kDecodedBudget = 48ull << 20;

void FreeEntry(Decoded& d) {
  for (uint32_t l = 0; l < d.levels; ++l) {
    HostFree(d.texels[l]);
    HostFree(d.words[l]);
    HostFree(d.quads[l]);
    HostFree(d.clampQuads[l]);
  }
  HostFree(d.source);
  d.levels = 0, d.source = nullptr;
}

// Decodes every level of `d` from its source copy.
void DecodeEntry(Decoded& d) {
  const uint8_t* p = d.source;
  uint32_t w = d.w, h = d.h;
  for (uint32_t level = 0; level < d.levelsWanted; ++level) {
    d.lw[level] = w, d.lh[level] = h;
    if (!DecodeTexture(p, w, h, d.fmt, d.colourIndexed ? d.tlut : nullptr, d.tlutFmt, d.tlutCount,
                       d.texels[level])) {
      std::memset(d.texels[level], 0, sizeof(Rgba) * w * h);
    }
    for (uint32_t i = 0; i < w * h; ++i) {
      const Rgba& t = d.texels[level][i];
      d.words[level][i] = t.r | (uint32_t{t.g} << 8) | (uint32_t{t.b} << 16) | (uint32_t{t.a} << 24);
    }
    if (uint32_t* q = d.quads[level]) {
      const uint32_t* wd = d.words[level];
      for (uint32_t y = 0; y < h; ++y) {
        const uint32_t y1 = (y + 1) & (h - 1);
        for (uint32_t x = 0; x < w; ++x, q += 4) {
          const uint32_t x1 = (x + 1) & (w - 1);
          q[0] = wd[y * w + x], q[1] = wd[y * w + x1], q[2] = wd[y1 * w + x], q[3] = wd[y1 * w + x1];
        }
      }
    }
    if (uint32_t* q = d.clampQuads[level]) {
      const uint32_t* wd = d.words[level];
      auto cl = [](int v, uint32_t size) {
        return v < 0 ? 0u : (v >= static_cast<int>(size) ? size - 1 : static_cast<uint32_t>(v));
      };
      for (int y = -1; y < static_cast<int>(h); ++y) {
        const uint32_t ya = cl(y, h) * w, yb = cl(y + 1, h) * w;
        for (int x = -1; x < static_cast<int>(w); ++x, q += 4) {
          const uint32_t xa = cl(x, w), xb = cl(x + 1, w);
          q[0] = wd[ya + xa], q[1] = wd[ya + xb], q[2] = wd[yb + xa], q[3] = wd[yb + xb];
        }
      }
    }
    p += GXGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), d.fmt, GX_FALSE, 0);
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
}

}  // namespace

void BeginCapture(uint32_t slot) {
  ++gFlushSerial;
  gSlotFlush[slot] = gFlushSerial;
  // With nothing queued no entry is drawn from: the cache may be trimmed.
  if (FifoIdle()) TrimDecoded();
}

void EndDraw(uint32_t slot) { gDrawnFlush.store(gSlotFlush[slot], std::memory_order_release); }

int32_t DecodeFor(const GXTexObj& t, uint32_t slot) {
  if (t.data == nullptr || t.width == 0 || t.height == 0) return -1;
  if (t.width > kMaxTextureSide || t.height > kMaxTextureSide) return -1;
  const bool ci = t.colourIndexed || t.format == GX_TF_CI4 || t.format == GX_TF_CI8 || t.format == GX_TF_CI14;
  const uint32_t tl = t.tlut < GX_MAX_TLUT ? t.tlut : 0;
  // The levels drawn and the bytes they are decoded from.
  const uint32_t lodCap =
      t.mipmap ? static_cast<uint32_t>(t.maxLod < 0 ? 0 : (t.maxLod > 10 ? 10 : t.maxLod)) : 0;
  uint32_t levels = 0, sourceBytes = 0;
  for (uint32_t w = t.width, h = t.height; levels <= lodCap;) {
    sourceBytes +=
        GXGetTexBufferSize(static_cast<uint16_t>(w), static_cast<uint16_t>(h), t.format, GX_FALSE, 0);
    ++levels;
    if (w == 1 && h == 1) break;
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  const uint16_t* table = g.tlut[tl];
  auto sameTable = [&](const Decoded& d) {
    return !ci || (d.tlutFmt == g.tlutFmt[tl] && d.tlutCount == g.tlutCount[tl] &&
                   std::memcmp(d.tlut, table, sizeof d.tlut) == 0);
  };
  // Bytes that a queued copy out of the EFB is still to write are read after it, on the drawing thread;
  // the entry taken for them is compared with nothing until then.
  const void* late = CopyPendingInto(t.data, sourceBytes) ? t.data : nullptr;
  int32_t reuse = -1;
  for (uint32_t i = 0; late == nullptr && i < gDecoded.size; ++i) {
    Decoded& d = gDecoded[i];
    if (d.data != t.data || d.w != t.width || d.h != t.height || d.fmt != t.format || d.colourIndexed != ci ||
        d.levelsWanted != levels || d.sourceBytes != sourceBytes)
      continue;
    const bool inUse = InUse(d);
    if (d.late && inUse) continue;
    // Compared once a flush: the game's bytes are taken as they stand at the flush.
    if (d.checked == gFlushSerial && sameTable(d)) return static_cast<int32_t>(i);
    if (d.checked != gFlushSerial && sameTable(d) && std::memcmp(d.source, t.data, sourceBytes) == 0) {
      d.checked = gFlushSerial;
      d.late = false;
      return static_cast<int32_t>(i);
    }
    if (!inUse) reuse = static_cast<int32_t>(i);
  }
  for (uint32_t i = 0; late != nullptr && reuse < 0 && i < gDecoded.size; ++i) {
    const Decoded& d = gDecoded[i];
    if (d.data == t.data && d.w == t.width && d.h == t.height && d.fmt == t.format && d.colourIndexed == ci &&
        d.levelsWanted == levels && d.sourceBytes == sourceBytes && !InUse(d))
      reuse = static_cast<int32_t>(i);
  }
  // Decoded afresh: into a stale entry of the same shape where there is one, which holds the same sizes.
  if (reuse < 0) {
    Decoded d{};
    d.data = t.data, d.w = t.width, d.h = t.height, d.fmt = t.format, d.colourIndexed = ci;
    d.mipmap = t.mipmap, d.levelsWanted = levels, d.sourceBytes = sourceBytes;
    d.source = static_cast<uint8_t*>(HostAlloc(sourceBytes ? sourceBytes : 1));
    d.bytes = sourceBytes;
    uint32_t w = t.width, h = t.height;
    for (uint32_t level = 0; level < levels; ++level) {
      d.texels[level] = static_cast<Rgba*>(HostAlloc(sizeof(Rgba) * w * h));
      d.words[level] = static_cast<uint32_t*>(HostAlloc(sizeof(uint32_t) * w * h));
      d.bytes += 8ull * w * h;
      // Small enough to stay in the first-level cache with the span's rows.
      d.quads[level] = d.clampQuads[level] = nullptr;
      if ((w & (w - 1)) == 0 && (h & (h - 1)) == 0 && w * h <= kMaxQuadTexels) {
        d.quads[level] = static_cast<uint32_t*>(HostAlloc(4 * sizeof(uint32_t) * w * h));
        d.bytes += 16ull * w * h;
      }
      if (w * h <= kMaxQuadTexels) {
        d.clampQuads[level] = static_cast<uint32_t*>(HostAlloc(4 * sizeof(uint32_t) * (w + 1) * (h + 1)));
        d.bytes += 16ull * (w + 1) * (h + 1);
      }
      w = w > 1 ? w / 2 : 1;
      h = h > 1 ? h / 2 : 1;
    }
    d.levels = levels;
    // The drawing thread reads the entries where they are: they move only while it has none to read.
    if (gDecoded.size == gDecoded.cap) DrainFifo();
    gDecoded.Push(d);
    reuse = static_cast<int32_t>(gDecoded.size - 1);
  }
  Decoded& d = gDecoded[static_cast<uint32_t>(reuse)];
  if (sourceBytes != 0 && late == nullptr) std::memcpy(d.source, t.data, sourceBytes);
  d.late = late != nullptr;
  d.tlutFmt = ci ? g.tlutFmt[tl] : 0, d.tlutCount = ci ? g.tlutCount[tl] : 0;
  if (ci) {
    std::memcpy(d.tlut, table, sizeof d.tlut);
  } else {
    std::memset(d.tlut, 0, sizeof d.tlut);
  }
  d.checked = gFlushSerial;
  gPending[slot].Push(Pending{static_cast<uint32_t>(reuse), late});
  return reuse;
}

void DecodePending(uint32_t slot) {
  // Each entry is its own: they are decoded on the host workers, one entry a job.
  HostVec<Pending>& pending = gPending[slot];
  FlushParallelFor(
      static_cast<int>(pending.size),
      [](void* list, int i) {
        const Pending& p = (*static_cast<HostVec<Pending>*>(list))[static_cast<uint32_t>(i)];
        Decoded& d = gDecoded[p.entry];
        if (p.late != nullptr && d.sourceBytes != 0) std::memcpy(d.source, p.late, d.sourceBytes);
        DecodeEntry(d);
      },
      &pending);
  pending.Clear();
}

void TrimDecoded() {
  uint64_t held = 0;
  for (uint32_t i = 0; i < gDecoded.size;) {
    Decoded& d = gDecoded[i];
    if (gFlushSerial - d.checked > kDecodedIdleFlushes) {
      FreeEntry(d);
      d = gDecoded[gDecoded.size - 1];
      --gDecoded.size;
      continue;
    }
    held += d.bytes;
    ++i;
  }
  while (held > kDecodedBudget && gDecoded.size > 0) {
    uint32_t oldest = 0;
    for (uint32_t i = 1; i < gDecoded.size; ++i)
      if (gFlushSerial - gDecoded[i].checked > gFlushSerial - gDecoded[oldest].checked) oldest = i;
    held -= gDecoded[oldest].bytes;
    FreeEntry(gDecoded[oldest]);
    gDecoded[oldest] = gDecoded[gDecoded.size - 1];
    --gDecoded.size;
  }
}

void FreeDecoded() {
  for (HostVec<Pending>& p : gPending) p.Clear();
  for (uint32_t i = 0; i < gDecoded.size; ++i) FreeEntry(gDecoded[i]);
  gDecoded.Clear();
}

}  // namespace gxhost::raster
