// Grass fields: the patch cache, its ageing and the deferred destruction of streams.
#include "graphics/effects/GrassCache.h"

#include <cstddef>

#include "engine/base/Timer.h"
#include "graphics/effects/GrassField.h"
#include "graphics/effects/GrassPatch.h"
#include "graphics/kit/GEOStream.h"

// Keeps the blade streams of recently drawn patches, so that they are rebuilt only when a patch
// changes or has lost its entry. A patch remembers the index of its entry and the entry points
// back at the patch; the index counts only while both agree. All caches hang on one static list,
// which the ageing walks. Streams given up are queued, and PurgeDeleteStreams deletes them.
GRA_PatchCache* GRA_PatchCache::sm_pFirstCache = nullptr;
std::vector<GEO_cl_InstanceStream*> GRA_PatchCache::sm_StreamsToDelete[2];
uint32_t GRA_PatchCache::sm_ulFrameCounter = 0;

float GRA_f_CacheTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  // Without a time manager the time stays 0, so no entry ages.
  return t == nullptr ? 0.0f : static_cast<float>(t->m_RealTimeUs) * 1e-6f;
}

GRA_PatchCache::GRA_PatchCache(GRA_tdst_GrassField* field) : m_pField(field), m_pNext(sm_pFirstCache) {
  sm_pFirstCache = this;
}

GRA_PatchCache::~GRA_PatchCache() {
  for (GRA_PatchCacheEntry& e : m_Entries) FreeEntry(e);
  for (GRA_PatchCache** link = &sm_pFirstCache; *link != nullptr; link = &(*link)->m_pNext)
    if (*link == this) {
      *link = m_pNext;
      break;
    }
}

void GRA_PatchCache::QueueStreams(GRA_PatchStreams& streams) {
  std::vector<GEO_cl_InstanceStream*>& list = sm_StreamsToDelete[sm_ulFrameCounter & 1u];
  for (GEO_cl_InstanceStream*& s : streams.apst_Streams) {
    // Slots without an object queue a null pointer, which delete ignores.
    list.push_back(s);
    s = nullptr;
  }
}

void GRA_PatchCache::FreeEntry(GRA_PatchCacheEntry& entry) {
  // The entry stays in the vector as a free one, so the indices other patches remember still fit.
  entry.pst_Patch = nullptr;
  QueueStreams(entry.st_Streams);
}

GRA_PatchCacheEntry* GRA_PatchCache::GetPatchCacheEntry(GRA_GrassPatch* patch) {
  const float now = GRA_f_CacheTime();
  size_t found = m_Entries.size();
  if (patch->ul_CacheIndex < m_Entries.size() && m_Entries[patch->ul_CacheIndex].pst_Patch == patch) {
    found = patch->ul_CacheIndex;
  } else {
    size_t firstFree = m_Entries.size(), firstStale = m_Entries.size();
    for (size_t i = 0; i < m_Entries.size(); ++i) {
      const GRA_PatchCacheEntry& e = m_Entries[i];
      if (e.pst_Patch == patch) {
        found = i;
        break;
      }
      if (e.pst_Patch == nullptr && firstFree == m_Entries.size()) firstFree = i;
      // A patch whose stale entry is taken over keeps its old index, but the owner test above then
      // rejects it.
      if (e.f_LastUse < now - 5.0f && firstStale == m_Entries.size()) firstStale = i;
    }
    if (found == m_Entries.size()) {
      if (firstFree < m_Entries.size()) {
        found = firstFree;
      } else if (firstStale < m_Entries.size()) {
        found = firstStale;
      } else {
        m_Entries.push_back(GRA_PatchCacheEntry{});
        found = m_Entries.size() - 1;
      }
      m_Entries[found].pst_Patch = patch;
      // A version that differs from the patch's forces the build below, which also queues streams
      // left by a former owner.
      m_Entries[found].ul_Version = patch->ul_Version + 1;
    }
  }
  patch->ul_CacheIndex = static_cast<uint32_t>(found);
  GRA_PatchCacheEntry& e = m_Entries[found];
  if (e.ul_Version != patch->ul_Version) {
    QueueStreams(e.st_Streams);
    GRA_CreatePatchInstanceBuffers(m_pField, patch, &e.st_Streams);
    e.ul_Version = patch->ul_Version;
  }
  e.f_LastUse = now;
  // The pointer leads into m_Entries, so a later call that adds an entry can invalidate it.
  return &e;
}

void GRA_PatchCache::InvalidatePatchCacheEntry(GRA_GrassPatch* patch) {
  if (patch->ul_CacheIndex >= m_Entries.size() || m_Entries[patch->ul_CacheIndex].pst_Patch != patch) return;
  FreeEntry(m_Entries[patch->ul_CacheIndex]);
  patch->ul_CacheIndex = GRA_Cul_NoCacheEntry;
}

void GRA_PatchCache::DeleteOldEntriesFromAllCaches(float age) {
  const float now = GRA_f_CacheTime();
  for (GRA_PatchCache* c = sm_pFirstCache; c != nullptr; c = c->m_pNext)
    for (GRA_PatchCacheEntry& e : c->m_Entries)
      if (e.f_LastUse < now - age && e.pst_Patch != nullptr) c->FreeEntry(e);
}

void GRA_PatchCache::PurgeDeleteStreams() {
  std::vector<GEO_cl_InstanceStream*>& list = sm_StreamsToDelete[sm_ulFrameCounter & 1u];
  for (GEO_cl_InstanceStream* s : list) delete s;
  list.clear();
  ++sm_ulFrameCounter;
}
