/*
 * Turns track-list files into heap structures, links them up, copies them and frees them. The
 * public loaders run LoadList, which first reads an optional appended list, then each track
 * through LoadListEvents, which picks a reader by event type. Keys that mirror another key hold
 * only a reference word after loading, so EVE_ResolveListTrackRef has to run before their data
 * word can be used. The readers share the LOA read-error state, which the public loaders clear
 * before and after a load, and the chain of keys being loaded. A list is shared by count:
 * ul_NbOfInstances decides when EVE_DeleteListTracks really frees it.
 */
#include "engine/anim/EVEload.h"
#include "platform/host/hook_table.h"

#include <cstring>

#include "engine/anim/EVEinterpolationkey.h"
#include "engine/anim/EVEplay.h"
#include "engine/anim/EVEplay_keys.h"
#include "engine/base/BIGfat.h"
#include "engine/base/BIGopen.h"
#include "engine/base/LOAread.h"
#include "engine/base/Tools_LogMsg.h"
#include "engine/objects/OBJstruct.h"
#include "framework/MEMdyn.h"

namespace {

host::HookTable<EVE_tdst_ShellHooks_> g_HooksTable("event track loading");

// The keys of the lists being loaded, outermost first: an appended key already here is a ring.
uint32_t g_Chain[EVE_C_MaxAppendDepth + 1];
// Raised just before a LoadList call and lowered right after it, whether the list was accepted or
// refused, so a damaged file leaves no stale key behind.
uint32_t g_ChainLength = 0;

// The zero fill matters for clean-up: when a track is refused before its arrays are allocated,
// EVE_FreeTrack finds null pointers in it and not leftover memory.
void* Zeroed(uint32_t size) {
  void* p = _MEM_p_Alloc(size, "EVE");
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

// The second bank first, the default allocator when it is full.
void* Alloc2First(uint32_t size, bool* fellBack) {
  *fellBack = false;
  void* p = _MEM_p_Alloc2(size, "EVE");
  if (p == nullptr) {
    *fellBack = true;
    p = _MEM_p_Alloc(size, "EVE");
  }
  if (p != nullptr) std::memset(p, 0, size);
  return p;
}

// A cursor that is null or already past the end counts as 0 bytes left, so the subtraction can't
// wrap to a huge size and let a bad count through.
uint32_t Left(char* const* cursor, const char* end) {
  return *cursor != nullptr && *cursor <= end ? static_cast<uint32_t>(end - *cursor) : 0;
}

// Frees the array itself as well as what the tracks own, so the caller must drop its pointer. On a
// failed load the count includes the track that was only partly built.
void FreeTracks(EVE_tdst_Track_* tracks, uint32_t count) {
  if (tracks == nullptr) return;
  for (uint32_t i = 0; i < count; ++i) EVE_FreeTrack(&tracks[i]);
  _MEM_Free(tracks);
}

void StoreU32(char* at, uint32_t v) { std::memcpy(at, &v, 4); }

// A script-function event: a node count and the nodes (value, parameter, a byte, kind) into a record of
// 4 + 8n bytes; none for n = 0.
bool LoadAIFunction(EVE_tdst_Event_* event, char** cursor, const char* end, char* block, uint32_t room,
                    uint32_t* stored) {
  *stored = 0;
  const uint32_t n = _LOA_ReadULong(cursor, end);
  if (LOA_ReadError()) return false;
  if (n == 0) return true;
  // The record size is kept in a signed 16-bit head, so n stops at (32767 - 4) / 8 = 4095 nodes,
  // or 32764 bytes. Each node also takes 8 bytes of the file (4 + 2 + 1 + 1), which ties n to what
  // is left to read. Both tests come before 4 + 8 * n is worked out, so that can't overflow.
  if (n > (0x7FFF - 4) / 8 || n > Left(cursor, end) / 8) return false;
  const uint32_t size = 4 + 8 * n;
  if (block == nullptr || size > room) return false;
  const int16_t s16 = static_cast<int16_t>(size);
  // Only the first two bytes of the head are written. The other two keep the zero that Alloc2First
  // gave the block.
  std::memcpy(block, &s16, 2);
  for (uint32_t i = 0; i < n; ++i) {
    char* node = block + 4 + 8 * i;
    StoreU32(node, _LOA_ReadULong(cursor, end));
    const int16_t param = _LOA_ReadShort(cursor, end);
    std::memcpy(node + 4, &param, 2);
    node[6] = _LOA_ReadChar(cursor, end);
    node[7] = _LOA_ReadChar(cursor, end);
  }
  event->p_Data = reinterpret_cast<uintptr_t>(block);
  *stored = size;
  // Errors in the node loop are caught here in one test. The data word is already set by then,
  // which does no harm because the caller drops the whole track on false.
  return !LOA_ReadError();
}

// A morph key: its size and flags from the file, five words, two floats, then a time-warp table when
// flag bit 0 is set. The record must hold what it carries.
bool LoadMorphKey(EVE_tdst_Event_* event, char** cursor, const char* end, char* block, uint32_t room,
                  uint32_t* stored) {
  *stored = 0;
  const int16_t size = _LOA_ReadShort(cursor, end);
  const uint16_t flags = _LOA_ReadUShort(cursor, end);
  // 28 is the 4-byte head plus the six words read below. A multiple of 4 is required because the
  // next record starts right after this one, and records are kept at 4-byte boundaries.
  if (LOA_ReadError() || size < 28 || (size & 3) != 0 || block == nullptr ||
      static_cast<uint32_t>(size) > room)
    return false;
  std::memset(block, 0, static_cast<uint32_t>(size));
  std::memcpy(block, &size, 2);
  std::memcpy(block + 2, &flags, 2);
  for (uint32_t i = 0; i < 6; ++i) StoreU32(block + 4 + 4 * i, _LOA_ReadULong(cursor, end));
  if ((flags & 1) != 0) {
    const uint32_t n = _LOA_ReadULong(cursor, end);
    // A table of n segments takes 4 bytes for the count and 4 * (2n - 1) for the values, 8n in
    // all. With a size of 52 there are 24 bytes after the fixed part, so n may be 3: the count at
    // 28 and five values from 32 to 51. n = 0 is refused because 2 * n - 1 would wrap.
    if (n == 0 || n > (static_cast<uint32_t>(size) - 28) / 8) return false;
    StoreU32(block + 28, n);
    for (uint32_t i = 0; i < 2 * n - 1; ++i) StoreU32(block + 32 + 4 * i, _LOA_ReadULong(cursor, end));
  }
  event->p_Data = reinterpret_cast<uintptr_t>(block);
  *stored = static_cast<uint32_t>(size);
  return !LOA_ReadError();
}

// A magic-box key: 20 bytes, its four words from the file.
bool LoadMagicKey(EVE_tdst_Event_* event, char** cursor, const char* end, char* block, uint32_t room,
                  uint32_t* stored) {
  *stored = 0;
  // This key has no size in the file, so the room for its fixed 20 bytes is tested here: a 4-byte
  // head and four words.
  if (block == nullptr || room < 20) return false;
  std::memset(block, 0, 20);
  const int16_t size = 20;
  std::memcpy(block, &size, 2);
  for (uint32_t i = 0; i < 4; ++i) StoreU32(block + 4 + 4 * i, _LOA_ReadULong(cursor, end));
  event->p_Data = reinterpret_cast<uintptr_t>(block);
  *stored = 20;
  return !LOA_ReadError();
}

// The events of one track with its data block (D bytes, or sized by the first packed key).
bool LoadListEvents(EVE_tdst_Track_* track, char** cursor, const char* end, uint16_t encoding, bool wideFlags,
                    uint32_t dataSize) {
  track->w_Type = 0;
  // The flag is worked out again from the events read below, so whatever the file held in this bit
  // is dropped.
  track->uw_Flags &= static_cast<uint16_t>(~EVE_C_Track_NeedResolve);
  // Only the low 16 bits count, which keeps the value within uw_NumEvents.
  const uint32_t count = _LOA_ReadULong(cursor, end) & 0xFFFF;
  if (LOA_ReadError()) return false;
  if (count == 0) return true;
  // Every event takes at least its duration byte.
  if (count > Left(cursor, end)) return false;

  uint32_t blockSize = dataSize;
  uint32_t stride = 0;
  // For packed keys the size given in the file is ignored, and the block is sized from the first
  // key. That key is read through a second cursor, so the event loop later reads the same bytes
  // again from the start.
  if ((encoding & 0x2000) != 0) {
    // The first key's size and type, read ahead.
    char* ahead = *cursor;
    if ((encoding & 0x0200) != 0)
      _LOA_ReadUChar(&ahead, end);
    else
      _LOA_ReadUShort(&ahead, end);
    if (wideFlags)
      _LOA_ReadULong(&ahead, end);
    else
      _LOA_ReadUShort(&ahead, end);
    int32_t size = _LOA_ReadShort(&ahead, end);
    const uint16_t type = _LOA_ReadUShort(&ahead, end);
    if (LOA_ReadError()) return false;
    bool noBlock = false;
    // A quaternion is stored compressed in 4 bytes, plus the 4 of the head, whatever size the file
    // gives. If the type is shared as well, each event's data word can hold the quaternion itself,
    // and the track needs no block.
    if ((type & 0x14) == EVE_C_Key_Quaternion) {
      size = 8;
      if ((encoding & 0x1000) != 0) {
        track->w_Type = static_cast<uint16_t>(type | EVE_C_KeyFormat_Inline);
        noBlock = true;
      }
    } else if ((type & 0x0801) != 0 && (type & 0xF000) != 0) {
      // Compressed positions are kept as a full vector: 12 bytes plus the head.
      // EVE_Event_InterpolationKey_Load sets the same 16, and the two must agree or the key won't
      // fit its slot.
      size = 16;
    } else if ((type & EVE_C_Key_Scale) != 0) {
      track->w_Type = static_cast<uint16_t>(type | EVE_C_Key_Scale);
    }
    // Fixed: a size below 4 gave a negative stride.
    if (size < 4) return false;
    // Packed keys store no head in the block, because type and size sit in the event's data word.
    // EVE_p_GetPdata finds key i at i * (size - 4), so this stride must be the same. With size 16
    // the stride is 12 and key 3 lies at byte 36. A count up to 65535 times a stride up to 32763
    // still fits 32 bits.
    stride = static_cast<uint32_t>(size) - 4;
    blockSize = noBlock ? 0 : count * stride;
  }
  // A block larger than the file could fill is a damaged size.
  if ((encoding & 0x2000) == 0 && blockSize > Left(cursor, end)) return false;

  bool fellBack = false;
  track->pst_AllEvents =
      static_cast<EVE_tdst_Event_*>(Alloc2First(count * sizeof(EVE_tdst_Event_), &fellBack));
  if (track->pst_AllEvents == nullptr) return false;
  // The count, the event array and the block size must be in place before any key is read: a
  // change key decodes the key before it through EVE_p_GetPdata, which checks the index and offset
  // against them.
  track->uw_NumEvents = static_cast<uint16_t>(count);
  if (blockSize != 0) {
    track->pst_DataBlock = static_cast<char*>(Alloc2First(blockSize, &fellBack));
    if (track->pst_DataBlock == nullptr) return false;
    // Alloc2First resets the flag on each call, so only the block's allocation counts here, not
    // that of the events. An inline track can't lose its type this way, since its block size is 0
    // and this branch is skipped.
    if (fellBack) track->w_Type = 0;
    track->ul_DataBlockSize = blockSize;
  }

  // Bytes of the block taken so far by records laid end to end. Each reader refuses a record
  // larger than the room it is given, so blockSize - fill can't go below zero.
  uint32_t fill = 0;
  for (uint32_t i = 0; i < count; ++i) {
    EVE_tdst_Event_* event = &track->pst_AllEvents[i];
    event->uw_NumFrames =
        (encoding & 0x0200) != 0 ? _LOA_ReadUChar(cursor, end) : _LOA_ReadUShort(cursor, end);
    uint16_t flags;
    // With this encoding bit only event 0 has flags in the file. Later events copy them from event
    // 0 without the flash bit, and reading flags for them would put the cursor out of step.
    if ((encoding & 0x0800) != 0 && i > 0)
      flags = static_cast<uint16_t>(track->pst_AllEvents[0].w_Flags & ~EVE_C_EventFlag_Flash);
    else
      flags = wideFlags ? static_cast<uint16_t>(_LOA_ReadULong(cursor, end)) : _LOA_ReadUShort(cursor, end);
    flags &= static_cast<uint16_t>(~EVE_C_EventFlag_ClearedAtLoad);
    event->w_Flags = flags;
    event->p_Data = 0;
    if (LOA_ReadError()) return false;
    if ((flags & EVE_C_EventFlag_Symetric) != 0) track->uw_Flags |= EVE_C_Track_NeedResolve;
    char* at = track->pst_DataBlock != nullptr ? track->pst_DataBlock + fill : nullptr;
    const uint32_t room = blockSize - fill;
    uint32_t stored = 0;
    switch (EVE_uw_Event_GetType(event)) {
      case EVE_C_EventFlag_AIFunction:
        track->uw_Flags |= EVE_C_Track_NeedResolve;
        if (!LoadAIFunction(event, cursor, end, at, room, &stored)) return false;
        break;
      case EVE_C_EventFlag_InterpolationKey: {
        if ((flags & EVE_C_EventFlag_Symetric) != 0) {
          // The word names the mirrored key, with the track in the low half and the event in the
          // high half. It takes no room in the block and stays in the data word until
          // EVE_ResolveListTrackRef replaces it.
          event->p_Data = _LOA_ReadULong(cursor, end);
          break;
        }
        uint32_t loadFlags = 0;
        // Only the first packed key brings its own size. Later ones take it from event 0, so the
        // events have to be loaded in index order.
        if ((encoding & 0x2000) != 0)
          loadFlags |= i == 0 ? EVE_C_KeyLoad_PackedFirst : EVE_C_KeyLoad_PackedNext;
        if ((encoding & 0x1000) != 0 && i > 0) loadFlags |= EVE_C_KeyLoad_SharedType;
        if ((encoding & 0x2000) != 0) {
          // Packed keys lie at their index's place in the block.
          at = track->pst_DataBlock != nullptr ? track->pst_DataBlock + stride * i : nullptr;
          // The room passed is one slot, not the rest of the block, so a key larger than the first
          // one is refused and can't run into its neighbour. An inline track passes null and 0,
          // which is fine because its key goes into the data word.
          if (EVE_Event_InterpolationKey_Load(event, i > 0 ? event - 1 : nullptr, cursor, end, at,
                                              at != nullptr ? stride : 0, track, loadFlags, &stored) < 0)
            return false;
          // The slot comes from the index, so the running fill must not move for a packed key.
          stored = 0;
        } else if (EVE_Event_InterpolationKey_Load(event, i > 0 ? event - 1 : nullptr, cursor, end, at, room,
                                                   track, loadFlags, &stored) < 0) {
          return false;
        }
        break;
      }
      case EVE_C_EventFlag_MorphKey:
        if (!LoadMorphKey(event, cursor, end, at, room, &stored)) return false;
        break;
      case EVE_C_EventFlag_MagicKey:
        if (!LoadMagicKey(event, cursor, end, at, room, &stored)) return false;
        break;
      default:
        break;
    }
    fill += stored;
    if (LOA_ReadError()) return false;
  }
  return true;
}

bool IsNoKey(uint32_t key) { return key == 0 || key == 0xFFFFFFFFu; }

EVE_tdst_ListTracks_* LoadKey(uint32_t key, uint32_t depth);

// One list in the file format; on refusal the list is left empty and everything it built is freed.
bool LoadList(EVE_tdst_ListTracks_* list, char** cursor, const char* end, uint32_t depth) {
  // Cleared first, so that after a refusal the caller can release the list without touching stale
  // pointers.
  list->pst_AllTracks = nullptr;
  list->uw_NumTracks = 0;
  const uint32_t appendedKey = _LOA_ReadULong(cursor, end);
  if (LOA_ReadError()) return false;
  EVE_tdst_ListTracks_* appended = nullptr;
  if (appendedKey != 0xFFFFFFFFu) {
    if (depth >= EVE_C_MaxAppendDepth) return false;
    // In binary data the appended list follows at once in the same buffer and is read with the
    // same cursor. In text data the key names another file, which LoadKey reads.
    if (LOA_IsBinaryData()) {
      appended = static_cast<EVE_tdst_ListTracks_*>(Zeroed(sizeof(EVE_tdst_ListTracks_)));
      if (appended == nullptr) return false;
      if (!LoadList(appended, cursor, end, depth + 1)) {
        // The nested call has already freed its tracks, so only the list structure is left to
        // release.
        _MEM_Free(appended);
        return false;
      }
    } else {
      // If A appends B and B appends A, the chain holds A and B when A turns up again, and the
      // load stops there.
      for (uint32_t i = 0; i < g_ChainLength; ++i)
        if (g_Chain[i] == appendedKey) return false;
      BFManager* manager = BFManager::GetInstance();
      BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
      // A missing or empty appended file appends nothing.
      if (archive != nullptr && archive->GetFileLength(appendedKey) != 0) {
        appended = LoadKey(appendedKey, depth + 1);
        if (appended == nullptr) return false;  // the appended file is damaged
      }
    }
  }
  const uint32_t appendedCount = appended != nullptr ? appended->uw_NumTracks : 0;
  // Until the merge below, the appended tracks still belong to the appended list, so each refusal
  // from here on has to release them too.
  auto dropAppended = [&] {
    if (appended == nullptr) return;
    FreeTracks(appended->pst_AllTracks, appended->uw_NumTracks);
    _MEM_Free(appended);
    appended = nullptr;
  };

  // The top bit means two things at once: the track count follows in its own word, and the events
  // have 32-bit flags. A head of 0x0005 is five tracks with 16-bit flags; 0x8000 followed by
  // 0x0005 is five tracks with 32-bit flags.
  const uint16_t head = _LOA_ReadUShort(cursor, end);
  const bool wideFlags = head >= 0x8000;
  const uint32_t count = wideFlags ? _LOA_ReadUShort(cursor, end) : head;
  const uint16_t flags = static_cast<uint16_t>(_LOA_ReadUShort(cursor, end) & ~0x8002u);
  // Every track takes at least 12 bytes of the file.
  if (LOA_ReadError() || count > Left(cursor, end) / 12 || count + appendedCount > 0xFFFF) {
    dropAppended();
    return false;
  }
  const uint32_t total = count + appendedCount;
  EVE_tdst_Track_* tracks = nullptr;
  if (total != 0) {
    tracks = static_cast<EVE_tdst_Track_*>(Zeroed(total * sizeof(EVE_tdst_Track_)));
    if (tracks == nullptr) {
      dropAppended();
      return false;
    }
  }
  for (uint32_t k = 0; k < count; ++k) {
    EVE_tdst_Track_* t = &tracks[k];
    // One word carries three things. For 0xB001 the stored flags are 0x0001, the encoding is
    // 0x3000 (packed keys with a shared type), and the top bit says that no object key follows.
    // The encoding is only used while loading and isn't kept in the track.
    const uint16_t f = _LOA_ReadUShort(cursor, end);
    t->uw_Flags = f & 0x40BF;
    const uint16_t encoding = f & 0x3F00;
    t->uw_Gizmo = _LOA_ReadUShort(cursor, end);
    const uint32_t dataSize = _LOA_ReadULong(cursor, end);
    if ((f & 0x8000) == 0) {
      const uint32_t object = _LOA_ReadULong(cursor, end);
      t->ul_GOKey = IsNoKey(object) ? 0xFFFFFFFFu : object;
      _LOA_ReadString(cursor, end, nullptr, 15, LOA_eBinFlags_NotInBin);
      _LOA_ReadUChar(cursor, end, LOA_eBinFlags_NotInBin);
    } else {
      t->ul_GOKey = 0xFFFFFFFFu;
      // Such a track still has one word in the file, which is read and dropped to keep the cursor
      // in step.
      if (encoding == 0) _LOA_ReadULong(cursor, end);
    }
    if (LOA_ReadError() || !LoadListEvents(t, cursor, end, encoding, wideFlags, dataSize)) {
      FreeTracks(tracks, k + 1);
      dropAppended();
      return false;
    }
  }
  // The appended tracks follow the list's own, in their order; their arrays go.
  if (appended != nullptr) {
    // A shallow copy that moves ownership: the events and blocks now belong to the new array. That
    // is why only the old array and list are freed below; FreeTracks would release data still in
    // use. The blocks don't move, so data words that point into them stay valid.
    if (appendedCount != 0)
      std::memcpy(&tracks[count], appended->pst_AllTracks, appendedCount * sizeof(EVE_tdst_Track_));
    _MEM_Free(appended->pst_AllTracks);
    _MEM_Free(appended);
  }
  list->pst_AllTracks = tracks;
  list->uw_NumTracks = static_cast<uint16_t>(total);
  list->uw_Flags = flags;
  return true;
}

void Report(uint32_t key) {
  LOG_Msg(64, 2, "EVE: the track list 0x%08X is damaged and is not loaded\n", key);
}

// The list of a key read on its own buffer, null when empty, missing or damaged.
EVE_tdst_ListTracks_* LoadKey(uint32_t key, uint32_t depth) {
  // g_Chain has EVE_C_MaxAppendDepth + 1 entries, and this test keeps the write below inside it.
  if (key == 0xFFFFFFFFu || g_ChainLength > EVE_C_MaxAppendDepth) return nullptr;
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr) return nullptr;
  uint32_t length = 0;
  char* buffer = archive->ReadFileTmpMustFree(key, &length, true, false);
  if (buffer == nullptr || length == 0) {
    _MEM_Free(buffer);
    return nullptr;
  }
  auto* list = static_cast<EVE_tdst_ListTracks_*>(Zeroed(sizeof(EVE_tdst_ListTracks_)));
  bool ok = list != nullptr;
  if (ok) {
    g_Chain[g_ChainLength++] = key;
    char* cursor = buffer;
    ok = LoadList(list, &cursor, buffer + length, depth);
    --g_ChainLength;
  }
  // The buffer can go whatever the result, because the readers copy values out and no track points
  // into it.
  _MEM_Free(buffer);
  if (!ok) {
    Report(key);
    _MEM_Free(list);
    return nullptr;
  }
  return list;
}

// After a whole list is read, each track's object key becomes a reference to the object.
void RecordObjectRefs(EVE_tdst_ListTracks_* list) {
  // Run only on the finished list, since the address of each track's pst_GO is handed on. In a
  // nested list that address would lie in an array which LoadList frees after the merge. Without a
  // hook the key stays in ul_GOKey and pst_GO stays null.
  for (uint32_t k = 0; k < list->uw_NumTracks; ++k) {
    EVE_tdst_Track_* t = &list->pst_AllTracks[k];
    if (!IsNoKey(t->ul_GOKey) && g_HooksTable.Get() != nullptr && g_HooksTable.Get()->pfnul_LoadGameObject != nullptr)
      _LOA_MakeFileRef(t->ul_GOKey, reinterpret_cast<uintptr_t*>(&t->pst_GO), g_HooksTable.Get()->pfnul_LoadGameObject,
                       LOA_C_MustExist);
  }
}

}  // namespace

