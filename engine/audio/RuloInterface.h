// The one place where the audio manager calls the sound engine. Every call goes through a table of
// entries (SSoundEngineCalls) whose default forwards to the sound engine's public interface; the event
// id cache lives behind the request entry. Request ids are 32-bit, -1 for none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OBJ_tdst_GameObject_;

// The game object value that stands for a sound without a game object.
inline void* const K_Object_Unlocalized = reinterpret_cast<void*>(~uintptr_t{0});

struct SSoundEngineCalls {
  // Start: 1 on success.
  int32_t (*init)(int32_t atomicPolicy);
  void (*close)();
  void (*synchro)();
  void* (*addVolumeLine)();
  void (*setVolumeLine)(void* line, float dB);
  // A sound object type with the audio manager's callbacks on the line; null on failure.
  void* (*addObjectType)(void* volumeLine);
  void (*setListener)();
  // The project and its directories: 1 when the project loaded.
  int32_t (*loadProject)(const char* masterDirectory, const char* const* partialDirectories, uint32_t count);
  int32_t (*unloadProject)();
  void (*setLanguage)(const char* name);
  // Plays a known event: the request id, -1 when the event is unknown or refused.
  int32_t (*sendRequest)(void* object, void* objectType, uint32_t eventId, float fadeIn, void* extra);
  // Forgets the event handles (after a language change or a package unload).
  void (*clearEventCache)();
  void (*pauseRequest)(int32_t id, float fade);
  void (*resumeRequest)(int32_t id, float fade);
  void (*stopRequest)(int32_t id, float fade);
  void (*changeRequestVolume)(int32_t id, float dB, float time);
  void (*pauseObject)(void* object, void* objectType);
  void (*resumeObject)(void* object, void* objectType);
  void (*killObject)(void* object, void* objectType);
  void (*pauseType)(void* objectType, float fade);
  void (*resumeType)(void* objectType, float fade);
  void (*killType)(void* objectType, float fade);
  void (*killAll)(float fade);
  void (*setTypeVolume)(void* objectType, float dB);
  float (*requestPosition)(int32_t id);
  int32_t (*isRequestPlaying)(int32_t id);
  void (*setEffect)(uint32_t id);
  uint32_t (*getEffect)();
  // Loads a package to its end: its handle, null when the load failed. While the load runs, the caller's
  // thread sleeps 10 ms at a time and calls whileWaiting after each sleep.
  void* (*loadPackage)(const char* name, void (*whileWaiting)());
  int32_t (*unloadPackage)(void* handle);
  int32_t (*isMediaCheckRequested)();
  void (*mediaCheckDone)();
  // Where an event plays from: 0 the sound engine's own data, 1 a stream, 2 not known yet.
  int32_t (*eventSource)(uint32_t eventId);
  // The remotes' speakers: their feed stops, and starts again (the HOME menu, over the frozen game).
  void (*suspendSpeakers)();
  void (*resumeSpeakers)();
  // 1 while a sound stream is reading the disc.
  int32_t (*isStreamReading)();
};

class CRuloInterface {
 public:
  static bool ms_bAtomicLoading;
  static bool ms_bSoundInitialized;
  static bool ms_bProjectIsLoaded;

  // The table in use; null restores the sound engine's own.
  static void SetCalls(const SSoundEngineCalls* calls);
  static const SSoundEngineCalls& Calls();

  static bool InitEngine();
  static void CloseEngine();
  // The remotes' speakers stop being fed while the HOME menu is open, and start again when it closes.
  static void SuspendRemoteSpeakers();
  static void ResumeRemoteSpeakers();
  // Whether a sound stream is reading the disc now (other loads from the disc then seek against it).
  static bool IsAStreamReading();
  static void SetAtomicLoading(bool on) { ms_bAtomicLoading = on; }
  static const char* szGetAudioBinariesDirectory();
  static bool LoadProject(bool fallback);
  static bool UnloadProject();
  static void ChangeLanguage(bool reload, bool fallback);
  static void UpdateEngine();

  static void CreateMicrophone();
  static void* CreateVolumeLine();
  static void* CreateMasterAudioType(int32_t masterType, void* volumeLine);

  static int32_t SendRequestSoundId(uint32_t eventId, const OBJ_tdst_GameObject_* object, void* objectType,
                                    float fadeIn, void* extra);
  static void PauseSoundRequest(int32_t id, float fade);
  static void ResumeSoundRequest(int32_t id, float fade);
  static void StopSoundRequest(int32_t id, float fade);
  static void PauseSoundOnObject(const OBJ_tdst_GameObject_* object, void* objectType);
  static void ResumeSoundOnObject(const OBJ_tdst_GameObject_* object, void* objectType);
  static void StopSoundOnObject(const OBJ_tdst_GameObject_* object, void* objectType);
  static void PauseSoundType(void* objectType, float fade);
  static void ResumeSoundType(void* objectType, float fade);
  static void StopSoundType(void* objectType, float fade);
  static void StopAllSounds(float fade);
  static void ChangeVolumeSoundRequest(int32_t id, float volume, float time);
  static void SetVolumeLineValue(void* line, float dB);
  static void SetVolumeOfType(void* objectType, float dB);
  static float GetPositionSoundRequest(int32_t id);
  static bool IsSoundRequestPlaying(int32_t id);
  static void SetReverbType(uint32_t type);
  // 0 (played by the sound engine from its own data) for every event of the sound engine's table.
  static int32_t FindEventSource(uint32_t eventId);

  // Packages: the key as "0x%08x"; the handle, or -1 (as a pointer) when both attempts failed.
  static void* LoadPackage(uint32_t key);
  static int32_t DynamicUnloadPackage(void* handle);
  static bool UnloadPackage(void* handle);
  // Unloads the package loaded for a key; false when none is.
  static bool UnloadPackageOfKey(uint32_t key);
  static bool UnloadAllPackages();
  static void* LoadMusicPackage(const char* name);
  static void UnloadMusicPackage();
  static void DoLoading() {}

  static void* m_hLoadedMusicPackage;
  static char m_csLoadedMusicPackageName[50];
  static void* m_hLastDynLoadedPackage;

  struct PackageInfo {
    void* handle;
    uint32_t key;
  };
  static const std::vector<PackageInfo>& Packages();
};

inline void* const K_NoPackage = reinterpret_cast<void*>(~uintptr_t{0});
