// The interface manager (the Flash clips over the game) and the Flash font configuration, as the start
// cycle and the frame loop use them. Least form: there are no clips yet, so nothing ticks or renders.
#pragma once

#include <cstdint>

class CInterfaceManager {
 public:
  static CInterfaceManager* m_pInstance;

  CInterfaceManager() = default;
  void Initialize() {}
  void Shutdown() {}
  void Tick(float dt, float realDt, int32_t flag);
  // Non-zero when a clip was rendered into a texture.
  int32_t Render2Texture(void* display);
  void ClearClips(int32_t mode);

  // Top bit cleared at creation.
  uint32_t ul_Flags = 0;
  uint32_t ul_Limit = 0x7FFFFFFF;
  uint32_t ul_Word = 0;
  // While non-zero, elements with flag 0x4000000 do not tick.
  uint32_t ul_Pause = 0;
};

class CGFxHelper {
 public:
  // Loads and activates the Flash font configuration; counts the activations.
  void LoadAndActivateFontConfig() { ++m_ulActivations; }
  uint32_t GetActivationCount() const { return m_ulActivations; }

 private:
  uint32_t m_ulActivations = 0;
};

extern CGFxHelper* g_pGFxHelper;
