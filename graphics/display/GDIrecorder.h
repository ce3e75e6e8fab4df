// A display device that draws nothing and records every call it receives, with the display flags in
// force, for tests of the code that drives a device (the world render, visibility, draw lists).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/display/GDInterface.h"

class GDI_RecordingDevice : public GDInterface {
 public:
  // One line per call: the operation and its arguments, then " flags=" and the display flags in hex.
  std::vector<std::string> m_Calls;
  // What SetLight received: the light and its type, in order.
  std::vector<std::pair<LIGHT_tdst_Light_*, GDI_LightType>> m_Lights;
  int32_t m_bLighting = 0;
  uint32_t m_ulTexel = 0;

  // The number of recorded calls whose line starts with `prefix`.
  size_t Count(const std::string& prefix) const;
  void Forget() {
    m_Calls.clear();
    m_Lights.clear();
  }

  void Clear(uint32_t mode, uint32_t colour) override;
  void Flip() override;
  void SetViewMatrix(MATH_tdst_Matrix_* m) override;
  void SetProjectionMatrix(CAM_tdst_Camera_* camera) override;
  uint32_t Request(uint32_t kind, uintptr_t parameter) override;
  void EnableLighting(int32_t on) override;
  int32_t IsLightingEnable() override { return m_bLighting; }
  void SetLight(LIGHT_tdst_Light_* light, GDI_LightType type) override;
  uint32_t GetTexel(uint32_t texture, const GEO_tdst_UV_& uv) override;
  void BeforeDrawObject() override;
  void AfterDrawObject() override;

 private:
  void Log(const std::string& call);
};
