// The engine side of the sound engine's listener: a mode and the game objects that carry it. Mode 0 puts
// the listener at the origin, 1 between the reference and the position object, 2 on the position
// object, 3 between the position object and the midpoint of the reference object and the second main
// actor. Deleted objects are cleared, so the listener never reads one.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

struct SAudioVector {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

enum eMicrophoneMode : int32_t {
  eMicro_None = 0,
  eMicro_Between = 1,
  eMicro_OnObject = 2,
  eMicro_Midpoint = 3
};

class CMicrophone {
 public:
  static CMicrophone* m_Instance;
  static void CreateInstance();
  static void DeleteInstance();

  CMicrophone();
  void Update() {}
  void SetMicrophoneMode(eMicrophoneMode mode) { m_eMode = mode; }
  eMicrophoneMode GetMode() const { return m_eMode; }
  void SetPosition(OBJ_tdst_GameObject_* positionObject, OBJ_tdst_GameObject_* referenceObject, float factor);
  void SetOrientation(OBJ_tdst_GameObject_* object) { m_pOrientationObject = object; }
  const OBJ_tdst_GameObject_* GetPositionObject() const { return m_pPositionObject; }
  const OBJ_tdst_GameObject_* GetReferenceObject() const { return m_pReferenceObject; }
  const OBJ_tdst_GameObject_* GetOrientationObject() const { return m_pOrientationObject; }

  void GetPosition(SAudioVector* out);
  void GetSpeed(SAudioVector* out) const;
  void GetNormal(SAudioVector* out) const;
  void GetTangeant(SAudioVector* out) const;

  void SetRangeLimits(const OBJ_tdst_GameObject_* object, float min, float max);
  bool IsCurrentRangeInterest(const SAudioVector* point) const;
  // Called when the object is deleted: the range limits it set are reset, and a deleted reference,
  // orientation or position object is replaced (the first main actor; none for the position object).
  void ClearReference(const OBJ_tdst_GameObject_* object);

 private:
  OBJ_tdst_GameObject_* m_pPositionObject = nullptr;
  OBJ_tdst_GameObject_* m_pReferenceObject = nullptr;
  OBJ_tdst_GameObject_* m_pOrientationObject = nullptr;
  float m_fFactor = 0.0f;
  SAudioVector m_ListenerPoint;
  float m_fMinDistance2 = 0.0f;
  float m_fMaxDistance2 = 0.0f;
  eMicrophoneMode m_eMode = eMicro_None;
};

bool AUDIO_IsObjectActive(const OBJ_tdst_GameObject_* object);
// The object's position (translation row); false (and the origin) for an inactive object or one without
// matrix.
bool AUDIO_GetObjectPosition(const OBJ_tdst_GameObject_* object, SAudioVector* out);
