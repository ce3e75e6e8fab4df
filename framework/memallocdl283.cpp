// The default allocator: dlmalloc 2.8.3's algorithm over page runs from the page map.
#include "framework/memallocdl283.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/runtimeconfig.h"
#include "framework/memhook.h"
#include "framework/mempagemarker.h"
#include "framework/system.h"
#include "platform/os/os_report.h"

namespace Quor {

MemDefaultAllocator* MemDefaultAllocator::pRef = nullptr;

namespace {

constexpr size_t kPinuse = MemAllocDl283::kPinuse;
constexpr size_t kCinuse = MemAllocDl283::kCinuse;
// Used by the chunk macros below; code inside the allocator's members finds the class's own names.
[[maybe_unused]] constexpr size_t kFlagBits = MemAllocDl283::kFlagBits;
[[maybe_unused]] constexpr size_t kQuickBit = MemAllocDl283::kQuickBit;
constexpr size_t kDirectBit = 1;  // in the offset word of a direct chunk
constexpr size_t kDirectFoot = 32;
constexpr size_t kMaxRequest = 0xFFFFFFC0u;

#if defined(__SANITIZE_ADDRESS__)
bool g_AbortOnCorruption = true;
#else
bool g_AbortOnCorruption = false;
#endif

inline size_t PadRequest(size_t bytes) {
  const size_t s = (bytes + MemAllocDl283::kChunkOverhead + MemAllocDl283::kAlignment - 1) &
                   ~static_cast<size_t>(MemAllocDl283::kAlignment - 1);
  return s < MemAllocDl283::kMinChunk ? MemAllocDl283::kMinChunk : s;
}

}  // namespace

// Chunk helpers, on addresses so that no pointer arithmetic leaves an object.
#define CH(a) reinterpret_cast<Chunk*>(a)
#define ADDR(p) reinterpret_cast<uintptr_t>(p)
#define CSIZE(p) ((p)->m_Head & ~kFlagBits)
#define NEXT(p) CH(ADDR(p) + CSIZE(p))
#define MEM(p) reinterpret_cast<void*>(ADDR(p) + 16)
#define CHUNK_OF(m) CH(reinterpret_cast<uintptr_t>(m) - 16)
#define CINUSE(p) (((p)->m_Head & kCinuse) != 0)
#define IS_QUICK(p) (((p)->m_Head & kQuickBit) != 0)
#define PINUSE(p) (((p)->m_Head & kPinuse) != 0)
#define IS_DIRECT(p) (!PINUSE(p) && ((p)->m_PrevFoot & kDirectBit) != 0)

void MemAllocDl283::SetAbortOnCorruption(bool abort) { g_AbortOnCorruption = abort; }

MemAllocDl283::MemAllocDl283() : MemAllocDl283(DefaultPageAllocator()) {}

MemAllocDl283::MemAllocDl283(MemPageInterface* provider)
    : m_pProvider(provider), m_SegmentRecords(sizeof(Segment), alignof(Segment), provider) {
  for (Chunk& b : m_SmallBins) b.m_pFd = b.m_pBk = &b;
  for (uint32_t i = 0; i < kLargeBins; ++i) LargeBin(i)->m_pFd = LargeBin(i)->m_pBk = LargeBin(i);
  if (MemPageMarker::Live() != nullptr) MemPageMarker::Live()->RegisterAllocator(this);
  BankCheck::Quarantine::Reset(this);
  InitParams();
}

MemDefaultAllocator::MemDefaultAllocator() : MemAllocDl283(DefaultPageAllocator()) {}

MemAllocDl283::~MemAllocDl283() {
  if (MemHook::pRef != nullptr && MemHook::pRef->GetTopHook() != nullptr) {
    MemHook::pRef->GetTopHook()->AllocatorDestruction(this);
  }
  BankCheck::Quarantine::Reset(this);
  if (MemPageMarker::Live() != nullptr) {
    // The pages go back as they came: the page reserve keeps its records in them.
    if (BankCheck::kEnabled) {
      MemPageMarker::Live()->ForEachRun(this, [](uintptr_t start, uint32_t size) {
        BankCheck::Unpoison(reinterpret_cast<void*>(start), size);
      });
    }
    MemPageMarker::Live()->FreeAllPages(this, m_pProvider);
    MemPageMarker::Live()->UnregisterAllocator(this);
  }
}

void MemAllocDl283::InitParams() {
  const RunTimeConfig& c = RunTimeConfig::g_CurrentConfig;
  m_Magic = 0x58585858;
  m_PageSize = m_pProvider != nullptr ? m_pProvider->GetPageSize() : 4096;
  m_Granularity = c.m_DlGranularity != 0 ? c.m_DlGranularity : m_PageSize;
  m_DirectThreshold = c.m_DlMmapThreshold;
  m_TrimThreshold = c.m_DlTrimThreshold;
  m_ReleaseThreshold = m_Granularity;
  m_DefaultFlags = 7;
  m_TrimCheck = m_TrimThreshold;
}

void MemAllocDl283::SetPageReleaseEnabled(bool enabled) {
  FlushQuick();
  if (enabled) {
    m_ReleaseThreshold = m_Granularity;
    m_TrimThreshold = m_Granularity;
    m_TrimCheck = m_TrimThreshold;
  } else {
    m_ReleaseThreshold = ~static_cast<size_t>(0);
  }
}

void MemAllocDl283::Corrupted(const char* what) {
  // The break statement, after which the console carried on; the host also reports it loudly.
  Platform::Break();
  OSReport("!!! Quor DL Malloc %p: heap corruption detected (%s)\n", static_cast<void*>(this), what);
  std::fprintf(stderr, "!!! Quor DL Malloc %p: heap corruption detected (%s)\n", static_cast<void*>(this),
               what);
  if (g_AbortOnCorruption) std::abort();
}

// ---- The sanitised build's paths --------------------------------------------------------------------

size_t MemAllocDl283::QuarantinedBytes() const {
  if (!BankCheck::kEnabled) return 0;
  const BankCheck::Quarantine* q = BankCheck::Quarantine::Of(this);
  return q != nullptr ? q->Bytes() : 0;
}

bool MemAllocDl283::HasWaiting() const { return m_QuickBytes != 0 || QuarantinedBytes() != 0; }

#if QUOR_BANK_POISONING
namespace {
// What a quarantine of this allocator holds at most.
constexpr uint32_t kQuarantineCount = 256;
constexpr size_t kQuarantineBytes = 0x40000;
}  // namespace

void* MemAllocDl283::PoisonedAlloc(uint32_t bytes) {
  void* mem = RawAlloc(bytes);
  if (mem != nullptr) BankCheck::Unpoison(mem, bytes);
  return mem;
}

void MemAllocDl283::PoisonedFree(void* mem) {
  if (mem == nullptr) return;
  Chunk* p = CHUNK_OF(mem);
  if (ADDR(p) < m_LeastAddr || m_LeastAddr == 0) return;  // not a block of ours
  const size_t head = p->m_Head;
  // The header word of a block handed out is never addressable: where it is, the pointer is not a block.
  if (!BankCheck::IsPoisoned(&p->m_Head))
    BankCheck::ReportBadFree(GetName(), this, mem, "free of an address inside a block");
  if ((head & (kCinuse | kQuickBit)) != kCinuse)
    BankCheck::ReportBadFree(GetName(), this, mem, "double free");
  const size_t size = head & ~kFlagBits;
  const bool direct = IS_DIRECT(p);
  BankCheck::Poison(mem, size - (direct ? kDirectOverhead : kChunkOverhead));
  // Blocks that may give pages back when freed are freed at once, as they would be.
  BankCheck::Quarantine* q = BankCheck::Quarantine::Enabled() && !direct && size < m_ReleaseThreshold
                                 ? BankCheck::Quarantine::Of(this)
                                 : nullptr;
  if (q == nullptr) {
    RawFree(mem);
    return;
  }
  while (!q->Fits(size, kQuarantineBytes, kQuarantineCount)) {
    Chunk* old = static_cast<Chunk*>(q->Pop());
    if (!IS_QUICK(old) || !CINUSE(old)) {
      Corrupted("quarantined block");
      continue;
    }
    old->m_Head &= ~kQuickBit;
    RawFree(MEM(old));
  }
  // Marked as waiting in a quick list: free for every query, and a second free of it is caught.
  p->m_Head |= kQuickBit;
  q->Push(p, size);
}
#endif

// ---- Bins -----------------------------------------------------------------------------------------

uint32_t MemAllocDl283::LargeIndex(size_t size) {
  // The bin is the size's power of two and the five bits below its top bit, which is what the exponent
  // and the first mantissa bits of the size as a double hold (exact below 2^53): a conversion and a shift
  // instead of a bit scan and shifts by a variable count.
  const double d = static_cast<double>(size);
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  const uint64_t i = (bits >> (52 - kLargeShift)) - ((1023u + 9u) << kLargeShift);
  return i < kLargeBins ? static_cast<uint32_t>(i) : kLargeBins - 1;
}

uint32_t MemAllocDl283::NextLargeBin(uint32_t from) const {
  if (from >= kLargeBins) return kLargeBins;
  const uint32_t w = from >> 6;
  const uint64_t bits = m_LargeMap[w] & (~0ull << (from & 63));
  if (bits != 0) return w * 64 + static_cast<uint32_t>(__builtin_ctzll(bits));
  // The summary holds one bit per word of the map that has any bin marked.
  const uint32_t words = w + 1 < kLargeWords ? m_LargeSummary & (~0u << (w + 1)) : 0;
  if (words == 0) return kLargeBins;
  const uint32_t v = static_cast<uint32_t>(__builtin_ctz(words));
  return v * 64 + static_cast<uint32_t>(__builtin_ctzll(m_LargeMap[v]));
}

inline __attribute__((always_inline)) void MemAllocDl283::InsertChunk(Chunk* p, size_t size) {
  if (size < kSmallLimit) {
    const uint32_t i = static_cast<uint32_t>(size >> 4);
    Chunk* b = &m_SmallBins[i];
    Chunk* f = b->m_pFd;
    m_SmallMap |= 1u << i;
    b->m_pFd = p;
    f->m_pBk = p;
    p->m_pFd = f;
    p->m_pBk = b;
    return;
  }
  // Newest first: a bin holds sizes within one eighth of a power of two, so any chunk of a higher bin
  // fits a request and only the request's own bin needs a look at sizes.
  const uint32_t i = LargeIndex(size);
  Chunk* b = LargeBin(i);
  Chunk* f = b->m_pFd;
  m_LargeMap[i >> 6] |= 1ull << (i & 63);
  m_LargeSummary |= 1u << (i >> 6);
  b->m_pFd = p;
  f->m_pBk = p;
  p->m_pFd = f;
  p->m_pBk = b;
}

inline __attribute__((always_inline)) bool MemAllocDl283::UnlinkChunk(Chunk* p, size_t) {
  Chunk* f = p->m_pFd;
  Chunk* b = p->m_pBk;
  if (f->m_pBk != p || b->m_pFd != p) {
    Corrupted("bin links");
    return false;
  }
  f->m_pBk = b;
  b->m_pFd = f;
  if (f == b) {
    // A bin left empty is its own neighbour both ways; which bin it is follows from its address.
    const uintptr_t lo = ADDR(f) - ADDR(LargeBin(0));
    if (lo < sizeof(m_LargeBins)) {
      const uint32_t i = static_cast<uint32_t>(lo / sizeof(BinLinks));
      m_LargeMap[i >> 6] &= ~(1ull << (i & 63));
      if (m_LargeMap[i >> 6] == 0) m_LargeSummary &= ~(1u << (i >> 6));
    } else {
      const uintptr_t so = ADDR(f) - ADDR(&m_SmallBins[0]);
      if (so < sizeof(m_SmallBins)) m_SmallMap &= ~(1u << (so / sizeof(Chunk)));
    }
  }
  return true;
}

void MemAllocDl283::ReplaceDv(Chunk* p, size_t size) {
  if (m_DvSize != 0) InsertChunk(m_pDv, m_DvSize);
  m_pDv = p;
  m_DvSize = size;
}

// ---- Allocation -------------------------------------------------------------------------------------

namespace {
inline void SetInuseAndPinuse(uintptr_t p, size_t s) {
  reinterpret_cast<size_t*>(p)[1] = s | kPinuse | kCinuse;
  reinterpret_cast<size_t*>(p + s)[1] |= kPinuse;
}
inline void SetSizeAndPinuseOfInuse(uintptr_t p, size_t s) {
  reinterpret_cast<size_t*>(p)[1] = s | kPinuse | kCinuse;
}
inline void SetFreeChunk(uintptr_t p, size_t s) {
  reinterpret_cast<size_t*>(p)[1] = s | kPinuse;
  reinterpret_cast<size_t*>(p + s)[0] = s;
}
inline void SetInuse(uintptr_t p, size_t s) {
  size_t* h = reinterpret_cast<size_t*>(p) + 1;
  *h = (*h & kPinuse) | s | kCinuse;
  reinterpret_cast<size_t*>(p + s)[1] |= kPinuse;
}
}  // namespace

// Takes nb bytes from the front of a free chunk p of size psize; the rest becomes the designated victim.
#define SPLIT_TO_DV(p, psize, nb)             \
  do {                                        \
    const size_t rsize_ = (psize) - (nb);     \
    if (rsize_ < kMinChunk) {                 \
      SetInuseAndPinuse(ADDR(p), (psize));    \
    } else {                                  \
      SetSizeAndPinuseOfInuse(ADDR(p), (nb)); \
      Chunk* r_ = CH(ADDR(p) + (nb));         \
      SetFreeChunk(ADDR(r_), rsize_);         \
      ReplaceDv(r_, rsize_);                  \
    }                                         \
  } while (0)

void* MemAllocDl283::SmallFromLarge(size_t nb) {
  const uint32_t i = NextLargeBin(0);
  if (i >= kLargeBins) return nullptr;
  Chunk* v = LargeBin(i)->m_pFd;
  const size_t vsize = CSIZE(v);
  if (!UnlinkChunk(v, vsize)) return nullptr;
  SPLIT_TO_DV(v, vsize, nb);
  return MEM(v);
}

inline __attribute__((always_inline)) void* MemAllocDl283::LargeFromLarge(size_t nb) {
  uint32_t i = LargeIndex(nb);
  Chunk* v = nullptr;
  Chunk* b = LargeBin(i);
  if (m_LargeMap[i >> 6] & (1ull << (i & 63))) {
    // The request's own bin: the best of its first few chunks that fit.
    uint32_t looked = 0;
    for (Chunk* q = b->m_pFd; q != b && looked < 2; q = q->m_pFd, ++looked) {
      const size_t qs = CSIZE(q);
      if (qs >= nb && (v == nullptr || qs < CSIZE(v))) {
        v = q;
        if (qs == nb) break;
      }
    }
  }
  if (v == nullptr) {
    i = NextLargeBin(i + 1);
    if (i >= kLargeBins) return nullptr;
    v = LargeBin(i)->m_pFd;
  }
  const size_t vsize = CSIZE(v);
  const size_t rsize = vsize - nb;
  // As dlmalloc: the designated victim wins when it leaves less over.
  if (m_DvSize >= nb && rsize >= m_DvSize - nb) return nullptr;
  if (!UnlinkChunk(v, vsize)) return nullptr;
  if (rsize < kMinChunk) {
    SetInuseAndPinuse(ADDR(v), vsize);
  } else {
    SetSizeAndPinuseOfInuse(ADDR(v), nb);
    Chunk* r = CH(ADDR(v) + nb);
    SetFreeChunk(ADDR(r), rsize);
    InsertChunk(r, rsize);
  }
  return MEM(v);
}

void* MemAllocDl283::TakeFromTop(size_t nb) {
  const size_t rsize = m_TopSize - nb;
  Chunk* p = m_pTop;
  Chunk* r = CH(ADDR(p) + nb);
  m_pTop = r;
  m_TopSize = rsize;
  r->m_Head = rsize | kPinuse;
  SetSizeAndPinuseOfInuse(ADDR(p), nb);
  return MEM(p);
}

void* MemAllocDl283::AllocSlow(uint32_t bytes) {
  if (bytes >= kMaxRequest) return nullptr;
  const size_t nb = PadRequest(bytes);
  if (nb >= kSmallLimit) return AllocLarge(nb, bytes);
  uint32_t idx = static_cast<uint32_t>(nb >> 4);
  if (Chunk* q = m_Quick[idx]) {
    Chunk* fd = q->m_pFd;
    // The list's links are checked as the bins' are: a chunk must be one of ours, marked and sized
    // as the list's, and so must the link it leaves at the head.
    if ((q->m_Head & (~kFlagBits | kCinuse | kQuickBit)) == (nb | kCinuse | kQuickBit) &&
        (fd == nullptr || ADDR(fd) >= m_LeastAddr)) {
      m_Quick[idx] = fd;
      q->m_Head &= ~kQuickBit;
      m_QuickBytes -= nb;
      return MEM(q);
    }
    Corrupted("quick list links");
    // What the list still held is given up; the request goes on as if it were empty.
    m_Quick[idx] = nullptr;
  }
  const uint32_t bits = m_SmallMap >> idx;
  if (bits & 3u) {
    idx += ~bits & 1u;
    Chunk* b = &m_SmallBins[idx];
    Chunk* p = b->m_pFd;
    const size_t s = static_cast<size_t>(idx) << 4;
    (void)UnlinkChunk(p, s);
    SetInuseAndPinuse(ADDR(p), s);
    return MEM(p);
  }
  if (nb > m_DvSize) {
    const uint32_t higher = idx + 2 < 32 ? m_SmallMap & (~0u << (idx + 2)) : 0;
    if (higher != 0) {
      const uint32_t j = static_cast<uint32_t>(__builtin_ctz(higher));
      Chunk* p = m_SmallBins[j].m_pFd;
      const size_t s = static_cast<size_t>(j) << 4;
      (void)UnlinkChunk(p, s);
      SPLIT_TO_DV(p, s, nb);
      return MEM(p);
    }
    if (m_LargeSummary != 0) {
      if (void* mem = SmallFromLarge(nb)) return mem;
    }
  }
  return AllocFromDvOrTop(nb, bytes);
}

// What the bins did not serve: the designated victim, the top, then more memory.
inline __attribute__((always_inline)) void* MemAllocDl283::AllocFromDvOrTop(size_t nb, uint32_t bytes) {
  if (nb <= m_DvSize) {
    const size_t rsize = m_DvSize - nb;
    Chunk* p = m_pDv;
    if (rsize >= kMinChunk) {
      Chunk* r = CH(ADDR(p) + nb);
      m_pDv = r;
      m_DvSize = rsize;
      SetFreeChunk(ADDR(r), rsize);
      SetSizeAndPinuseOfInuse(ADDR(p), nb);
    } else {
      const size_t dvs = m_DvSize;
      m_DvSize = 0;
      m_pDv = nullptr;
      SetInuseAndPinuse(ADDR(p), dvs);
    }
    return MEM(p);
  }
  if (m_pTop != nullptr && nb < m_TopSize) return TakeFromTop(nb);
  // No more memory is taken while the quick lists hold some: merged back, they may serve it.
  if (HasWaiting()) return FlushAndAlloc(bytes);
  return SysAlloc(nb);
}

// A request of a large bin's size: apart from the small ones, so that neither path keeps registers
// across calls it does not make.
void* MemAllocDl283::AllocLarge(size_t nb, uint32_t bytes) {
  if (m_LargeSummary != 0) {
    if (void* mem = LargeFromLarge(nb)) return mem;
  }
  return AllocFromDvOrTop(nb, bytes);
}

void* MemAllocDl283::FlushAndAlloc(uint32_t bytes) {
  FlushQuick();
  return RawAlloc(bytes);
}

// ---- System memory ----------------------------------------------------------------------------------

void* MemAllocDl283::SysAlloc(size_t nb) {
  MemPageMarker* map = MemPageMarker::Live();
  if (map == nullptr || m_pProvider == nullptr) return nullptr;
  const size_t g = m_Granularity;

  if (nb >= m_DirectThreshold && (m_DefaultFlags & 1)) {
    const size_t msize = (nb + 6 * sizeof(size_t) + kAlignment - 1 + g - 1) & ~(g - 1);
    if (msize > nb && msize <= 0xFFFFFFFFu) {
      void* run = map->Alloc(nullptr, static_cast<uint32_t>(msize), kPageReserve | kPageCommit | kPageFromTop,
                             this, m_pProvider);
      if (run == nullptr && ReleaseUnusedSegments() != 0) {
        run = map->Alloc(nullptr, static_cast<uint32_t>(msize), kPageReserve | kPageCommit | kPageFromTop,
                         this, m_pProvider);
      }
      if (run != nullptr) {
        BankCheck::Poison(run, msize);
        const uintptr_t mm = reinterpret_cast<uintptr_t>(run);
        const size_t psize = msize - kDirectFoot;
        Chunk* p = CH(mm);
        p->m_PrevFoot = 0 | kDirectBit;
        p->m_Head = psize | kCinuse;
        reinterpret_cast<size_t*>(mm + psize)[1] = kCinuse | kPinuse;  // fenceposts
        reinterpret_cast<size_t*>(mm + psize)[3] = 0;
        if (m_LeastAddr == 0 || mm < m_LeastAddr) m_LeastAddr = mm;
        m_Footprint += msize;
        if (m_Footprint > m_MaxFootprint) m_MaxFootprint = m_Footprint;
        return MEM(p);
      }
    }
  }

  const size_t asize = (nb + kFence + kMinChunk + g - 1) & ~(g - 1);
  if (asize <= nb || asize > 0xFFFFFFFFu) return nullptr;
  void* run =
      map->Alloc(nullptr, static_cast<uint32_t>(asize), kPageReserve | kPageCommit, this, m_pProvider);
  if (run == nullptr) return nullptr;
  BankCheck::Poison(run, asize);
  const uintptr_t base = reinterpret_cast<uintptr_t>(run);
  m_Footprint += asize;
  if (m_Footprint > m_MaxFootprint) m_MaxFootprint = m_Footprint;
  m_TrimCheck = m_TrimThreshold;

  if (m_pTop == nullptr) {
    m_Seg = {base, asize, nullptr};
    m_pTopSeg = &m_Seg;
    if (m_LeastAddr == 0 || base < m_LeastAddr) m_LeastAddr = base;
  } else if (base == m_pTopSeg->m_Base + m_pTopSeg->m_Size) {
    // The run continues the segment that holds the top: the top grows over the old fencepost.
    m_pTopSeg->m_Size += asize;
    m_TopSize += asize;
    m_pTop->m_Head = m_TopSize | kPinuse;
    uintptr_t fence = m_pTopSeg->m_Base + m_pTopSeg->m_Size - kFence;
    reinterpret_cast<size_t*>(fence)[1] = kCinuse;
    return nb < m_TopSize ? TakeFromTop(nb) : nullptr;
  } else {
    Segment* record = static_cast<Segment*>(m_SegmentRecords.Alloc());
    if (record == nullptr) {
      BankCheck::Unpoison(run, asize);
      map->Free(run, static_cast<uint32_t>(asize), kPageCommit, this, m_pProvider);
      m_Footprint -= asize;
      return nullptr;
    }
    *record = {base, asize, m_Seg.m_pNext};
    m_Seg.m_pNext = record;
    // The old top becomes an ordinary free chunk, ended by its segment's fencepost.
    Chunk* old = m_pTop;
    const size_t osize = m_TopSize;
    const uintptr_t fence = ADDR(old) + osize;
    if (osize >= kMinChunk) {
      SetFreeChunk(ADDR(old), osize);
      reinterpret_cast<size_t*>(fence)[1] = kCinuse;
      InsertChunk(old, osize);
    } else {
      old->m_Head = osize | kPinuse | kCinuse;
      reinterpret_cast<size_t*>(fence)[1] = kCinuse | kPinuse;
    }
    m_pTopSeg = record;
    if (base < m_LeastAddr) m_LeastAddr = base;
  }
  m_pTop = CH(base);
  m_TopSize = asize - kFence;
  m_pTop->m_PrevFoot = 0;
  m_pTop->m_Head = m_TopSize | kPinuse;
  reinterpret_cast<size_t*>(base + asize - kFence)[1] = kCinuse;
  return nb < m_TopSize ? TakeFromTop(nb) : nullptr;
}

bool MemAllocDl283::CheckRuns(uintptr_t start, size_t size) {
  MemPageMarker* map = MemPageMarker::Live();
  uintptr_t a = start;
  size_t left = size;
  while (left > 0) {
    MemPageInterface::PageQueryInfo info;
    if (!map->PageQuery(reinterpret_cast<void*>(a), &info, m_pProvider)) return false;
    if (info.m_Status != kPageCommitted || info.m_AllocationStart != a || info.m_Size == 0 ||
        info.m_Size > left || map->GetAllocatorFromData(reinterpret_cast<void*>(a)) != this) {
      return false;
    }
    a += info.m_Size;
    left -= info.m_Size;
  }
  return true;
}

bool MemAllocDl283::ReleaseRuns(uintptr_t start, size_t size) {
  if (!CheckRuns(start, size)) return false;
  BankCheck::Unpoison(reinterpret_cast<void*>(start), size);
  MemPageMarker* map = MemPageMarker::Live();
  uintptr_t a = start;
  size_t left = size;
  while (left > 0) {
    MemPageInterface::PageQueryInfo info;
    map->PageQuery(reinterpret_cast<void*>(a), &info, m_pProvider);
    const uint32_t run = info.m_Size;
    map->Free(reinterpret_cast<void*>(a), run, kPageCommit, this, m_pProvider);
    a += run;
    left -= run;
  }
  return true;
}

MemAllocDl283::Segment* MemAllocDl283::SegmentHolding(uintptr_t address) {
  for (Segment* s = &m_Seg; s != nullptr; s = s->m_pNext) {
    if (address >= s->m_Base && address < s->m_Base + s->m_Size) return s;
  }
  return nullptr;
}

void MemAllocDl283::SysTrim(size_t pad) {
  uint32_t released = 0;
  if (m_pTop != nullptr && m_TopSize > pad + kFence) {
    const size_t g = m_Granularity;
    const size_t extra = ((m_TopSize - pad - kFence - 1) / g) * g;
    Segment* s = m_pTopSeg;
    if (extra > 0) {
      const uintptr_t end = s->m_Base + s->m_Size;
      if (ReleaseRuns(end - extra, extra)) {
        s->m_Size -= extra;
        m_TopSize -= extra;
        m_pTop->m_Head = m_TopSize | kPinuse;
        reinterpret_cast<size_t*>(end - extra - kFence)[1] = kCinuse;
        m_Footprint -= extra;
        released += static_cast<uint32_t>(extra);
      }
    }
  }
  released += ReleaseUnusedSegments();
  if (released == 0) m_TrimCheck = ~static_cast<size_t>(0);
}

uint32_t MemAllocDl283::ReleaseUnusedSegments() {
  uint32_t released = 0;
  Segment* prev = &m_Seg;
  Segment* s = m_Seg.m_pNext;
  while (s != nullptr) {
    Segment* next = s->m_pNext;
    Chunk* p = CH(s->m_Base);
    const size_t psize = CSIZE(p);
    if (s != m_pTopSeg && !CINUSE(p) && ADDR(p) + psize == s->m_Base + s->m_Size - kFence) {
      if (p == m_pDv) {
        m_pDv = nullptr;
        m_DvSize = 0;
      } else {
        (void)UnlinkChunk(p, psize);
      }
      if (ReleaseRuns(s->m_Base, s->m_Size)) {
        released += static_cast<uint32_t>(s->m_Size);
        m_Footprint -= s->m_Size;
        prev->m_pNext = next;
        m_SegmentRecords.Free(s);
        s = next;
        continue;
      }
      InsertChunk(p, psize);
    }
    prev = s;
    s = next;
  }
  return released;
}

bool MemAllocDl283::TrimChunk(Chunk* p, size_t size, bool* mayRelease) {
  Segment* s = SegmentHolding(ADDR(p));
  // Whether chunks merged in from the quick lists could still let memory go: the whole of a segment
  // other than the first and the top's, or the top's beyond the trim threshold.
  *mayRelease = s == m_pTopSeg ? size + m_TopSize + m_QuickBytes + QuarantinedBytes() > m_TrimCheck
                               : s != nullptr && s != &m_Seg;
  if (s == nullptr || s == &m_Seg) return false;
  if (s != m_pTopSeg && ADDR(p) == s->m_Base && ADDR(p) + size == s->m_Base + s->m_Size - kFence) {
    if (ReleaseRuns(s->m_Base, s->m_Size)) {
      Segment* prev = &m_Seg;
      while (prev->m_pNext != s) prev = prev->m_pNext;
      prev->m_pNext = s->m_pNext;
      m_Footprint -= s->m_Size;
      m_SegmentRecords.Free(s);
      return true;
    }
  }
  // Keep the segment near the front, just after the first, for the next release check.
  if (m_Seg.m_pNext != s) {
    Segment* prev = &m_Seg;
    while (prev->m_pNext != s) prev = prev->m_pNext;
    prev->m_pNext = s->m_pNext;
    s->m_pNext = m_Seg.m_pNext;
    m_Seg.m_pNext = s;
  }
  return false;
}

// ---- Free -----------------------------------------------------------------------------------------

void MemAllocDl283::FreeDirect(Chunk* p) {
  const size_t offset = p->m_PrevFoot & ~kDirectBit;
  const size_t total = CSIZE(p) + offset + kDirectFoot;
  const uintptr_t start = ADDR(p) - offset;
  if (ReleaseRuns(start, total)) m_Footprint -= total;
}

void MemAllocDl283::FreeSlow(void* mem) {
  // What the inline path did not take: merged at once.
  if (mem == nullptr) return;
  Chunk* p = CHUNK_OF(mem);
  if (ADDR(p) < m_LeastAddr || m_LeastAddr == 0) return;  // not a block of ours
  const size_t head = p->m_Head;
  if ((head & (kCinuse | kQuickBit)) != kCinuse) return;  // not in use (a quick chunk is free already)
  FreeChunk(p, head & ~kFlagBits);
}

void MemAllocDl283::FlushQuick() {
  // The quarantine first, oldest first, as if its blocks had been freed now.
  if (BankCheck::Quarantine* q = BankCheck::Quarantine::Of(this)) {
    while (Chunk* p = static_cast<Chunk*>(q->Pop())) {
      if (ADDR(p) < m_LeastAddr || !IS_QUICK(p) || !CINUSE(p)) {
        Corrupted("quarantined block");
        continue;
      }
      p->m_Head &= ~kQuickBit;
      FreeChunk(p, CSIZE(p));
    }
  }
  if (m_QuickBytes == 0) return;
  m_QuickBytes = 0;
  for (Chunk*& list : m_Quick) {
    Chunk* p = list;
    list = nullptr;
    while (p != nullptr) {
      if (ADDR(p) < m_LeastAddr || !IS_QUICK(p) || !CINUSE(p)) {
        Corrupted("quick list links");
        break;
      }
      Chunk* fd = p->m_pFd;
      p->m_Head &= ~kQuickBit;
      FreeChunk(p, CSIZE(p));
      p = fd;
    }
  }
}

void MemAllocDl283::FreeChunk(Chunk* p, size_t psize) {
  if (IS_DIRECT(p)) {
    FreeDirect(p);
    return;
  }
  Chunk* next = CH(ADDR(p) + psize);
  if (ADDR(next) <= ADDR(p) || !PINUSE(next)) {
    Corrupted("free of a chunk whose neighbour disagrees");
    return;
  }
  if (!PINUSE(p)) {
    const size_t prevsize = p->m_PrevFoot;
    Chunk* prev = CH(ADDR(p) - prevsize);
    if (ADDR(prev) < m_LeastAddr || prevsize == 0) {
      Corrupted("previous chunk");
      return;
    }
    psize += prevsize;
    p = prev;
    if (p != m_pDv) {
      if (!UnlinkChunk(p, prevsize)) return;  // the chunk stays in use: a damaged list is left alone
    } else if (!CINUSE(next)) {
      // Handled below together with the next chunk.
    } else {
      m_DvSize = psize;
      next->m_Head &= ~kPinuse;
      SetFreeChunk(ADDR(p), psize);
      return;
    }
  }
  if (!CINUSE(next)) {
    if (next == m_pTop) {
      m_TopSize += psize;
      m_pTop = p;
      p->m_Head = m_TopSize | kPinuse;
      if (p == m_pDv) {
        m_pDv = nullptr;
        m_DvSize = 0;
      }
      if (m_TopSize > m_TrimCheck) TrimTop();
      return;
    }
    if (next == m_pDv) {
      m_DvSize += psize;
      m_pDv = p;
      SetFreeChunk(ADDR(p), m_DvSize);
      return;
    }
    const size_t nsize = CSIZE(next);
    psize += nsize;
    if (!UnlinkChunk(next, nsize)) return;  // what merged so far is left out of the bins
    SetFreeChunk(ADDR(p), psize);
    if (p == m_pDv) {
      m_DvSize = psize;
      return;
    }
  } else {
    next->m_Head &= ~kPinuse;
    SetFreeChunk(ADDR(p), psize);
  }
  if (psize >= m_ReleaseThreshold) {
    BinOrRelease(p, psize);
    return;
  }
  InsertChunk(p, psize);
}

void MemAllocDl283::BinOrRelease(Chunk* p, size_t psize) {
  bool mayRelease = false;
  if (TrimChunk(p, psize, &mayRelease)) return;
  InsertChunk(p, psize);
  // Chunks waiting in the quick lists may be all that keeps this memory: merged back, they let it go.
  if (mayRelease && HasWaiting() && m_ReleaseThreshold != ~static_cast<size_t>(0)) FlushQuick();
}

void MemAllocDl283::TrimTop() {
  FlushQuick();
  SysTrim(0);
}

// ---- Aligned allocation and reallocation ------------------------------------------------------------

void* MemAllocDl283::AllocAligned(uint32_t bytes, uint32_t alignment) {
  void* mem = AllocAlignedRaw(bytes, alignment);
  if (mem != nullptr) BankCheck::Unpoison(mem, bytes);
  return mem;
}

void* MemAllocDl283::AllocAlignedRaw(uint32_t bytes, uint32_t alignment) {
  if (alignment <= kAlignment) return RawAlloc(bytes);
  size_t a = kMinChunk;
  while (a < alignment) a <<= 1;
  if (bytes >= kMaxRequest - a - 64) return nullptr;
  const size_t nb = PadRequest(bytes);
  const size_t req = nb + a + kMinChunk - kChunkOverhead;
  void* mem = RawAlloc(static_cast<uint32_t>(req));
  if (mem == nullptr) return nullptr;
  Chunk* p = CHUNK_OF(mem);
  if ((ADDR(mem) & (a - 1)) != 0) {
    uintptr_t br = ((ADDR(mem) + a - 1) & ~(a - 1)) - 16;
    if (br - ADDR(p) < kMinChunk) br += a;
    Chunk* np = CH(br);
    const size_t lead = br - ADDR(p);
    const size_t newsize = CSIZE(p) - lead;
    if (IS_DIRECT(p)) {
      np->m_PrevFoot = p->m_PrevFoot + lead;
      np->m_Head = newsize | kCinuse;
    } else {
      SetInuse(br, newsize);
      SetInuse(ADDR(p), lead);
      RawFree(MEM(p));
    }
    p = np;
  }
  if (!IS_DIRECT(p)) {
    const size_t size = CSIZE(p);
    if (size > nb + kMinChunk) {
      const size_t rsize = size - nb;
      SetInuse(ADDR(p), nb);
      SetInuse(ADDR(p) + nb, rsize);
      RawFree(MEM(CH(ADDR(p) + nb)));
    }
  }
  return MEM(p);
}

uint32_t MemAllocDl283::GetUsableSize(const void* mem) const {
  if (mem == nullptr) return 0;
  const Chunk* p = reinterpret_cast<const Chunk*>(reinterpret_cast<uintptr_t>(mem) - 16);
  if (!CINUSE(p) || IS_QUICK(p)) return 0;
  return static_cast<uint32_t>(CSIZE(p) - (IS_DIRECT(p) ? kDirectOverhead : kChunkOverhead));
}

uint32_t MemAllocDl283::GetAllocatedSize(const void* mem, uint32_t* overhead) {
  if (overhead != nullptr) *overhead = 0;
  if (mem == nullptr) return 0;
  const Chunk* p = reinterpret_cast<const Chunk*>(reinterpret_cast<uintptr_t>(mem) - 16);
  if (!CINUSE(p) || IS_QUICK(p)) return 0;
  if (overhead != nullptr) *overhead = IS_DIRECT(p) ? kDirectOverhead : kChunkOverhead;
  return static_cast<uint32_t>(CSIZE(p));
}

void* MemAllocDl283::Realloc(void* mem, uint32_t bytes) { return ReallocAligned(mem, bytes, 0); }

void* MemAllocDl283::ReallocAligned(void* mem, uint32_t bytes, uint32_t alignment) {
  if (mem == nullptr) return alignment > kAlignment ? AllocAligned(bytes, alignment) : Alloc(bytes);
  if (bytes == 0) {
    Free(mem);
    return nullptr;
  }
  if (bytes >= kMaxRequest) return nullptr;
  Chunk* p = CHUNK_OF(mem);
  if (ADDR(p) < m_LeastAddr || m_LeastAddr == 0 || !CINUSE(p) || IS_QUICK(p)) {
    Corrupted("reallocation of a block not in use");
    return nullptr;
  }
  // What the caller may read of the old block: its usable size (in a sanitised build, its request).
  const size_t usable = CSIZE(p) - (IS_DIRECT(p) ? kDirectOverhead : kChunkOverhead);
  const size_t kept = BankCheck::AddressableBytes(mem, usable);
  const int inPlace = ResizeInPlace(mem, bytes, alignment);
  if (inPlace < 0) return nullptr;
  if (inPlace > 0) {
    if (kept > bytes) BankCheck::Poison(static_cast<char*>(mem) + bytes, kept - bytes);
    BankCheck::Unpoison(mem, bytes);
    return mem;
  }
  void* fresh = alignment > kAlignment ? AllocAligned(bytes, alignment) : Alloc(bytes);
  if (fresh == nullptr) return nullptr;
  std::memcpy(fresh, mem, kept < bytes ? kept : bytes);
  Free(mem);
  return fresh;
}

int MemAllocDl283::ResizeInPlace(void* mem, uint32_t bytes, uint32_t alignment) {
  Chunk* p = CHUNK_OF(mem);
  const size_t oldsize = CSIZE(p);
  const size_t nb = PadRequest(bytes);
  const bool aligned = alignment <= kAlignment || (ADDR(mem) & (alignment - 1)) == 0;
  if (IS_DIRECT(p) || !aligned) return 0;
  Chunk* next = CH(ADDR(p) + oldsize);
  if (ADDR(next) <= ADDR(p) || !PINUSE(next)) {
    Corrupted("reallocation of a chunk whose neighbour disagrees");
    return -1;
  }
  if (oldsize >= nb) {
    const size_t rsize = oldsize - nb;
    if (rsize >= kMinChunk) {
      SetInuse(ADDR(p), nb);
      SetInuse(ADDR(p) + nb, rsize);
      RawFree(MEM(CH(ADDR(p) + nb)));
    }
    return 1;
  }
  if (next == m_pTop && oldsize + m_TopSize > nb) {
    const size_t newtopsize = oldsize + m_TopSize - nb;
    Chunk* newtop = CH(ADDR(p) + nb);
    SetInuse(ADDR(p), nb);
    newtop->m_Head = newtopsize | kPinuse;
    m_pTop = newtop;
    m_TopSize = newtopsize;
    return 1;
  }
  return 0;
}

void MemAllocDl283::TrimUnusedPages() {
  FlushQuick();
  SysTrim(0);
}

uint32_t MemAllocDl283::GarbageCollect() {
  FlushQuick();
  return ReleaseUnusedSegments();
}

bool MemAllocDl283::CheckBins() const {
  // Every binned chunk is free, of its bin's sizes and linked both ways; the bitmaps tell the bins that
  // hold any.
  for (uint32_t i = 0; i < kSmallBins + kLargeBins; ++i) {
    const Chunk* b = i < kSmallBins ? &m_SmallBins[i] : LargeBin(i - kSmallBins);
    const bool marked = i < kSmallBins ? (m_SmallMap >> i) & 1u
                                       : (m_LargeMap[(i - kSmallBins) >> 6] >> ((i - kSmallBins) & 63)) & 1u;
    if ((b->m_pFd != b) != marked) return false;
    if (i >= kSmallBins && marked && !((m_LargeSummary >> ((i - kSmallBins) >> 6)) & 1u)) return false;
    const Chunk* prev = b;
    size_t left = m_Footprint / kMinChunk + 1;  // a damaged list may be a cycle
    for (const Chunk* q = b->m_pFd; q != b; prev = q, q = q->m_pFd) {
      if (--left == 0 || q->m_pBk != prev || CINUSE(q) || q == m_pDv || q == m_pTop) return false;
      const size_t size = CSIZE(q);
      if (i < kSmallBins ? size != (static_cast<size_t>(i) << 4)
                         : (size < kSmallLimit || LargeIndex(size) != i - kSmallBins)) {
        return false;
      }
    }
    if (b->m_pBk != prev) return false;
  }
  return true;
}

bool MemAllocDl283::CheckQuick() const {
  // Every chunk of a quick list keeps its in-use bits, carries the quick bit and has its list's size;
  // together they make the byte count.
  size_t bytes = 0;
  size_t left = m_Footprint / kMinChunk + 1;  // a damaged list may be a cycle
  for (uint32_t i = 0; i < kSmallBins; ++i) {
    for (const Chunk* q = m_Quick[i]; q != nullptr; q = q->m_pFd) {
      if (--left == 0 || ADDR(q) < m_LeastAddr) return false;
      const size_t expect = kCinuse | kQuickBit;
      if ((q->m_Head & expect) != expect || CSIZE(q) != (static_cast<size_t>(i) << 4)) return false;
      bytes += CSIZE(q);
    }
  }
  return bytes == m_QuickBytes;
}

bool MemAllocDl283::CheckConsistency() const {
  if (m_pTop == nullptr) return m_QuickBytes == 0;
  if (!CheckBins() || !CheckQuick()) return false;
  for (const Segment* s = &m_Seg; s != nullptr; s = s->m_pNext) {
    const uintptr_t end = s->m_Base + s->m_Size - kFence;
    uintptr_t a = s->m_Base;
    bool prevInuse = true;
    while (a < end) {
      const Chunk* p = reinterpret_cast<const Chunk*>(a);
      if (p == m_pTop) {
        if (a + m_TopSize != end || !PINUSE(p) || !prevInuse) return false;
        a = end;
        break;
      }
      const size_t size = CSIZE(p);
      if (size < 16 || a + size > end || PINUSE(p) != prevInuse) return false;
      if (!CINUSE(p) && reinterpret_cast<const Chunk*>(a + size)->m_PrevFoot != size) return false;
      if (!CINUSE(p) && !prevInuse) return false;  // two free neighbours
      prevInuse = CINUSE(p);
      a += size;
    }
    if (a != end) return false;
    const Chunk* fence = reinterpret_cast<const Chunk*>(end);
    if (!CINUSE(fence)) return false;
    if (s != m_pTopSeg && PINUSE(fence) != prevInuse) return false;
  }
  return true;
}

void MemAllocDl283::RecordLiveBlocksAsOrphans() const {
  if (m_pTop == nullptr && m_Footprint == 0) return;
  // Blocks in the segments, in address order: neighbouring blocks merge into one range.
  for (const Segment* s = m_pTop != nullptr ? &m_Seg : nullptr; s != nullptr; s = s->m_pNext) {
    const uintptr_t end = s->m_Base + s->m_Size - kFence;
    uintptr_t a = s->m_Base;
    while (a < end) {
      const Chunk* p = reinterpret_cast<const Chunk*>(a);
      if (p == m_pTop) break;
      const size_t size = CSIZE(p);
      if (size == 0 || a + size > end) break;
      if (CINUSE(p) && !IS_QUICK(p)) MemOrphanPages::Add(a, a + size + kChunkOverhead);
      a += size;
    }
  }
  // Direct chunks: every run the page map gives this allocator outside its segments.
  MemPageMarker* map = MemPageMarker::Live();
  if (map == nullptr) return;
  map->ForEachRun(const_cast<MemAllocDl283*>(this), [this](uintptr_t start, uint32_t size) {
    for (const Segment* s = m_pTop != nullptr ? &m_Seg : nullptr; s != nullptr; s = s->m_pNext) {
      if (start >= s->m_Base && start < s->m_Base + s->m_Size) return;
    }
    MemOrphanPages::Add(start, start + size);
  });
}

bool MemAllocDl283::FindBlock(uintptr_t address, uintptr_t* start, size_t* usable, BlockState* state) const {
  for (const Segment* s = m_pTop != nullptr ? &m_Seg : nullptr; s != nullptr; s = s->m_pNext) {
    const uintptr_t end = s->m_Base + s->m_Size - kFence;
    if (address < s->m_Base || address >= s->m_Base + s->m_Size) continue;
    uintptr_t a = s->m_Base;
    while (a < end) {
      const Chunk* p = reinterpret_cast<const Chunk*>(a);
      const size_t size = p == m_pTop ? m_TopSize : CSIZE(p);
      if (size == 0 || a + size > end) return false;
      // A block in use reaches over the next chunk's first word.
      if (address < a + size + (CINUSE(p) ? kChunkOverhead : 0) || p == m_pTop) {
        *start = a + 16;
        *usable = CINUSE(p) ? size - kChunkOverhead : size - 16;
        *state = !CINUSE(p) || p == m_pTop ? kBlockFree : IS_QUICK(p) ? kBlockWaiting : kBlockInUse;
        return true;
      }
      a += size;
    }
    return false;
  }
  return false;
}

uint32_t MemAllocDl283::GetSegmentCount() const {
  uint32_t n = 0;
  if (m_pTop == nullptr) return 0;
  for (const Segment* s = &m_Seg; s != nullptr; s = s->m_pNext) ++n;
  return n;
}

}  // namespace Quor
