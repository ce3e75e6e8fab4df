// Slash detectors.
#include "engine/base/INOControllerSlash.h"

#include <cmath>

namespace Quor {

// Only the two values and the duration carry information; the times and the amplitude are zero
// fillers that the detectors do not read.
Slash Slash::CreateTester(float startThreshold, float endThreshold, float maxDuration) {
  return Slash{kNone, {startThreshold, 0.0f}, {endThreshold, 0.0f}, maxDuration, 0.0f};
}

AccelDirectionDetector::AccelDirectionDetector(int32_t direction, const Slash& tester)
    : m_Tester(tester), m_Direction(direction) {}

// Follows one run per update. With thresholds -1.2 and 1.2, a maximum of 0.15 and steps of 0.02 s,
// the samples -1.5 (the low point), -0.5, 0.8 and 1.6 last 0.06 s at the fourth one, which fires
// with an amplitude of 3.1.
void AccelDirectionDetector::Update(float dt, float value) {
  // The sign mirrors the comparisons, so one set of tests serves rising and falling runs.
  const float s = m_Direction == Slash::kPositive ? 1.0f : -1.0f;
  m_Clock += dt;
  m_Previous = m_Current;
  m_Current = value;
  // Direction and amplitude are cleared on each update, since AccelDetector compares amplitudes
  // even when nothing fired.
  m_DetectedSlash.direction = Slash::kNone;
  m_DetectedSlash.amplitude = 0.0f;
  if (m_Detected == 0 && s * (m_Current - m_Previous) > 0.0f) {
    m_End = {m_Current, m_Clock};
    const Slash candidate = {m_Direction, m_Start, m_End, std::fabs(m_End.time - m_Start.time),
                             m_End.value - m_Start.value};
    if (candidate.duration < m_Tester.duration && candidate.duration > 0.05f &&
        s * (m_Start.value - m_Tester.start.value) < 0.0f && s * (m_End.value - m_Tester.end.value) > 0.0f) {
      m_Detected = 1;
      m_DetectedSlash = candidate;
    }
    return;
  }
  // Reached when the value stalls or turns back, and also on the update after a detection, so a
  // run that keeps going cannot fire twice. The current sample becomes the new start.
  m_Detected = 0;
  m_Start = m_End = {m_Current, m_Clock};
}

AccelDetector::AccelDetector(const Slash& positiveTester, const Slash& negativeTester)
    : m_Positive(Slash::kPositive, positiveTester), m_Negative(Slash::kNegative, negativeTester) {}

void AccelDetector::Update(float dt, float value) {
  m_Positive.Update(dt, value);
  m_Negative.Update(dt, value);
  m_Detected = (m_Positive.IsDetected() || m_Negative.IsDetected()) ? 1 : 0;
  // Both directions see the same sample and one needs a rise, the other a fall, so at most one
  // fires. Absolute values are needed because falling runs have negative amplitudes; when both are
  // 0, the negative side's cleared slash is taken.
  m_Stronger =
      std::fabs(m_Positive.GetDetectedSlash().amplitude) > std::fabs(m_Negative.GetDetectedSlash().amplitude)
          ? m_Positive.GetDetectedSlash()
          : m_Negative.GetDetectedSlash();
}

Detector::Detector() {
  m_Axes[0] = AccelDetector(Slash::CreateTester(-1.2f, 1.2f, 0.15f), Slash::CreateTester(1.2f, -1.2f, 0.15f));
  // On this axis and the next, a positive slash runs from below -2.0 to above 0.5, a negative one
  // from above 0.5 to below -2.5.
  m_Axes[1] = AccelDetector(Slash::CreateTester(-2.0f, 0.5f, 0.15f), Slash::CreateTester(0.5f, -2.5f, 0.15f));
  m_Axes[2] = AccelDetector(Slash::CreateTester(-2.0f, 0.5f, 0.15f), Slash::CreateTester(0.5f, -2.5f, 0.15f));
}

void Detector::Configure(int32_t accelerometer, int32_t expectX, int32_t expectY, int32_t expectZ) {
  m_AccelerometerIndex = accelerometer;
  m_Expected[0] = expectX;
  m_Expected[1] = expectY;
  m_Expected[2] = expectZ;
}

void Detector::Update(float dt, float x, float y, float z) {
  // An inactive detector leaves its axes as they were, so their clocks stand still as well.
  if (m_AccelerometerIndex != 0 && m_AccelerometerIndex != 1) return;
  m_Axes[0].Update(dt, x);
  m_Axes[1].Update(dt, y);
  m_Axes[2].Update(dt, z);
}

bool Detector::SlashDetected() const {
  bool any = false;
  // The result starts true and is narrowed axis by axis; any keeps a detector without expectations
  // from reporting. Expecting {1, 0, -1} needs axis 0 rising and axis 2 falling recognised in the
  // same update.
  bool result = true;
  for (int i = 0; i < 3; ++i) {
    if (m_Expected[i] == 1) {
      any = true;
      result = result && m_Axes[i].Positive().IsDetected();
    } else if (m_Expected[i] == -1) {
      any = true;
      result = result && m_Axes[i].Negative().IsDetected();
    }
  }
  return any && result;
}

}  // namespace Quor
