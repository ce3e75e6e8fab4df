// Slash detectors: a fast swing of a Wii Remote recognised from its accelerometer. On each axis a
// direction detector looks for a monotonic run of the acceleration from beyond a start threshold to
// beyond an end threshold, lasting more than 0.05 s and less than the tester's maximum duration; the
// flag lasts exactly the one update that recognises the run. A Detector watches the three axes of one
// accelerometer and reports a slash when every axis with an expected direction fires.
#pragma once

#include <cstdint>

namespace Quor {

struct SlashValue {
  float value;  // units of gravity
  float time;   // seconds of the detector's own clock
};

struct Slash {
  static constexpr int32_t kPositive = 1;
  static constexpr int32_t kNegative = 0;
  static constexpr int32_t kNone = 3;
  // A tester: start value = start threshold, end value = end threshold, duration = maximum duration.
  static Slash CreateTester(float startThreshold, float endThreshold, float maxDuration);

  int32_t direction;
  SlashValue start;
  SlashValue end;
  float duration;
  float amplitude;  // end value - start value
};

class AccelDirectionDetector {
 public:
  AccelDirectionDetector() = default;
  AccelDirectionDetector(int32_t direction, const Slash& tester);
  void Update(float dt, float value);
  bool IsDetected() const { return m_Detected != 0; }
  const Slash& GetDetectedSlash() const { return m_DetectedSlash; }

 private:
  Slash m_Tester = {};
  Slash m_DetectedSlash = {Slash::kNone, {0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 0.0f};
  uint8_t m_Detected = 0;
  int32_t m_Direction = Slash::kPositive;
  float m_Clock = 0.0f;
  SlashValue m_Start = {0.0f, 0.0f};
  SlashValue m_End = {0.0f, 0.0f};
  float m_Current = 0.0f;
  float m_Previous = 0.0f;
};

class AccelDetector {
 public:
  AccelDetector() = default;
  AccelDetector(const Slash& positiveTester, const Slash& negativeTester);
  void Update(float dt, float value);
  bool IsDetected() const { return m_Detected != 0; }
  const AccelDirectionDetector& Positive() const { return m_Positive; }
  const AccelDirectionDetector& Negative() const { return m_Negative; }
  const Slash& GetStrongerSlash() const { return m_Stronger; }

 private:
  AccelDirectionDetector m_Positive;
  AccelDirectionDetector m_Negative;
  Slash m_Stronger = {Slash::kNone, {0.0f, 0.0f}, {0.0f, 0.0f}, 0.0f, 0.0f};
  uint8_t m_Detected = 0;
};

class Detector {
 public:
  // Inactive (no accelerometer), no expected direction, the standard testers.
  Detector();
  // Updates the three axes when the detector watches accelerometer 0 or 1.
  void Update(float dt, float x, float y, float z);
  bool SlashDetected() const;

  int32_t GetAccelerometerIndex() const { return m_AccelerometerIndex; }
  // Which accelerometer the detector watches (-1: none) and, per axis, the direction it expects (1
  // positive, -1 negative, anything else: the axis does not matter).
  void Configure(int32_t accelerometer, int32_t expectX, int32_t expectY, int32_t expectZ);
  const AccelDetector& Axis(int i) const { return m_Axes[i]; }

 private:
  AccelDetector m_Axes[3];
  int32_t m_AccelerometerIndex = -1;
  int32_t m_Expected[3] = {0, 0, 0};
};

}  // namespace Quor
