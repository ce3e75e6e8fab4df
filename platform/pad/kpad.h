// The console's Wii Remote reading library (KPAD): status samples of each remote (buttons, acceleration,
// pointer, horizon, distance) and its connection callbacks. Stands on the WPAD library (wpad.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pad/wpad.h"

struct Vec2 {
  float x;
  float y;
};
struct Vec3 {
  float x;
  float y;
  float z;
};

// One status sample, 176 bytes.
struct KPADStatus {
  uint32_t hold;     // buttons held
  uint32_t trig;     // buttons pressed since the previous sample
  uint32_t release;  // buttons released since the previous sample
  Vec3 acc;          // acceleration in units of gravity
  float acc_value;
  float acc_speed;
  Vec2 pos;  // pointer position, -1 to 1 across the screen
  Vec2 vec;
  float speed;
  Vec2 horizon;  // the horizon direction seen by the pointer camera
  Vec2 hori_vec;
  float hori_speed;
  float dist;  // distance to the sensor bar, metres
  float dist_vec;
  float dist_speed;
  Vec2 acc_vertical;
  uint8_t dev_type;
  int8_t wpad_err;      // non-zero: the sample holds no valid data
  int8_t dpd_valid_fg;  // 1 or 2 when the pointer sees the sensor bar
  uint8_t data_format;
  uint8_t ex_status[80];  // extension controller data
};
static_assert(sizeof(KPADStatus) == 176);
static_assert(offsetof(KPADStatus, acc) == 12 && offsetof(KPADStatus, pos) == 32 &&
              offsetof(KPADStatus, horizon) == 52 && offsetof(KPADStatus, dist) == 72 &&
              offsetof(KPADStatus, dev_type) == 92 && offsetof(KPADStatus, wpad_err) == 93 &&
              offsetof(KPADStatus, dpd_valid_fg) == 94);

// Starts the library and its source of remotes; WPADGetStatus then reports WPAD_STATE_SETUP. Calling it
// again starts afresh: callbacks are forgotten and connected remotes are reported again.
void KPADInit();
// Reads up to `length` samples of the channel, newest first, into `samples`; returns how many (0 without
// a remote).
int32_t KPADRead(int32_t chan, KPADStatus* samples, uint32_t length);
// The connection callback of the channel: called with 0 when a remote connects, with
// WPAD_ERR_NO_CONTROLLER when it goes; a remote already connected is reported after installation.
void KPADSetConnectCallback(int32_t chan, WPADCallback callback);
// Acceleration filter: play radius and sensitivity.
void KPADSetAccParam(int32_t chan, float playRadius, float sensitivity);
// The pointer (infrared camera): while disabled, samples have no valid pointer.
void KPADEnableDPD(int32_t chan);
void KPADDisableDPD(int32_t chan);
void KPADEnableAimingMode(int32_t chan);

// Host: without TAVELIN_INPUT, a disc that carries "input/standby.trace" plays it as the remotes while no
// controller is connected; a controller takes over as it connects.
//
// Host: a program whose frame loop calls KPADHostStepFrame once a frame, before it reads the remotes,
// says so before KPADInit; a trace (TAVELIN_INPUT or the standby one) then plays by those frames rather
// than by the clock: the trace's frame N is read on the program's frame N however long its start-up takes
// and however fast the machine runs. Otherwise traces play by the clock and the steps do nothing.
void KPADHostPlayTracesByFrames(bool on);
void KPADHostStepFrame();

// Host: where the remotes come from now: the player's controllers (or none), the disc's standby trace that
// plays while none is connected (the attract mode), or the trace TAVELIN_INPUT replays. A game asks it
// before it waits for an answer that only a player present can give.
enum KPADHostSource : int32_t {
  KPAD_HOST_SOURCE_LIVE = 0,
  KPAD_HOST_SOURCE_STANDBY = 1,
  KPAD_HOST_SOURCE_REPLAY = 2,
};
KPADHostSource KPADHostGetSource();

// Host: whether the trace (or list of traces) that TAVELIN_INPUT names can be played; false with what is
// wrong in *why (which file, which line) when one cannot be read or parsed. A program checks it before it
// starts, as a trace refused later would leave it running without remotes. True without TAVELIN_INPUT.
bool KPADHostCheckInput(std::string* why);
