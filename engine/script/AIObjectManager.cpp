/*
 * Queues messages by receiver key and copies them into the receivers' message boxes, running the
 * message callback for each one delivered. PostMessage copies the caller's message into a pooled
 * node; QueueMessage links it to a registered receiver, or to a waiting list when the key has
 * none. TickMessages then drains the receivers' queues in posting order, as far as each box has
 * room. b_Pending spares the tick its walk when no receiver has anything queued. The entry points
 * that change the queues on behalf of callers hold the scripts section.
 */
#include "engine/script/AIObjectManager.h"

#include "engine/base/CriticalSections.h"
#include "engine/script/AI.h"
#include "engine/script/AIgao.h"
#include "engine/script/FactoryData.h"
#include "platform/host/bytes.h"

AIObjectManager* AIObjectManager::sm_pInstance = nullptr;

namespace {

using Section = CriticalSections::AutoSection;
constexpr auto kScripts = CriticalSections::eCS_Scripts;
constexpr uint32_t kEntrySize = 48;

// Returns the address of the null link that ends the list. For an empty list that is the head
// itself, so appending needs no special case.
AIObjectMessage** TailOf(AIObjectMessage** head) {
  while (*head != nullptr) head = &(*head)->pst_Next;
  return head;
}

// Separate statements fix the reading order x, y, z, which function arguments would not guarantee.
MATH_tdst_Vector_ ReadVector(host::ByteReader& r) {
  MATH_tdst_Vector_ v;
  v.x = r.F32();
  v.y = r.F32();
  v.z = r.F32();
  return v;
}

}  // namespace

AIObjectManager::AIObjectManager() = default;

AIObjectManager::~AIObjectManager() = default;

void AIObjectManager::Initialize() {
  if (sm_pInstance == nullptr) sm_pInstance = new AIObjectManager;
}

void AIObjectManager::Shutdown() {
  delete sm_pInstance;
  sm_pInstance = nullptr;
}

void AIObjectManager::Tick() {
  if (sm_pInstance != nullptr) sm_pInstance->TickMessages();
}

void AIObjectManager::Reset() {
  if (sm_pInstance != nullptr) sm_pInstance->ResetAll();
}

AIObjectMessage* AIObjectManager::AllocateMessage() {
  AIObjectMessage* m = m_Messages.Allocate();
  // A pooled node may have been used before, so its fields and link are cleared.
  if (m != nullptr) *m = AIObjectMessage{};
  return m;
}

void AIObjectManager::FreeMessage(AIObjectMessage* message) {
  if (message != nullptr) m_Messages.Free(message);
}

void AIObjectManager::FreeChain(AIObjectMessage* m) {
  while (m != nullptr) {
    AIObjectMessage* next = m->pst_Next;
    FreeMessage(m);
    m = next;
  }
}

AIObjectInformation* AIObjectManager::AddObject(uint32_t key, OBJ_tdst_GameObject_* object) {
  Section section(kScripts);
  // A reference into the map: a new key starts as null and is filled in place, while a known key
  // keeps its record and queue and only changes its object.
  AIObjectInformation*& info = m_Objects[key];
  if (info == nullptr) {
    info = m_Infos.Allocate();
    if (info == nullptr) {
      // The empty entry must go, because QueueMessage and TickMessages dereference each record
      // without a null test.
      m_Objects.erase(key);
      return nullptr;
    }
    *info = AIObjectInformation{};
  }
  info->pst_GameObject = object;
  if (object != nullptr) m_Keys[object] = key;
  return info;
}

void AIObjectManager::QueueMessage(uint32_t key, AIObjectMessage* message) {
  if (message == nullptr) return;
  // TailOf stops at a null link, so a stale one here would corrupt the list.
  message->pst_Next = nullptr;
  auto it = m_Objects.find(key);
  if (it != m_Objects.end()) {
    *TailOf(&it->second->pst_FirstMessage) = message;
    // Raised only for a registered receiver, since the tick walks m_Objects alone.
    b_Pending = 1;
  } else {
    *TailOf(&m_WaitingMessages[key]) = message;
  }
}

void AIObjectManager::PostMessage(uint32_t key, const AI_tdst_Message_* message) {
  if (message == nullptr) return;
  Section section(kScripts);
  AIObjectMessage* m = AllocateMessage();
  if (m == nullptr) return;
  m->st_Vector1 = message->st_Vector1;
  m->st_Vector2 = message->st_Vector2;
  m->f_Float1 = message->f_Float1;
  m->f_Float2 = message->f_Float2;
  m->i_Int1 = message->i_Int1;
  m->i_Int2 = message->i_Int2;
  m->i_Id = message->i_Id;
  // The sender is not carried along; delivery puts the default sender in its place.
  QueueMessage(key, m);
}

OBJ_tdst_GameObject_* AIObjectManager::GetDefaultSender() const {
  // The sender is whatever object is registered under the reserved key; without one, messages
  // arrive with a null sender.
  auto it = m_Objects.find(AI_Cul_DefaultSenderKey);
  return it != m_Objects.end() ? it->second->pst_GameObject : nullptr;
}

