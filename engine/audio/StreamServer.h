// Stream slots: an event played from a stream (source 1) needs one of 16 slots, taken free, from a sound
// fading out or of lower priority, or shared with a paused sound of the same master type (music).
#pragma once

#include <cstdint>

class CAudioObject;

enum eEventSource : int32_t { eSource_Engine = 0, eSource_Stream = 1, eSource_Unknown = 2 };

class CStream {
 public:
  int32_t GetPoolIndex() const { return m_iPoolIndex; }
  bool LinkAudioObject(CAudioObject* object, int32_t source);
  void Clear();
  CAudioObject* GetAudioObject() const { return m_pAudioObject; }
  int32_t GetSource() const { return m_eSource; }
  int32_t GetState() const { return m_iState; }
  void SetState(int32_t state) { m_iState = state; }
  void SetPoolIndex(int32_t index) { m_iPoolIndex = index; }

 private:
  CAudioObject* m_pAudioObject = nullptr;
  int32_t m_iPoolIndex = 0;
  int32_t m_eSource = eSource_Unknown;
  int32_t m_iState = 0;  // 0 free, 1 linked, 2 being released
};

class CStreamServer {
 public:
  static constexpr int32_t kStreamCount = 16;
  static constexpr int32_t kMaxStreamedSlots = 4;

  static void CreateInstance();
  static void DeleteInstance();
  static CStreamServer* GetInstance() { return ms_pInstance; }

  static CStream* GetStream(int32_t index);
  static CStream* GetPausedStream(int32_t masterType);
  static void ResetPool();
  static void LinkStreamToAudioObject(int32_t index, CAudioObject* object, int32_t source);
  static void UnlinkStreamFromAudioObject(int32_t index);
  static CStream* RequestStream(int32_t type, int32_t source);
  static CStream* FindFreeStream(int32_t source);
  static bool FindAndReleaseFadingOutStream(int32_t source);
  static bool FindAndReleaseLowerPriorityStream(int32_t type, int32_t source);
  static void ForceReleaseOfStream(int32_t index);
  static int32_t GetStreamCount(int32_t source) {
    return source == 0 || source == 1 ? ms_iStreamCountByType[source] : 0;
  }
  void Update(float dt);

 private:
  static CStreamServer* ms_pInstance;
  static CStream ms_StreamPool[kStreamCount];
  static int32_t ms_iStreamCountByType[2];
  float m_fTimer = 0.0f;
};