void EVE_SetShellHooks(const EVE_tdst_ShellHooks_* hooks) { g_HooksTable.Install(hooks); }
const EVE_tdst_ShellHooks_* EVE_GetShellHooks() { return g_HooksTable.Get(); }

int32_t EVE_LoadListTracks(EVE_tdst_ListTracks_* list, char* buffer, const char* end, uint32_t* size) {
  char* cursor = buffer;
  // An error left from earlier reading would make the first check in LoadList refuse a good list.
  // The second clear keeps this load's errors from the caller's next read.
  LOA_ClearReadError();
  const bool ok = LoadList(list, &cursor, end, 0);
  LOA_ClearReadError();
  // The bytes consumed are reported for a refused list too, up to where reading stopped.
  if (size != nullptr) *size = static_cast<uint32_t>(cursor - buffer);
  if (!ok) return 0;
  RecordObjectRefs(list);
  return 1;
}

// The list comes back with no users counted, so one EVE_DeleteListTracks frees it unless a user
// has been added. Null stands for an empty, missing or damaged file alike.
EVE_tdst_ListTracks_* TRS_Load(uint32_t key) {
  LOA_ClearReadError();
  EVE_tdst_ListTracks_* list = LoadKey(key, 0);
  LOA_ClearReadError();
  if (list != nullptr) RecordObjectRefs(list);
  return list;
}

