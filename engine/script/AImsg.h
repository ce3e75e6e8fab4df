// Script messages: immediate delivery into a receiver's message box with callback 9, and the module-wide
// list of posted messages, delivered when due by the world script pass. Posting times use the time
// manager's unpaused clock in microseconds, so a pause delays posted messages by its length.
#pragma once

#include <cstdint>

#include "engine/script/AIstruct.h"

struct OBJ_tdst_GameObject_;

struct AI_tdst_PostMessageEntry_ {
  OBJ_tdst_GameObject_* pst_Receiver = nullptr;
  AI_tdst_Message_ st_Message;
  int64_t ll_Due = 0;
  int64_t ll_Posted = 0;
  uint32_t ul_Sent = 0;
};

// Delivers now into the box (posting it when the box is full); a null sender becomes the current object.
void AI_SendMessage(OBJ_tdst_GameObject_* receiver, AI_tdst_Message_* message);
void AI_SendMessageEx(OBJ_tdst_GameObject_* receiver, int32_t id, int32_t int1);
void AI_SendMessageEx2(OBJ_tdst_GameObject_* receiver, int32_t id, int32_t int1, int32_t int2);
// Queues a copy for delivery `delay` seconds from now (a negative delay is due at once).
void AI_PostMessage(OBJ_tdst_GameObject_* receiver, const AI_tdst_Message_* message, float delay);
void AI_ProcessPostedMessages();
// Removes the entries addressed to the object or naming it as the message's object.
void AI_RemoveActorFromPostedMessages(const OBJ_tdst_GameObject_* object);
void AI_RemoveAllPostedMessages();
// Entries in the list (0 when it does not exist).
uint32_t AI_ul_PostedMessageCount();

void AI_CreatePostedMessages();
void AI_DestroyPostedMessages();

// The unpaused clock in microseconds (0 without a time manager).
int64_t AI_ll_UnpausedNow();
