/*
 * Copies what GELine::Load has read into the init members only once it succeeds, so a failed load
 * leaves the pose that Reinit restores unchanged.
 */
#include "engine/physics/GEDynLine.h"

GEDynLine::GEDynLine()
    : m_stInitVertex0{0.0f, 0.0f, 0.0f},
      m_stInitVertex1{0.0f, 0.0f, 0.0f},
      m_stInitNormal{0.0f, 0.0f, 0.0f} {}

void GEDynLine::Reinit() {
  m_stVertex0 = m_stInitVertex0;
  m_stVertex1 = m_stInitVertex1;
  m_stNormal = m_stInitNormal;
}

uint32_t GEDynLine::Load(char* buffer, const char* end) {
  const uint32_t read = GELine::Load(buffer, end);
  if (read == 0) return 0;
  m_stInitVertex0 = m_stVertex0;
  m_stInitVertex1 = m_stVertex1;
  m_stInitNormal = m_stNormal;
  return read;
}
