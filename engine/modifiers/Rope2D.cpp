/*
 * Turns elapsed time into a swinging value. Start sets the phase and fade ratio, Apply advances
 * them and keeps the last two values, and ReInit derives a phase from those two. The sign of
 * f_RatioTime picks the mode: zero or above swings, below zero decays. f_Amplitude is the caller's
 * to set.
 */
#include "engine/modifiers/Rope2D.h"

#include <cmath>

#include "engine/base/Timer.h"
#include "engine/base/Tools_LogMsg.h"

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi * 0.5f;

float GameTime() {
  const CTimeManager* t = CTimeManager::GetInstance();
  return t != nullptr ? static_cast<float>(static_cast<double>(t->GetUnpausedFrameTime_s64()) * 0.000001)
                      : 0.0f;
}
}  // namespace

void CRope2D::Init() {
  f_Value = f_PrevValue = f_Phase = 0.0f;
  ul_Turned = 0;
  f_Ratio = 1.0f;
  f_RatioTime = 1.0f;
  ul_Unused = 0;
  ul_Finished = 1;
}

void CRope2D::Start(float direction, float ratioTime, float ratioInit, float period) {
  // The range test is negated so that a NaN is reported too.
  if (!(ratioInit >= 0.0f && ratioInit <= 1.0f))
    LOG_Msg(0x1000, 2, "CRope2D::Start: RatioInit(%f) is not valid [0,1]", static_cast<double>(ratioInit));
  f_Period = period;
  ul_Finished = 0;
  if (ratioTime > 0.0f) {
    f_RatioTime = ratioTime;
    f_Ratio = ratioInit;
  } else {
    f_RatioTime = 0.0f;
    f_Ratio = 1.0f;
  }
  f_Phase = direction < 0.0f ? kPi : 0.0f;
}

void CRope2D::Apply(float dt) {
  // Host: a period of 0 would divide by zero; the phase then stays where it is.
  if (f_Period != 0.0f) {
    // This replaces the phase, including the one Start chose: at game time 3 with dt 0 and period
    // 2 it becomes 3/4 pi.
    if (dt <= 0.0f)
      f_Phase = kHalfPi * (GameTime() - dt) / f_Period;
    else
      f_Phase += kHalfPi * dt / f_Period;
  }
  float next;
  if (f_RatioTime >= 0.0f) {
    if (f_Ratio < 1.0f) {
      f_Ratio += f_RatioTime > 0.0f ? dt / f_RatioTime : 1.0f;
      next = f_Amplitude * f_Ratio * std::sin(f_Phase);
    } else {
      next = f_Amplitude * std::sin(f_Phase);
    }
    // Values 1, 3, then 2 count as a turn; equal neighbours do not, as the comparisons are strict.
    ul_Turned =
        ((f_Value < f_PrevValue && next > f_Value) || (f_Value > f_PrevValue && next < f_Value)) ? 1u : 0u;
  } else if (ul_Finished == 0) {
    const float step = std::fabs(dt / f_RatioTime);
    f_Ratio += f_Ratio > 0.0f ? -step : step;
    next = f_Amplitude * f_Ratio;
    if ((f_Value > 0.0f && next <= 0.0f) || (f_Value < 0.0f && next >= 0.0f)) ul_Finished = 1;
  } else {
    next = 0.0f;
  }
  // Shifted last, because the turn and finish tests above need the two older values.
  f_PrevValue = f_Value;
  f_Value = next;
}

void CRope2D::ReInit() {
  ul_Turned = 0;
  if (f_Value == 0.0f && f_PrevValue == 0.0f) {
    f_Phase = 0.0f;
    return;
  }
  float x = 0.0f;
  if (f_Ratio < 1.0f) {
    if (f_Amplitude > 0.0f && f_Ratio > 0.0f) x = f_Value / (f_Amplitude * f_Ratio);
  } else if (f_Amplitude > 0.0f) {
    x = f_Value / f_Amplitude;
  }
  // A value left from a larger amplitude can give a quotient beyond 1, for which asin returns NaN.
  x = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
  f_Phase = std::asin(x);
  if (f_PrevValue > f_Value) {
    if (f_Phase < 0.0f) f_Phase += 2.0f * kPi;
  } else {
    f_Phase = kPi - f_Phase;
  }
}