int32_t EVE_MarkFastInterpolationKeyTracks(EVE_tdst_ListTracks_* list, char** cursor, const char* end) {
  uint8_t bits = 0;
  for (uint32_t k = 0; k < list->uw_NumTracks; ++k) {
    // One bit per track, highest bit first, with a new byte every eight tracks. Track 10 is bit
    // 0x20 of the second byte. The count includes appended tracks, so they have bits as well.
    if (k % 8 == 0) {
      bits = _LOA_ReadUChar(cursor, end);
      if (LOA_ReadError()) return 0;
    }
    if ((bits & (0x80u >> (k % 8))) != 0) list->pst_AllTracks[k].w_Type |= EVE_C_KeyFormat_Fast;
  }
  return 1;
}

uintptr_t EVE_ul_CallbackLoadListTracks(uint32_t key) {
  BFManager* manager = BFManager::GetInstance();
  BFArchive* archive = manager != nullptr ? manager->GetDefaultBF() : nullptr;
  if (archive == nullptr) return 0;
  uint32_t length = 0;
  char* buffer = archive->ReadFileTmp(key, &length, true, false);
  if (buffer == nullptr || length == 0) return 0;
  auto* list = static_cast<EVE_tdst_ListTracks_*>(Zeroed(sizeof(EVE_tdst_ListTracks_)));
  if (list == nullptr) return 0;
  LOA_ClearReadError();
  g_Chain[g_ChainLength++] = key;
  char* cursor = buffer;
  const char* end = buffer + length;
  bool ok = LoadList(list, &cursor, end, 0);
  --g_ChainLength;
  // The fast-track bits come right after the list, so they are read with the cursor LoadList left
  // behind, and only in binary data.
  if (ok && LOA_IsBinaryData()) ok = EVE_MarkFastInterpolationKeyTracks(list, &cursor, end) != 0;
  LOA_ClearReadError();
  if (!ok) {
    Report(key);
    // Needed when the list loaded but its fast-track bits did not. After a refusal by LoadList the
    // list is already empty and there are no tracks to free.
    FreeTracks(list->pst_AllTracks, list->uw_NumTracks);
    _MEM_Free(list);
    return 0;
  }
  RecordObjectRefs(list);
  return reinterpret_cast<uintptr_t>(list);
}

