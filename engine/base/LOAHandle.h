// Load handles. Data that names a game object by key may be loaded before the object exists, and the
// object may be destroyed and loaded again: a handle names the object by its key (or its address) and is
// linked to it as soon as the object is registered under that key. A fixed table of reference-counted
// handles; the loader links pending handles at the end of every resolution.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

struct LOA_tdst_Handle_ {
  uint32_t ul_Ref;  // bits 1-31 the reference count, bit 0 the mark flag; free below 2
  OBJ_tdst_GameObject_* pst_GO;
  uint32_t ul_Key;  // 0xFFFFFFFF for a handle made from an address
};
using LOA_Handle = LOA_tdst_Handle_*;

constexpr int32_t LOA_C_MaxHandles = 384;
extern LOA_tdst_Handle_ LOA_g_HandleBuffer[LOA_C_MaxHandles];

class LOAHandleManager {
 public:
  LOAHandleManager();

  // Null for key 0xFFFFFFFF or a full table.
  LOA_Handle GetHandleForKey(uint32_t key, uint32_t mark);
  LOA_Handle GetHandleForPtr(OBJ_tdst_GameObject_* object, uint32_t mark);
  void ReleaseHandle(LOA_Handle handle);
  // A game object was created by a load: the first handle with its key is linked to it.
  void BaseObjectAdd(OBJ_tdst_GameObject_* object);
  // A game object goes: its handles are unlinked but keep their key, to link again on a new load.
  void BaseObjectFree(OBJ_tdst_GameObject_* object);
  void LinkHandles();
  void GetGameObjectPtrFromHandle(LOA_Handle handle, OBJ_tdst_GameObject_** object) const;
  uint32_t GetKeyFromHandle(LOA_Handle handle) const;

  int32_t GetHandleCount() const { return m_iCount; }
  int32_t GetLastUsedIndex() const { return m_iLastUsed; }
  // Test use: clears the table as at construction.
  void Reset();

 private:
  LOA_Handle Find(bool byKey, uint32_t key, OBJ_tdst_GameObject_* object, uint32_t mark);

  int32_t m_iCount;
  int32_t m_iLastUsed;
};

extern LOAHandleManager LOA_g_HandleManager;
