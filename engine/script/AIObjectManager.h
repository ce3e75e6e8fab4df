// The object message manager: messages addressed to objects by a 32-bit key, queued for objects that are
// not loaded or cannot receive yet and delivered into their message boxes once per frame; its queues can
// be rebuilt from a saved block of messages ("MOIA", big-endian).
#pragma once

#include <cstdint>
#include <map>

#include "engine/base/MATHstruct.h"
#include "engine/script/MEMGenericPool.h"

struct OBJ_tdst_GameObject_;
struct AI_tdst_Message_;

struct AIObjectMessage {
  MATH_tdst_Vector_ st_Vector1;
  MATH_tdst_Vector_ st_Vector2;
  float f_Float1;
  float f_Float2;
  int32_t i_Int1;
  int32_t i_Int2;
  int32_t i_Id;
  AIObjectMessage* pst_Next;
};

struct AIObjectInformation {
  OBJ_tdst_GameObject_* pst_GameObject;
  AIObjectMessage* pst_FirstMessage;
};

constexpr uint32_t AI_Cul_MessageBlockMagic = 0x4D4F4941;  // "MOIA"
constexpr uint32_t AI_Cul_DefaultSenderKey = 0xFFFFFFFF;

class AIObjectManager {
 public:
  static void Initialize();
  static void Shutdown();
  static AIObjectManager* GetInstance() { return sm_pInstance; }
  // The engine call's once-a-frame delivery and the reinitialisation's reset; nothing without a manager.
  static void Tick();
  static void Reset();

  void PostMessage(uint32_t key, const AI_tdst_Message_* message);
  void TickMessages();
  void ResetAll();
  void ClearAllMessages();
  // 1 on success, 0 on a malformed block (which leaves no message queued).
  int32_t LoadContent(const void* data, uint32_t size);
  OBJ_tdst_GameObject_* GetDefaultSender() const;
  AIObjectMessage* AllocateMessage();
  void FreeMessage(AIObjectMessage* message);
  void QueueMessage(uint32_t key, AIObjectMessage* message);

  // Filled by the compiled scripts: the receivers by key and the keys by object.
  AIObjectInformation* AddObject(uint32_t key, OBJ_tdst_GameObject_* object);
  size_t MessagePoolCount() const { return m_Messages.PoolCount(); }
  uint32_t IsPending() const { return b_Pending; }
  size_t WaitingCount(uint32_t key) const;
  size_t QueuedCount(uint32_t key) const;

 private:
  AIObjectManager();
  ~AIObjectManager();
  void FreeChain(AIObjectMessage* m);

  MEMGenericPoolAllocator<AIObjectMessage, 64> m_Messages{"AI::ObjectManager::Messages"};
  MEMGenericPoolAllocator<AIObjectInformation, 64> m_Infos{"AI::ObjectManager::ObjectInfo"};
  std::map<uint32_t, AIObjectMessage*> m_WaitingMessages;
  std::map<uint32_t, AIObjectInformation*> m_Objects;
  std::map<OBJ_tdst_GameObject_*, uint32_t> m_Keys;
  uint32_t b_Pending = 0;

  static AIObjectManager* sm_pInstance;
};
