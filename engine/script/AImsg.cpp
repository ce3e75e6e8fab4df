/*
 * Puts messages into a receiver's box at once, or holds copies in one list until the script pass
 * finds them due. Immediate sending falls back to the list when the box is full, and the pass
 * hands due entries back to the immediate path. The list exists from AI_CreatePostedMessages to
 * AI_DestroyPostedMessages; posting, processing and removal do nothing outside that span, and take
 * the scripts critical section.
 */
#include "engine/script/AImsg.h"

#include <list>

#include "engine/base/CriticalSections.h"
#include "engine/base/Timer.h"
#include "engine/script/AI.h"
#include "engine/script/AIgao.h"

namespace {

using Section = CriticalSections::AutoSection;
constexpr auto kScripts = CriticalSections::eCS_Scripts;
constexpr int64_t kFullBoxGraceUs = 5000000;

std::list<AI_tdst_PostMessageEntry_>* g_posted = nullptr;

bool HasBox(OBJ_tdst_GameObject_* o) { return AI_pst_MessageBoxOf(o) != nullptr; }

// now + delay seconds, as the console computes it: in single precision, then to an unsigned count.
int64_t Offset(int64_t now, float delay) {
  // A float keeps 24 significant bits, so the result gets coarser as the clock grows: near
  // 5,000,000,000 us (about 83 minutes) it moves in steps of 512 us.
  const float sum = static_cast<float>(now) + delay * 1000000.0f;
  if (!(sum > 0.0f)) return 0;
  if (sum >= 18446744073709551616.0f) return INT64_MAX;
  return static_cast<int64_t>(static_cast<uint64_t>(sum));
}

}  // namespace

int64_t AI_ll_UnpausedNow() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? static_cast<int64_t>(t->GetUnpausedFrameTime_s64()) : 0;
}

void AI_CreatePostedMessages() {
  if (g_posted == nullptr) g_posted = new std::list<AI_tdst_PostMessageEntry_>;
}

void AI_DestroyPostedMessages() {
  delete g_posted;
  g_posted = nullptr;
}

uint32_t AI_ul_PostedMessageCount() {
  return g_posted != nullptr ? static_cast<uint32_t>(g_posted->size()) : 0;
}

void AI_SendMessage(OBJ_tdst_GameObject_* receiver, AI_tdst_Message_* message) {
  AI_tdst_MessageBox_* box = AI_pst_MessageBoxOf(receiver);
  if (box == nullptr || message == nullptr || !AI_b_TestControl(receiver, AI_Cul_CtrlScriptsRun) ||
      !AI_b_TestIdentity(receiver, AI_Cul_IdMessageBox))
    return;
  // Filled in before the box is tested for room, so a message that has to be posted keeps its
  // sender instead of taking whichever object is current at delivery.
  if (!message->pst_Sender) message->pst_Sender = AI_gpst_CurrentGameObject;
  if (box->ul_NbMessages < AI_Cul_MessageBoxSlots) {
    box->ast_Messages[box->ul_NbMessages++] = *message;
    AI_ExecCallback(receiver, AI_C_Callback_Message, 1);
  } else {
    AI_PostMessage(receiver, message, 0.0f);
  }
}

void AI_SendMessageEx2(OBJ_tdst_GameObject_* receiver, int32_t id, int32_t int1, int32_t int2) {
  if (!HasBox(receiver)) return;
  AI_tdst_Message_ m;
  m.pst_Sender = AI_gpst_CurrentGameObject;
  m.i_Id = id;
  m.i_Int1 = int1;
  m.i_Int2 = int2;
  AI_SendMessage(receiver, &m);
}

void AI_SendMessageEx(OBJ_tdst_GameObject_* receiver, int32_t id, int32_t int1) {
  AI_SendMessageEx2(receiver, id, int1, 0);
}

void AI_PostMessage(OBJ_tdst_GameObject_* receiver, const AI_tdst_Message_* message, float delay) {
  if (!HasBox(receiver) || message == nullptr) return;
  Section section(kScripts);
  if (g_posted == nullptr) return;
  const int64_t now = AI_ll_UnpausedNow();
  AI_tdst_PostMessageEntry_ e;
  e.pst_Receiver = receiver;
  if (delay >= 0.0f) {
    e.ll_Posted = now;
    e.ll_Due = Offset(now, delay);
  } else {
    // A negative delay dates the posting back: at 10,000,000 us with -2 s, posted becomes
    // 8,000,000 and due 10,000,000.
    e.ll_Posted = Offset(now, delay);
    e.ll_Due = now;
  }
  e.ul_Sent = 0;
  e.st_Message = *message;
  g_posted->push_back(e);
}

void AI_ProcessPostedMessages() {
  Section section(kScripts);
  if (g_posted == nullptr) return;
  const int64_t now = AI_ll_UnpausedNow();
  // Callback 9 may post more: entries appended meanwhile are reached by the same walk.
  for (auto it = g_posted->begin(); it != g_posted->end();) {
    auto current = it++;
    AI_tdst_PostMessageEntry_& e = *current;
    if (AI_b_TestControl(e.pst_Receiver, AI_Cul_CtrlKilled)) continue;
    if (now < e.ll_Due) e.ul_Sent = 0;
    // The clock now stands before the posting itself, so the entry is dropped. A clock set back
    // only to before the due time clears ul_Sent above, and the message will be delivered again.
    if (now < e.ll_Posted) {
      g_posted->erase(current);
      continue;
    }
    if (now < e.ll_Due || e.ul_Sent == 1) {
      if (now > e.ll_Due && e.ul_Sent == 1) g_posted->erase(current);
      continue;
    }
    const AI_tdst_MessageBox_* box = AI_pst_MessageBoxOf(e.pst_Receiver);
    // Testing for room here keeps AI_SendMessage from posting a second entry for the same message.
    // With no room the entry waits, and goes once it is more than 5 s overdue.
    if (box != nullptr && box->ul_NbMessages < AI_Cul_MessageBoxSlots) {
      AI_tdst_Message_ m = e.st_Message;
      // Set before the send because callback 9 runs inside it. The entry counts as sent even when
      // AI_SendMessage turns the receiver down.
      e.ul_Sent = 1;
      AI_SendMessage(e.pst_Receiver, &m);
    } else if (now - e.ll_Due > kFullBoxGraceUs) {
      g_posted->erase(current);
    }
  }
}

void AI_RemoveActorFromPostedMessages(const OBJ_tdst_GameObject_* object) {
  Section section(kScripts);
  if (g_posted == nullptr) return;
  g_posted->remove_if([object](const AI_tdst_PostMessageEntry_& e) {
    return e.pst_Receiver == object || e.st_Message.pst_Object.Get() == object;
  });
}

void AI_RemoveAllPostedMessages() {
  Section section(kScripts);
  if (g_posted != nullptr) g_posted->clear();
}
