// Alarms: handlers that run at interrupt level at a given time of the time base, once or periodically.
#pragma once

#include <cstdint>

#include "platform/os/os_thread.h"
#include "platform/os/os_time.h"

struct OSAlarm;
typedef void (*OSAlarmHandler)(OSAlarm* alarm, OSContext* context);

struct OSAlarm {
  OSAlarmHandler handler = nullptr;  // null when not set
  uint32_t tag = 0;
  OSTime fire = 0;  // the time it fires next
  OSAlarm* prev = nullptr;
  OSAlarm* next = nullptr;
  OSTime period = 0;  // 0 for a one-shot alarm
  OSTime start = 0;
  void* userData = nullptr;
};

// Makes the alarm ready for use (not set, tag 0). Cancels it first when it was set.
void OSCreateAlarm(OSAlarm* alarm);
// Fires handler once, tick ticks from now. Setting an alarm that is set moves it.
void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler);
// Fires handler at start + k * period for every k such that the time is after the call (at start itself
// when start lies ahead); a late alarm fires once and goes on from the next period to come.
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
// Stops the alarm; it will not fire again until set again. Cancelling an alarm that is not set does nothing.
void OSCancelAlarm(OSAlarm* alarm);
// Tags group alarms for OSCancelAlarms; 0 is no tag.
void OSSetAlarmTag(OSAlarm* alarm, uint32_t tag);
// Cancels every set alarm with this tag (tag 0: none).
void OSCancelAlarms(uint32_t tag);
void OSSetAlarmUserData(OSAlarm* alarm, void* data);
void* OSGetAlarmUserData(const OSAlarm* alarm);
