// The framework input bridge (QuorInput): connects the engine's input API to the framework's device
// manager. It wraps every new Wii pad in an acceleration hook that becomes the pad's top hook, keeps the
// pads by hardware port, translates engine button ids into framework buttons, answers the engine's
// queries from the hooks, times the engine's two vibration channels per pad ("Pif" high, "Paf" low),
// switches the remotes' pointer and speaker, and tells registered game objects through script messages
// when a pad connects (1), disconnects (2) or changes its capabilities (3). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "engine/base/INO.h"
#include "engine/base/INOWIIAccelerationHook.h"
#include "engine/base/MATHstruct.h"
#include "framework/functor.h"
#include "framework/gamepadinterface.h"
#include "framework/interactivedevicemanager.h"
#include "framework/memhook.h"

struct OBJ_tdst_GameObject_;

class QuorInput {
 public:
  enum eDeviceType : int32_t { eGamePad = 1 };

  struct OlvoGamePad {
    Quor::WIIAccelerationHook* hook;  // the pad's top hook
    Quor::InteractiveDevice* device;  // the physical pad
    bool connected;
    int32_t highTime;  // milliseconds left
    int32_t lowTime;
    uint16_t highStrength;  // 0xFFFF on, 0 off
    uint16_t lowStrength;
  };

  // A script message as the bridge fills it: everything zero but the id, both integers and both floats.
  struct AIMessage {
    OBJ_tdst_GameObject_* sender;
    OBJ_tdst_GameObject_* target;
    MATH_tdst_Vector_ vector1;
    MATH_tdst_Vector_ vector2;
    float float1;  // the controller kind
    float float2;  // -1
    int32_t int1;  // the pad's port
    int32_t int2;  // 1
    int32_t id;    // 1 connected, 2 disconnected, 3 capabilities changed
  };
  // Posts a copy of a message to a game object, due after `delay` seconds. The script runtime installs
  // its poster; without one, messages go nowhere.
  typedef void (*MessagePoster)(OBJ_tdst_GameObject_* object, const AIMessage& message, float delay);
  static void SetMessagePoster(MessagePoster poster);

  QuorInput();
  ~QuorInput();
  QuorInput(const QuorInput&) = delete;
  QuorInput& operator=(const QuorInput&) = delete;

  void Init();
  void UnInit();
  // Stops all vibration.
  void ReInit();
  void ResetRegisteredGAO() { m_Listeners.Free(); }
  // The device manager's update with the running millisecond clock, then the vibration countdown.
  void Update();

  static Quor::GamePadInterface::Button ConvertOlvoButtonToQuorButton(eDeviceType type,
                                                                      INO_tden_ButtonId_ id);
  static const char* GetButtonString(Quor::GamePadInterface::Button button);

  bool IsButtonPressed(int pad, INO_tden_ButtonId_ button);
  bool IsButtonJustPressed(int pad, INO_tden_ButtonId_ button);
  bool IsButtonJustReleased(int pad, INO_tden_ButtonId_ button);
  MATH_tdst_Vector_ GetPadVector(int pad, int vectorId);
  void GetWeights(int pad, float out[4]);
  bool IsWeight(int pad);
  bool IsPadConnected(int pad);
  bool IsPadBatteryLow(int pad);

  void SetPifVibration(int pad, int32_t duration);
  void SetPafVibration(int pad, int32_t duration, uint16_t strength);
  void SetPadPointerState(bool on);
  void LockInput() { ++m_LockCount; }
  void UnlockInput() {
    if (m_LockCount != 0) --m_LockCount;
  }
  uint32_t GetLockCount() const { return m_LockCount; }
  void ResetSpeakerVolume();
  void RegisterInputAI(OBJ_tdst_GameObject_* object);

  // Device handlers, called by the device manager.
  void GamePadCreated(Quor::InteractiveDevice* device);
  void GamePadDestroyed(Quor::InteractiveDevice* device);
  void GamePadConnected(Quor::InteractiveDevice* device);
  void GamePadDisconnected(Quor::InteractiveDevice* device);
  void GamePadCapabilitiesChange(Quor::GamePadInterface* gamepad, uint8_t id);
  void SendAIMsg(Quor::InteractiveDevice* device, int32_t code);

  uint32_t GetPadCount() const { return m_Pads.Size(); }
  OlvoGamePad* GetPadRecord(uint32_t index) { return index < m_Pads.Size() ? m_Pads[index] : nullptr; }
  // The running millisecond clock given to the device manager: real frame steps summed over the life of
  // the process.
  static uint32_t GetClock();

 private:
  typedef Quor::MemStdAllocator<std::pair<const INO_tden_ButtonId_, Quor::GamePadInterface::Button>,
                                QuorInput, Quor::MemDefaultAllocator>
      ButtonMapAllocator;
  typedef std::map<INO_tden_ButtonId_, Quor::GamePadInterface::Button, std::less<INO_tden_ButtonId_>,
                   ButtonMapAllocator>
      ButtonMap;

  void SetupInteractiveDeviceManager();
  void CleanupInteractiveDeviceManager();
  void InitialiseControllersMapping();
  void UpdateVibration(int32_t ms);
  OlvoGamePad* Find(int pad);
  bool Locked() const { return m_LockCount != 0; }

  Quor::QuorArray<OlvoGamePad*> m_Pads;
  Quor::QuorArray<OBJ_tdst_GameObject_*> m_Listeners;
  ButtonMap m_Buttons;
  uint32_t m_LockCount = 0;
};

// The single bridge; null outside INO_InitModule ... INO_CloseModule.
extern QuorInput* g_pQuorInput;
// Engine pad numbers minus this index the pad table.
extern uint32_t g_ulBaseGamePadPort;
