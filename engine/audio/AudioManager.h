// The engine's audio manager as the program entry, the start/stop cycle and the frame loop use it: the
// sound switch and verbosity of the command line, start and stop of the sound engine, the per-frame
// updates and the global messages. Least form: starting marks the manager active when sound is enabled;
// no sound engine runs behind it yet.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

class CAudioManager {
 public:
  // The global messages of the audio manager.
  enum : uint32_t { eMsg_StopObject = 18, eMsg_PauseAll = 26, eMsg_ResumeAll = 27, eMsg_StopAll = 28 };

  static CAudioManager* ms_pInstance;
  // 0: the sound engine is never started ("--sound-off").
  static uint8_t ms_bSoundEnabled;
  static uint8_t ms_bVerbose;
  static uint8_t ms_bVerboseAllSamples;
  static uint8_t ms_bAtomicLoading;

  static void SetAtomicLoading(bool on) { ms_bAtomicLoading = on ? 1 : 0; }
  static void SetVerbose(bool verbose, bool allSamples) {
    ms_bVerbose = verbose ? 1 : 0;
    ms_bVerboseAllSamples = allSamples ? 1 : 0;
  }

  // Starts the sound engine when sound is enabled; Load then loads the sound project.
  void Start();
  void Load();
  void Stop();
  // True once started.
  int32_t IsActive() const { return m_bStarted ? 1 : 0; }
  void Update(int32_t argument);
  void UpdateSoundEngine();
  // A message to one object or (object null) to all sounds; 0 when the manager is not started.
  int32_t SendMessage(uint32_t message, uint32_t id, OBJ_tdst_GameObject_* object, uint32_t audioType,
                      void* parameters);

 private:
  bool m_bStarted = false;
};

// Sound rolloff of objects. Least form: a rolloff record holds no data yet.
class CSpecialAudioProperties {
 public:
  static CSpecialAudioProperties ms_Instance;
  // Reads a rolloff record at the cursor; returns the bytes read.
  uint32_t LoadSoundRolloff(void** rolloff, char* cursor, const char* end);
  void FreeSoundRolloff(void** rolloff);
};
