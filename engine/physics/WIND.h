// The wind field: wind sources carried by game objects blow along their owner's local +Y axis inside a box
// in front of it, with a strength that follows a smoothed random wave and a direction that wanders by a
// one-dimensional noise. Objects that feel wind own a current wind, static (bound to one source object)
// or dynamic (it finds the sources around its object itself, holding up to two), and ask the wind manager
// for the wind at the object.
#pragma once

#include <cstdint>

#include "engine/base/MATHstruct.h"
#include "engine/base/TAB.h"

struct OBJ_tdst_GameObject_;
class CWindSource;

// What the wind needs of the later layers, filled by the shell at start-up; a null entry binds no source
// and records no reference.
struct WIND_tdst_Hooks_ {
  // The wind source of the wind modifier that is the first modifier of the object, or null.
  CWindSource* (*pfnp_SourceOf)(OBJ_tdst_GameObject_* object);
  // The game-object load callback, for the source object a static current wind names.
  uintptr_t (*pfnul_GameObjectCallback)(uint32_t key);
};
void WIND_SetHooks(const WIND_tdst_Hooks_* hooks);
// The table in force (a copy of the one set; all null until then).
const WIND_tdst_Hooks_* WIND_pst_GetHooks();

// Noise from integer hashes, without tables or state.
float PseudoRandom(int32_t n);  // [0, 1)
float Noise1D(int32_t n);       // (-1, 1]
float SmoothedNoise1D(int32_t n);
float InterpolatedNoise1D(float x);
// The smoothed random wave of period 2 in [0, 1]: shape b, period jitter c, amplitude jitter e.
float Swave(float x, float b, float c, float e);

class CWindSource {
 public:
  CWindSource();
  ~CWindSource();
  void AddRef() { ++m_RefCount; }
  // Drops a reference; the source is destroyed and freed at zero.
  void DeleteRef();
  void Reset();
  void Init(OBJ_tdst_GameObject_* owner);
  // Reads the parameters at the cursor (versions 0 to 6); returns the bytes read, 0 for a record that is
  // cut short or of an unknown version (the source is then left as constructed).
  uint32_t Load(const char* cursor, const char* end);
  void Update();
  void UpdateInvMatrix();
  // 1 when the object's bounding-volume centre lies in the wind box and, unless occlusion is off, no
  // collision-map triangle stands between; `distance` receives the smaller of its value and the depth.
  int32_t IsInSource(OBJ_tdst_GameObject_* object, float* distance);

  uint32_t m_RefCount;
  OBJ_tdst_GameObject_* m_pOwner;
  MATH_tdst_Matrix_ m_InvMatrix;
  MATH_tdst_Vector_ m_Wind;
  MATH_tdst_Vector_ m_LocalDirection;
  float m_HalfWidth, m_HalfHeight;
  float m_MinStrength, m_MaxStrength;
  float m_AmplitudeJitter, m_WaveShape, m_PeriodJitter, m_WaveFrequency;
  float m_NoiseAmplitude, m_NoiseFrequency;
  float m_AttenuationStart, m_Reach;
  float m_Strength;
  uint32_t m_NoOcclusion;
  uint32_t m_Moving;
};

// The wind of the source at the object, weakened along the wind between attenuation start and reach;
// `factor` (optional) receives the weakening factor.
void ComputeAttenuatedWindVector(MATH_tdst_Vector_* out, float* factor, const CWindSource* source,
                                 const OBJ_tdst_GameObject_* object);

class CCurrentWind {
 public:
  virtual ~CCurrentWind() = default;
  virtual int32_t GetType() const = 0;  // 1 static, 2 dynamic
  virtual void Reinit() = 0;
  virtual int32_t GetWind(MATH_tdst_Vector_* out, const OBJ_tdst_GameObject_* object) = 0;
};

class CCurrentStaticWind : public CCurrentWind {
 public:
  CCurrentStaticWind() = default;
  ~CCurrentStaticWind() override;
  int32_t GetType() const override { return 1; }
  void Reinit() override;
  int32_t GetWind(MATH_tdst_Vector_* out, const OBJ_tdst_GameObject_* object) override;
  // Reads the current's record at the cursor (a word not used, then the source object's key); returns the
  // bytes read: 8, or what is left of a record cut short.
  uint32_t Load(const char* cursor, const char* end);

  OBJ_tdst_GameObject_* m_pSourceObject = nullptr;
  CWindSource* m_pSource = nullptr;
};

class CCurrentDynamicWind : public CCurrentWind {
 public:
  CCurrentDynamicWind() = default;
  ~CCurrentDynamicWind() override;
  int32_t GetType() const override { return 2; }
  void Reinit() override;
  int32_t GetWind(MATH_tdst_Vector_* out, const OBJ_tdst_GameObject_* object) override;
  void AddWindSource(CWindSource* source);
  void RemoveWindSource(CWindSource* source);

  float m_LastScan = -1.0f;
  CWindSource* m_apSources[2] = {nullptr, nullptr};
  uint32_t m_ScanIndex = 0;
};

class CWindManager {
 public:
  static CWindManager* CreateInstance();
  static CWindManager* GetInstance() { return sm_pInstance; }
  static void DestroyInstance();
  void AddWindSource(CWindSource* source);
  void RemoveWindSource(CWindSource* source);
  int32_t GetWind(OBJ_tdst_GameObject_* object, CCurrentWind* current, MATH_tdst_Vector_* out);
  TAB_tdst_Ptable_ m_Sources{};

 private:
  static CWindManager* sm_pInstance;
};

// The game time in seconds that sources and scans follow.
float WIND_f_GameTime();

void WIND_InitWindManager();
void WIND_CloseWindManager();
