/*
 * Answers lookups about messages, audio types and master types from three fixed-size tables. An
 * audio type leads to its master type, and that number then indexes the fade table. Each getter
 * checks its index first, so callers may pass unchecked numbers. Just the master-type table can be
 * written, and its setters change what later lookups return.
 */
#include "engine/audio/AudioInfo.h"

// The index is the message number and the value its class: message 9 gives 5 (state), message 17
// gives 2 (game object) and message 29 gives 3 (master type).
const int32_t CAudioInfo::KAudioMessage_InfoArray[kMessageCount] = {
    0, 1, 0, 0, 0, 0, 0, 0, 1, 5, 5, 0, 0, 0, 1, 1,  // 0..15
    2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 3, 3,     // 16..30
};

namespace {
// Master type -1 fails IsValidMasterType, which makes SendEvent fall back to kDefaultAudioType.
// Column 7 is one past the last master type.
constexpr CAudioInfo::SAudioTypeInfo None() { return {0, -1, 7, 0.0f, 0.0f, 1}; }
constexpr CAudioInfo::SAudioTypeInfo Type(int32_t priority, int32_t master, uint8_t stopable) {
  return {priority, master, master, 0.0f, 0.0f, stopable};
}
}  // namespace

// Rows are found by position, so a row inserted in the middle renumbers the types after it. Type
// 13, the default, is Type(2, 1, 1): priority 2, master type 1, stoppable. Priority 3 occurs just
// in the types of master type 0.
const CAudioInfo::SAudioTypeInfo CAudioInfo::KAudioType_Info_Array[kAudioTypeCount] = {
    None(),        Type(1, 6, 1), Type(1, 6, 0), None(),        Type(3, 0, 1), Type(3, 0, 0), None(),
    Type(3, 0, 1), Type(3, 0, 0), None(),        None(),        None(),        None(),        Type(2, 1, 1),
    Type(2, 1, 0), Type(2, 4, 1), Type(2, 4, 0), None(),        None(),        None(),        None(),
    Type(2, 2, 1), Type(1, 5, 1), Type(2, 2, 0), Type(1, 5, 0), None(),        Type(2, 3, 0), Type(2, 3, 0),
    Type(2, 3, 0), Type(2, 3, 1), Type(2, 3, 1), Type(2, 3, 1),
};

// Not const, because the two setters write into it; CAudioManager's Start and Stop do not restore
// these values.
CAudioInfo::SMasterTypeInfo CAudioInfo::KMasterType_Info_Array[kMasterTypeCount] = {
    {0.2f, 0.2f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.0f, 0.0f}, {0.2f, 0.2f, 0.0f, 0.5f}, {0.2f, 0.2f, 0.0f, 1.0f},
    {0.2f, 0.2f, 0.0f, 1.0f}, {0.2f, 0.2f, 0.0f, 1.0f}, {0.2f, 0.2f, 0.0f, 1.0f},
};

namespace {
// Type 0 counts as valid here, though SendEvent accepts types from 1 up.
bool ValidType(int32_t type) { return type >= 0 && type < CAudioInfo::kAudioTypeCount; }
}  // namespace

int32_t CAudioInfo::GetMessageType(int32_t message) {
  return message >= 0 && message < kMessageCount ? KAudioMessage_InfoArray[message] : eMsgClass_None;
}
int32_t CAudioInfo::GetAudioType_Priority(int32_t type) {
  return ValidType(type) ? KAudioType_Info_Array[type].priority : 0;
}
int32_t CAudioInfo::GetAudioType_MasterType(int32_t type) {
  return ValidType(type) ? KAudioType_Info_Array[type].masterType : -1;
}
float CAudioInfo::GetAudioType_FadeIn(int32_t type) {
  return ValidType(type) ? KAudioType_Info_Array[type].fadeIn : 0.0f;
}
float CAudioInfo::GetAudioType_FadeOut(int32_t type) {
  return ValidType(type) ? KAudioType_Info_Array[type].fadeOut : 0.0f;
}
uint8_t CAudioInfo::IsAudioType_Stopable(int32_t type) {
  return ValidType(type) ? KAudioType_Info_Array[type].stopable : 0;
}
float CAudioInfo::GetMasterType_PauseFadeOutTime(int32_t m) {
  return IsValidMasterType(m) ? KMasterType_Info_Array[m].pauseFadeOut : 0.0f;
}
float CAudioInfo::GetMasterType_ResumeFadeInTime(int32_t m) {
  return IsValidMasterType(m) ? KMasterType_Info_Array[m].resumeFadeIn : 0.0f;
}
float CAudioInfo::GetMasterType_StopFadeOutTime(int32_t m) {
  return IsValidMasterType(m) ? KMasterType_Info_Array[m].stopFadeOut : 0.0f;
}
float CAudioInfo::GetMasterType_VolumeInterpTime(int32_t m) {
  return IsValidMasterType(m) ? KMasterType_Info_Array[m].volumeInterpTime : 0.0f;
}
void CAudioInfo::SetMasterType_PauseFadeOutTime(int32_t m, float seconds) {
  if (IsValidMasterType(m)) KMasterType_Info_Array[m].pauseFadeOut = seconds;
}
void CAudioInfo::SetMasterType_ResumeFadeInTime(int32_t m, float seconds) {
  if (IsValidMasterType(m)) KMasterType_Info_Array[m].resumeFadeIn = seconds;
}
