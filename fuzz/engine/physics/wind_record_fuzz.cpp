// Reads the input as wind records: the first byte chooses the record (bit 0: a static current wind's,
// else a wind source's); a source that loads is then updated and its wave sampled with its parameters.
#include <string>

#include "engine/base/MATHmatrix.h"
#include "engine/base/LOAref.h"
#include "engine/objects/OBJstruct.h"
#include "engine/physics/WIND.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A copy of exactly the record's bytes, so that a read past its end is seen.
  const std::string record(reinterpret_cast<const char*>(data) + 1, size - 1);
  const char* begin = record.data();
  const char* end = begin + record.size();
  if ((data[0] & 1) != 0) {
    CCurrentStaticWind current;
    if (current.Load(begin, end) > record.size()) __builtin_trap();
    current.Reinit();
    LOA_ResetRing();
    return 0;
  }
  auto* source = new CWindSource();
  const uint32_t read = source->Load(begin, end);
  if (read > record.size()) __builtin_trap();
  if (read != 0) {
    MATH_tdst_Matrix_ m;
    MATH_SetIdentityMatrix(&m);
    OBJ_tdst_GameObject_ owner{};
    owner.pst_GlobalMatrix = &m;
    source->Init(&owner);
    source->Update();
    for (float x : {-1.5f, 0.0f, 0.75f, 3.25f, 1e9f})
      (void)Swave(x * source->m_WaveFrequency, source->m_WaveShape, source->m_PeriodJitter, source->m_AmplitudeJitter);
    (void)InterpolatedNoise1D(source->m_NoiseFrequency * 1234.5f);
    MATH_tdst_Vector_ out;
    float factor;
    m.T = {1, source->m_AttenuationStart, 2};
    ComputeAttenuatedWindVector(&out, &factor, source, &owner);
  }
  source->DeleteRef();
  return 0;
}
