// The audio manager's constant knowledge: the class of every message, the priority, master type, fades and
// stoppable flag of every audio type, and the fades and volume interpolation time of every master type.
// Indexes outside a table give the neutral answer (class 0, master type -1, fades 0, not stoppable).
#pragma once

#include <cstdint>

enum eAudioManager_MessageClass : int32_t {
  eMsgClass_None = 0,
  eMsgClass_Event = 1,
  eMsgClass_GameObject = 2,
  eMsgClass_MasterType = 3,
  eMsgClass_Global = 4,
  eMsgClass_State = 5,
};

class CAudioInfo {
 public:
  static constexpr int32_t kMessageCount = 31;
  static constexpr int32_t kAudioTypeCount = 32;
  static constexpr int32_t kMasterTypeCount = 7;
  // The type that stands in for a type with no master type, and the one that the engine's own messages
  // and the particles' events pass.
  static constexpr int32_t kDefaultAudioType = 13;

  struct SAudioTypeInfo {
    int32_t priority;
    int32_t masterType;
    int32_t masterTypeColumn;
    float fadeIn;
    float fadeOut;
    uint8_t stopable;
  };
  struct SMasterTypeInfo {
    float pauseFadeOut;
    float resumeFadeIn;
    float stopFadeOut;
    float volumeInterpTime;
  };

  static int32_t GetMessageType(int32_t message);
  static int32_t GetAudioType_Priority(int32_t type);
  static int32_t GetAudioType_MasterType(int32_t type);
  static float GetAudioType_FadeIn(int32_t type);
  static float GetAudioType_FadeOut(int32_t type);
  static uint8_t IsAudioType_Stopable(int32_t type);
  static float GetMasterType_PauseFadeOutTime(int32_t masterType);
  static float GetMasterType_ResumeFadeInTime(int32_t masterType);
  static float GetMasterType_StopFadeOutTime(int32_t masterType);
  static float GetMasterType_VolumeInterpTime(int32_t masterType);
  // Change one cell for the rest of the run; a master type outside 0..6 is ignored.
  static void SetMasterType_PauseFadeOutTime(int32_t masterType, float seconds);
  static void SetMasterType_ResumeFadeInTime(int32_t masterType, float seconds);

  static bool IsValidMasterType(int32_t masterType) {
    return masterType >= 0 && masterType < kMasterTypeCount;
  }

  static const int32_t KAudioMessage_InfoArray[kMessageCount];
  static const SAudioTypeInfo KAudioType_Info_Array[kAudioTypeCount];
  static SMasterTypeInfo KMasterType_Info_Array[kMasterTypeCount];
};