void EVE_ResolveListTrackRef(EVE_tdst_ListTracks_* list, int32_t flag) {
  // This must happen only once per list: afterwards the data words hold real key data, and a
  // second pass would read them as track and event numbers.
  if (list == nullptr || (list->uw_Flags & EVE_C_ListTracks_Resolved) != 0) return;
  list->uw_Flags |= EVE_C_ListTracks_Resolved;
  for (uint32_t k = 0; k < list->uw_NumTracks; ++k) {
    EVE_tdst_Track_* t = &list->pst_AllTracks[k];
    if ((t->uw_Flags & EVE_C_Track_NeedResolve) == 0 || t->pst_AllEvents == nullptr) continue;
    for (uint32_t i = 0; i < t->uw_NumEvents; ++i) {
      EVE_tdst_Event_* e = &t->pst_AllEvents[i];
      if (EVE_b_Event_IsOfType(e, EVE_C_EventFlag_AIFunction)) EVE_Event_AIFunction_Resolve(e, flag);
      if ((e->w_Flags & EVE_C_EventFlag_Symetric) == 0) continue;
      const uint32_t ref = static_cast<uint32_t>(e->p_Data);
      // For example, 0x00050002 is event 5 of track 2.
      const uint32_t track = ref & 0xFFFF, event = ref >> 16;
      // Host: a reference is taken only when it names an event of the list that is not itself one.
      e->p_Data = 0;
      if (track < list->uw_NumTracks && event < list->pst_AllTracks[track].uw_NumEvents) {
        const EVE_tdst_Track_* from = &list->pst_AllTracks[track];
        const EVE_tdst_Event_* target = &from->pst_AllEvents[event];
        // An inline quaternion is no record address, so only a track of the same form may take it.
        const bool inlineForms = ((t->w_Type ^ from->w_Type) & EVE_C_KeyFormat_Inline) == 0;
        // The mirrored key shares the target's data and owns nothing; a record stays in the block
        // of the target's track. Since a target may not itself be a mirror, no chains arise and
        // the order of the tracks doesn't matter.
        if ((target->w_Flags & EVE_C_EventFlag_Symetric) == 0 && inlineForms) e->p_Data = target->p_Data;
      }
    }
  }
}

