/*
 * Turns device calls into text lines that a test can search afterwards. Each override builds a
 * line from its arguments and passes it to Log, which adds the display flags as they stand at that
 * moment. State that later queries need, such as the lighting switch and the lights, is kept
 * beside the lines.
 */
#include "graphics/display/GDIrecorder.h"

#include <cstdio>

// Matching is by plain prefix, so "Request(1" also counts "Request(12)"; include the closing
// bracket to select one value.
size_t GDI_RecordingDevice::Count(const std::string& prefix) const {
  size_t n = 0;
  for (const std::string& c : m_Calls)
    if (c.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

void GDI_RecordingDevice::Log(const std::string& call) {
  char flags[24];
  std::snprintf(flags, sizeof(flags), " flags=%x", ul_DisplayFlags);
  m_Calls.push_back(call + flags);
}

void GDI_RecordingDevice::Clear(uint32_t mode, uint32_t colour) {
  GDInterface::Clear(mode, colour);
  char b[48];
  std::snprintf(b, sizeof(b), "Clear(%u, %x)", mode, colour);
  Log(b);
}

void GDI_RecordingDevice::Flip() { Log("Flip"); }

void GDI_RecordingDevice::SetViewMatrix(MATH_tdst_Matrix_* m) {
  char b[64];
  // A null matrix is logged as 0, 0, 0, the same line as a matrix with no translation.
  std::snprintf(b, sizeof(b), "SetViewMatrix(%g, %g, %g)", m != nullptr ? m->T.x : 0.0, m != nullptr ? m->T.y : 0.0,
                m != nullptr ? m->T.z : 0.0);
  Log(b);
}

void GDI_RecordingDevice::SetProjectionMatrix(CAM_tdst_Camera_*) { Log("SetProjectionMatrix"); }

uint32_t GDI_RecordingDevice::Request(uint32_t kind, uintptr_t) {
  Log("Request(" + std::to_string(kind) + ")");
  return 0;
}

void GDI_RecordingDevice::EnableLighting(int32_t on) {
  m_bLighting = on;
  Log("EnableLighting(" + std::to_string(on) + ")");
}

void GDI_RecordingDevice::SetLight(LIGHT_tdst_Light_* light, GDI_LightType type) {
  m_Lights.emplace_back(light, type);
  Log("SetLight(" + std::to_string(static_cast<int>(type)) + ")");
}

uint32_t GDI_RecordingDevice::GetTexel(uint32_t texture, const GEO_tdst_UV_&) {
  Log("GetTexel(" + std::to_string(texture) + ")");
  return m_ulTexel;
}

void GDI_RecordingDevice::BeforeDrawObject() { Log("BeforeDrawObject"); }
void GDI_RecordingDevice::AfterDrawObject() { Log("AfterDrawObject"); }