void AIObjectManager::TickMessages() {
  Section section(kScripts);
  if (b_Pending == 0) return;
  // Cleared before the walk, so that a message posted by a callback to a receiver already passed
  // raises it again for the next tick.
  b_Pending = 0;
  for (auto& [key, info] : m_Objects) {
    if (info->pst_FirstMessage == nullptr) continue;
    OBJ_tdst_GameObject_* object = info->pst_GameObject;
    AI_tdst_MessageBox_* box = AI_pst_MessageBoxOf(object);
    if (!AI_b_TestIdentity(object, AI_Cul_IdMessageBox) || box == nullptr ||
        !AI_b_TestControl(object, AI_Cul_CtrlScriptsRun)) {
      // This receiver cannot take messages now; its queue stays whole and the raised flag makes
      // the next tick try again.
      b_Pending = 1;
      continue;
    }
    while (info->pst_FirstMessage != nullptr) {
      // A full box ends this receiver's turn. With one free slot and three messages queued, one is
      // delivered and two wait, provided the callback leaves the box's count alone.
      if (box->ul_NbMessages >= AI_Cul_MessageBoxSlots) {
        b_Pending = 1;
        break;
      }
      AIObjectMessage* m = info->pst_FirstMessage;
      AI_tdst_Message_& slot = box->ast_Messages[box->ul_NbMessages++];
      slot = AI_tdst_Message_{};
      slot.pst_Sender = GetDefaultSender();
      slot.st_Vector1 = m->st_Vector1;
      slot.st_Vector2 = m->st_Vector2;
      slot.f_Float1 = m->f_Float1;
      slot.f_Float2 = m->f_Float2;
      slot.i_Int1 = m->i_Int1;
      slot.i_Int2 = m->i_Int2;
      slot.i_Id = m->i_Id;
      // Runs once per message, after its slot is complete and counted, so the script finds it in
      // the box.
      AI_ExecCallback(object, AI_C_Callback_Message, 0);
      // The callback may have queued more for this receiver behind this one.
      info->pst_FirstMessage = m->pst_Next;
      FreeMessage(m);
    }
  }
}

void AIObjectManager::ResetAll() {
  Section section(kScripts);
  // The maps let go of their pointers before the pools that own the records are reset.
  m_WaitingMessages.clear();
  m_Objects.clear();
  m_Keys.clear();
  m_Messages.Reset();
  m_Infos.Reset();
  b_Pending = 0;
}

void AIObjectManager::ClearAllMessages() {
  Section section(kScripts);
  // Receivers stay registered and only lose their queues, unlike in ResetAll.
  for (auto& [key, info] : m_Objects) info->pst_FirstMessage = nullptr;
  m_WaitingMessages.clear();
  m_Messages.Reset();
  b_Pending = 0;
}

size_t AIObjectManager::WaitingCount(uint32_t key) const {
  // find, unlike operator[], adds no entry for an unknown key, which simply counts as 0.
  auto it = m_WaitingMessages.find(key);
  size_t n = 0;
  for (const AIObjectMessage* m = it != m_WaitingMessages.end() ? it->second : nullptr; m != nullptr;
       m = m->pst_Next)
    ++n;
  return n;
}

size_t AIObjectManager::QueuedCount(uint32_t key) const {
  auto it = m_Objects.find(key);
  size_t n = 0;
  for (const AIObjectMessage* m = it != m_Objects.end() ? it->second->pst_FirstMessage : nullptr;
       m != nullptr; m = m->pst_Next)
    ++n;
  return n;
}

int32_t AIObjectManager::LoadContent(const void* data, uint32_t size) {
  // The block replaces what was queued rather than adding to it.
  ClearAllMessages();
  // Null data is read as zero bytes, so the header fails and the result is 0.
  host::ByteReader r(data, data != nullptr ? size : 0, host::Endian::kBig);
  const uint32_t magic = r.U32();
  const uint32_t content = r.U32();
  const uint32_t count = r.U32();
  if (r.failed() || magic != AI_Cul_MessageBlockMagic) {
    ClearAllMessages();
    return 0;
  }
  // A valid header without content succeeds with empty queues, whatever its count says.
  if (content == 0) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    // An entry is a key, two vectors and five 4-byte values: 4 + 24 + 20 = 48 bytes. With a count
    // of 2 in a 100-byte block, the 12-byte header and first entry leave 40, so the message
    // already posted is dropped too.
    if (r.remaining() < kEntrySize) {
      ClearAllMessages();
      return 0;
    }
    const uint32_t key = r.U32();
    AI_tdst_Message_ m;
    m.st_Vector1 = ReadVector(r);
    m.st_Vector2 = ReadVector(r);
    m.f_Float1 = r.F32();
    m.f_Float2 = r.F32();
    m.i_Int1 = r.S32();
    m.i_Int2 = r.S32();
    m.i_Id = r.S32();
    PostMessage(key, &m);
  }
  return 1;
}

// The factory's saved message block goes back into the queues here, beside the reader of the block.
void FactoryDataManagement::Manager::RestoreMessages() {
  // Without a manager or a saved block, the present queues stay untouched.
  AIObjectManager* m = AIObjectManager::GetInstance();
  if (m != nullptr && pst_Current != nullptr && pst_Current->pc_Messages != nullptr)
    m->LoadContent(pst_Current->pc_Messages, pst_Current->ul_MessagesSize);
}