EVE_tdst_Data_* EVE_AllocateMainStruct() {
  return static_cast<EVE_tdst_Data_*>(Zeroed(sizeof(EVE_tdst_Data_)));
}

void EVE_FreeMainStruct(EVE_tdst_Data_* data) {
  if (data == nullptr) return;
  _MEM_Free(data->pst_ListParam);
  // This gives up one user only, so a list shared with other objects lives on.
  EVE_DeleteListTracks(data->pst_ListTracks);
  _MEM_Free(data);
}

void EVE_ResolveRefs(OBJ_tdst_GameObject_* object, int32_t addUser) {
  if (object == nullptr || object->pst_Extended == nullptr) return;
  auto* data = static_cast<EVE_tdst_Data_*>(object->pst_Extended->pst_Events);
  if (data == nullptr || data->pst_ListTracks == nullptr) return;
  // Parameters are set up for the list before EVE_ReinitData runs on them. If objects share a
  // list, the references are resolved for the first one and the later calls return at once, while
  // each object still gets its own parameters.
  EVE_InitData(data, data->pst_ListTracks);
  EVE_ResolveListTrackRef(data->pst_ListTracks, 1);
  EVE_ReinitData(data);
  if (addUser != 0) ++data->pst_ListTracks->ul_NbOfInstances;
}

