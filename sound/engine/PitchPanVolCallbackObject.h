// The pitch, pan and volume coefficients that the game drives for events of types 5 (pitch),
// 6 (volume), 7 (pan) and 9 (all three, each optional), asked per (game object, second pointer,
// event id) and converted through the event's scale and offset into a 16.16 pitch factor, a 16.16
// volume in decibels and a pan byte from 0 to 128.
#pragma once

#include "sound/engine/CallbackClasses.h"

namespace Rulo {

using ExtraCoefFunction = void (*)(void* first, void* second, uint32_t eventId, float& pitch, float& pan,
                                   float& volume);

struct PPVCallbackStruct {
  ExtraCoefFunction extraCoef;
};

// What the conversion reads of the event: its type and its first three coefficient words.
struct PPVEventCoefficients {
  uint32_t eventType;
  int32_t words[3];
};

// The three floats of the game, refreshed together whenever any bit is set.
class PPVCallbackObjectBase : public CallbackObjectHelper<PPVCallbackStruct, 7> {
 public:
  PPVCallbackObjectBase(void* first, void* second, uint32_t eventId)
      : CallbackObjectHelper(first, second), m_EventId(eventId) {}
  PPVCallbackObjectBase(const PPVCallbackObjectBase&) = default;

  Tuple<void*, void*, uint32_t> GetKey() const { return MakeTuple(m_pFirst, m_pSecond, m_EventId); }
  void UpdateSelf() override {
    if (m_pSharedData != nullptr && m_pSharedData->extraCoef != nullptr) InvokeExtraCoef();
  }
  void InvokeExtraCoef() {
    m_pSharedData->extraCoef(m_pFirst, m_pSecond, m_EventId, m_fPitch, m_fPan, m_fVol);
    m_fVolFetched = m_fPanFetched = m_fPitchFetched = 1;
    PostInvokeExtraCoef();
  }
  virtual void PostInvokeExtraCoef() {}

 protected:
  uint32_t m_EventId;
  float m_fPitch = 1.0f;
  uint32_t m_fPitchFetched = 0;
  float m_fPan = 64.0f;
  uint32_t m_fPanFetched = 0;
  float m_fVol = 1.0f;
  uint32_t m_fVolFetched = 0;
};

class PitchPanVolCallbackObject : public PPVCallbackObjectBase {
 public:
  // The event's coefficients are given by the caller: the object keeps a copy of what it converts
  // with, in place of a counted handle on the loaded event.
  PitchPanVolCallbackObject(void* first, void* second, uint32_t eventId, const PPVEventCoefficients& event)
      : PPVCallbackObjectBase(first, second, eventId), m_Event(event) {}
  PitchPanVolCallbackObject(const PitchPanVolCallbackObject&) = default;
  ~PitchPanVolCallbackObject() override { DetachManagers(); }

  static SndQuor::RefCountedPtr<PitchPanVolCallbackObject> New(const char*, int, void* first, void* second,
                                                               uint32_t eventId,
                                                               const PPVEventCoefficients& event) {
    return NewCallbackObject<PitchPanVolCallbackObject>(first, second, eventId, event);
  }
  // The flyweight managers' form: the event's coefficients are not known here yet, so nothing is
  // driven until they are given.
  static SndQuor::RefCountedPtr<PitchPanVolCallbackObject> New(const char* file, int line, void* first,
                                                               void* second, uint32_t eventId) {
    return New(file, line, first, second, eventId, PPVEventCoefficients{});
  }
  static SndQuor::RefCountedPtr<PitchPanVolCallbackObject> New(const char*, int,
                                                               const PitchPanVolCallbackObject& other) {
    return NewCallbackObject<PitchPanVolCallbackObject>(other);
  }

  const int32_t& Get_rPitch() { return Refreshed(m_rPitch); }
  const int32_t& Get_rVol() { return Refreshed(m_rVol); }
  const uint8_t& Get_ucPan() { return Refreshed(m_ucPan); }

  void PostInvokeExtraCoef() override;

 private:
  template <typename V>
  const V& Refreshed(const V& value) {
    WithServerLock([this]() -> int {
      Update();
      return 0;
    });
    return value;
  }

  int32_t m_rPitch = 0x10000;
  int32_t m_rVol = 0;
  uint8_t m_ucPan = 64;
  PPVEventCoefficients m_Event;
};

namespace Private {
// A packed word of two signed 8.8 values (scale high, offset low) as two 16.16 values.
void SND_fn_vSndRealTwinToSndReal(int32_t packed, int32_t& scale, int32_t& offset);
}  // namespace Private

}  // namespace Rulo
