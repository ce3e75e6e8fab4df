// The master-type managers: one per master type, deciding whether a play request of its types may
// play now (1) or is refused (0), keeping its enabled flag, its audio state and its pause count.
#pragma once

#include <cstdint>

struct OBJ_tdst_GameObject_;

enum eRequestStatus : int32_t {
  eRequest_Refused = 0,
  eRequest_PlayNow = 1,
  eRequest_WaitStream = 2,
  eRequest_ShareStream = 3,
  eRequest_Resume = 4,
  eRequest_SourceUnknown = 5,
};

class CMasterTypeManager {
 public:
  virtual ~CMasterTypeManager() = default;
  virtual int32_t EvaluatePlayRequest(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                                      int32_t source);
  virtual bool IsStreamSharingAllowed() const { return false; }
  virtual void Update(float) {}
  virtual void EnterState(int32_t state) { SetState(state); }
  virtual void ExitState() {}

  void SetEnabled(int32_t enabled) { m_iEnabled = enabled; }
  int32_t IsEnabled() const { return m_iEnabled; }
  void SetState(int32_t state) { m_eState = state; }
  int32_t GetState() const { return m_eState; }
  int32_t GetPauseCount() const { return m_iPauseCount; }
  void IncreasePauseCount() { ++m_iPauseCount; }
  // Never below 0: an unmatched resume leaves the count at 0.
  int32_t DecreasePauseCount() { return m_iPauseCount > 0 ? --m_iPauseCount : 0; }
  static void AI_Message_NotifyMasterTypeRequest(int32_t value, uint32_t eventId);

 private:
  int32_t m_iEnabled = 1;
  int32_t m_eState = 0;
  int32_t m_iPauseCount = 0;
};

class CMusicManager : public CMasterTypeManager {
 public:
  int32_t EvaluatePlayRequest(uint32_t eventId, int32_t type, const OBJ_tdst_GameObject_* object,
                              int32_t source) override;
  bool IsStreamSharingAllowed() const override { return true; }
};

class CFXManager : public CMasterTypeManager {};
class CVoiceManager : public CMasterTypeManager {};
class CAmbianceManager : public CMasterTypeManager {};