void EVE_Duplicate(OBJ_tdst_GameObject_* source, OBJ_tdst_GameObject_* copy) {
  if (source == nullptr || copy == nullptr || source->pst_Extended == nullptr || copy->pst_Extended == nullptr)
    return;
  auto* from = static_cast<EVE_tdst_Data_*>(source->pst_Extended->pst_Events);
  auto* to = static_cast<EVE_tdst_Data_*>(copy->pst_Extended->pst_Events);
  if (from == nullptr || to == nullptr || from->pst_ListTracks == nullptr) return;
  // The copy is made before the old list is released, because both objects may share that list and
  // the release could free it. If copying fails, the target object is left as it was.
  EVE_tdst_ListTracks_* list = EVE_pst_DuplicateListTracks(from->pst_ListTracks);
  if (list == nullptr) return;
  list->ul_NbOfInstances = 1;
  EVE_DeleteListTracks(to->pst_ListTracks);
  to->pst_ListTracks = list;
  _MEM_Free(to->pst_ListParam);
  to->pst_ListParam = nullptr;
  to->uw_NumParams = 0;
  if (from->pst_ListParam != nullptr && from->uw_NumParams != 0) {
    const uint32_t bytes = from->uw_NumParams * sizeof(EVE_tdst_Params_);
    to->pst_ListParam = static_cast<EVE_tdst_Params_*>(Zeroed(bytes));
    if (to->pst_ListParam != nullptr) {
      std::memcpy(to->pst_ListParam, from->pst_ListParam, bytes);
      // Set only once the array exists, so a failed allocation leaves a null array with a count of
      // 0.
      to->uw_NumParams = from->uw_NumParams;
    }
  }
}

