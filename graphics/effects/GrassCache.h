// Grass fields: the per-field patch cache. Each entry holds a recently drawn patch's four blade instance
// streams (one per mesh slot) and where each level of detail starts in them; it is built on first use and
// again when the patch's version changes, reused after 5 seconds without use and freed after the age the
// frame preparation gives. Streams are never destroyed at once: they wait one purge in a deletion list.
#pragma once

#include <cstdint>
#include <vector>

class GEO_cl_InstanceStream;
struct GRA_GrassPatch;
struct GRA_tdst_GrassField;

struct GRA_PatchStreams {
  GEO_cl_InstanceStream* apst_Streams[4];  // null for a slot without an object
  // Per slot and level: the index of the first instance whose level is that level or more.
  uint32_t aul_LevelStart[4][8];
};

struct GRA_PatchCacheEntry {
  GRA_GrassPatch* pst_Patch;  // null: free
  float f_LastUse;            // seconds of real time
  uint32_t ul_Version;        // the patch version the streams were built for
  GRA_PatchStreams st_Streams;
};

class GRA_PatchCache {
 public:
  // Empty, at the head of the list of all caches.
  explicit GRA_PatchCache(GRA_tdst_GrassField* field);
  // Frees every entry (its streams queued for deletion) and leaves the list.
  ~GRA_PatchCache();
  GRA_PatchCache(const GRA_PatchCache&) = delete;
  GRA_PatchCache& operator=(const GRA_PatchCache&) = delete;

  // The patch's entry, found or made, with streams that match the patch's version.
  GRA_PatchCacheEntry* GetPatchCacheEntry(GRA_GrassPatch* patch);
  GRA_PatchStreams* GetPatchStreams(GRA_GrassPatch* patch) { return &GetPatchCacheEntry(patch)->st_Streams; }
  // Frees the patch's entry when it has one.
  void InvalidatePatchCacheEntry(GRA_GrassPatch* patch);

  // In every cache, frees each entry not used for more than `age` seconds.
  static void DeleteOldEntriesFromAllCaches(float age);
  // Destroys the streams queued before the previous purge.
  static void PurgeDeleteStreams();

  GRA_tdst_GrassField* m_pField;
  std::vector<GRA_PatchCacheEntry> m_Entries;
  GRA_PatchCache* m_pNext;

  static GRA_PatchCache* sm_pFirstCache;
  static std::vector<GEO_cl_InstanceStream*> sm_StreamsToDelete[2];
  static uint32_t sm_ulFrameCounter;

 private:
  void FreeEntry(GRA_PatchCacheEntry& entry);
  static void QueueStreams(GRA_PatchStreams& streams);
};

// The time of the current frame in seconds of real time, as the cache reads it.
float GRA_f_CacheTime();