// Sizes the parameter array to the list and zeroes it. An array that is large enough is reused and
// keeps its count: with 8 entries and a list of 5 tracks, all 8 are cleared and the count stays 8.
// The list held before is not released here.
void EVE_InitData(EVE_tdst_Data_* data, EVE_tdst_ListTracks_* list) {
  const uint32_t n = list != nullptr ? list->uw_NumTracks : 0;
  if (n == 0) {
    _MEM_Free(data->pst_ListParam);
    data->pst_ListParam = nullptr;
    data->uw_NumParams = 0;
  } else if (data->pst_ListParam == nullptr || data->uw_NumParams < n) {
    _MEM_Free(data->pst_ListParam);
    data->pst_ListParam = static_cast<EVE_tdst_Params_*>(Zeroed(n * sizeof(EVE_tdst_Params_)));
    data->uw_NumParams = data->pst_ListParam != nullptr ? static_cast<uint16_t>(n) : 0;
  } else {
    std::memset(data->pst_ListParam, 0, data->uw_NumParams * sizeof(EVE_tdst_Params_));
  }
  data->pst_ListTracks = list;
}

// The track structure itself is not freed, because tracks lie together in one array. The cleared
// pointers leave nothing behind to be freed twice.
void EVE_FreeTrack(EVE_tdst_Track_* track) {
  _MEM_Free(track->pst_DataBlock);
  _MEM_Free(track->pst_AllEvents);
  track->pst_DataBlock = nullptr;
  track->pst_AllEvents = nullptr;
  track->uw_NumEvents = 0;
}

void EVE_DeleteListTracks(EVE_tdst_ListTracks_* list) {
  if (list == nullptr) return;
  // A count of 0 or 1 leads to the list being freed; a count of 2 drops to 1 and the list stays.
  if (list->ul_NbOfInstances > 0) --list->ul_NbOfInstances;
  if (list->ul_NbOfInstances != 0) return;
  FreeTracks(list->pst_AllTracks, list->uw_NumTracks);
  // Done while the address still belongs to this list; once the memory is freed, another
  // allocation could be given the same address.
  if (BFManager* manager = BFManager::GetInstance())
    manager->DeleteAddress(reinterpret_cast<uintptr_t>(list));
  _MEM_Free(list);
}

EVE_tdst_ListTracks_* EVE_pst_DuplicateListTracks(const EVE_tdst_ListTracks_* source) {
  if (source == nullptr) return nullptr;
  auto* copy = static_cast<EVE_tdst_ListTracks_*>(Zeroed(sizeof(EVE_tdst_ListTracks_)));
  if (copy == nullptr) return nullptr;
  copy->uw_NumTracks = source->uw_NumTracks;
  copy->uw_Flags = source->uw_Flags;
  copy->ul_NbOfInstances = 0;
  const uint32_t n = source->uw_NumTracks;
  if (n != 0) {
    copy->pst_AllTracks = static_cast<EVE_tdst_Track_*>(Zeroed(n * sizeof(EVE_tdst_Track_)));
    if (copy->pst_AllTracks == nullptr) {
      _MEM_Free(copy);
      return nullptr;
    }
  }
  for (uint32_t k = 0; k < n; ++k) {
    const EVE_tdst_Track_* s = &source->pst_AllTracks[k];
    EVE_tdst_Track_* d = &copy->pst_AllTracks[k];
    *d = *s;
    // The structure copy brought over the source's pointers. They are cleared at once, or a
    // failure below would make FreeTracks release the source's own arrays.
    d->pst_AllEvents = nullptr;
    d->pst_DataBlock = nullptr;
    bool failed = false;
    if (s->pst_AllEvents != nullptr && s->uw_NumEvents != 0) {
      const uint32_t bytes = s->uw_NumEvents * sizeof(EVE_tdst_Event_);
      d->pst_AllEvents = static_cast<EVE_tdst_Event_*>(Zeroed(bytes));
      failed = d->pst_AllEvents == nullptr;
      if (!failed) std::memcpy(d->pst_AllEvents, s->pst_AllEvents, bytes);
    }
    if (!failed && s->pst_DataBlock != nullptr && s->ul_DataBlockSize != 0) {
      d->pst_DataBlock = static_cast<char*>(Zeroed(s->ul_DataBlockSize));
      failed = d->pst_DataBlock == nullptr;
      if (!failed) std::memcpy(d->pst_DataBlock, s->pst_DataBlock, s->ul_DataBlockSize);
    }
    if (failed) {
      FreeTracks(copy->pst_AllTracks, k + 1);
      _MEM_Free(copy);
      return nullptr;
    }
  }
  // Records move with their blocks, a resolved reference to another track's record with that block;
  // packed words (low bit set), inline quaternions and unresolved references are copied as they are.
  const bool resolved = (source->uw_Flags & EVE_C_ListTracks_Resolved) != 0;
  // A second pass is needed because a resolved reference may point into the block of a later
  // track, so all the blocks must exist before any data word is moved.
  for (uint32_t k = 0; k < n; ++k) {
    EVE_tdst_Track_* d = &copy->pst_AllTracks[k];
    for (uint32_t i = 0; d->pst_AllEvents != nullptr && i < d->uw_NumEvents; ++i) {
      EVE_tdst_Event_* e = &d->pst_AllEvents[i];
      const bool key = EVE_b_Event_IsOfType(e, EVE_C_EventFlag_InterpolationKey);
      if ((e->p_Data & 1u) != 0 || e->p_Data == 0) continue;
      // An inline quaternion can have any bit pattern, even one that looks like an address inside
      // a block, so it has to be ruled out before the search.
      if (key && (d->w_Type & EVE_C_KeyFormat_Inline) != 0) continue;
      if ((e->w_Flags & EVE_C_EventFlag_Symetric) != 0 && !resolved) continue;
      for (uint32_t j = 0; j < n; ++j) {
        const EVE_tdst_Track_* s = &source->pst_AllTracks[j];
        const uintptr_t from = reinterpret_cast<uintptr_t>(s->pst_DataBlock);
        if (s->pst_DataBlock == nullptr || e->p_Data < from || e->p_Data >= from + s->ul_DataBlockSize)
          continue;
        // The offset within the block is kept. With a source block at 0x1000, its copy at 0x5000
        // and a data word of 0x1040, the new word is 0x5040.
        e->p_Data = reinterpret_cast<uintptr_t>(copy->pst_AllTracks[j].pst_DataBlock) + (e->p_Data - from);
        break;
      }
    }
  }
  return copy;
}

EVE_tdst_Event_* EVE_GetEventPointer(EVE_tdst_Track_* track, EVE_tdst_Params_*, int32_t index) {
  if (track == nullptr || track->pst_AllEvents == nullptr || index < 0 || index >= track->uw_NumEvents)
    return nullptr;
  return &track->pst_AllEvents[index];
}
