// The console's Wii Remote link library (WPAD): channels 0 to 3, their connection and device type,
// the rumble motor, the speaker and the remote's information record. On this host the remotes come
// from an input trace, from SDL game controllers, or from a test's script (pad_testing.h); the library
// only ever reports what its source shows.
#pragma once

#include <cstdint>

constexpr int32_t WPAD_MAX_CONTROLLERS = 4;

// Results.
constexpr int32_t WPAD_ERR_NONE = 0;
constexpr int32_t WPAD_ERR_NO_CONTROLLER = -1;
constexpr int32_t WPAD_ERR_BUSY = -2;

// Device types.
constexpr uint32_t WPAD_DEV_CORE = 0;
constexpr uint32_t WPAD_DEV_FREESTYLE = 1;  // with a Nunchuk
constexpr uint32_t WPAD_DEV_CLASSIC = 2;
constexpr uint32_t WPAD_DEV_BALANCE_CHECKER = 3;
constexpr uint32_t WPAD_DEV_FUTURE = 251;
constexpr uint32_t WPAD_DEV_NOT_SUPPORTED = 252;
constexpr uint32_t WPAD_DEV_NOT_FOUND = 253;

// Library states; WPAD_STATE_SETUP once the library is ready.
constexpr int32_t WPAD_STATE_DISABLED = 0;
constexpr int32_t WPAD_STATE_SETUP = 3;

// Motor and speaker commands.
constexpr uint32_t WPAD_MOTOR_STOP = 0;
constexpr uint32_t WPAD_MOTOR_RUMBLE = 1;
constexpr uint32_t WPAD_SPEAKER_OFF = 0;
constexpr uint32_t WPAD_SPEAKER_ON = 1;
constexpr uint32_t WPAD_SPEAKER_PLAY = 4;

// Wii Remote button bits of the held-buttons word.
constexpr uint32_t WPAD_BUTTON_LEFT = 0x0001;
constexpr uint32_t WPAD_BUTTON_RIGHT = 0x0002;
constexpr uint32_t WPAD_BUTTON_DOWN = 0x0004;
constexpr uint32_t WPAD_BUTTON_UP = 0x0008;
constexpr uint32_t WPAD_BUTTON_PLUS = 0x0010;
constexpr uint32_t WPAD_BUTTON_2 = 0x0100;
constexpr uint32_t WPAD_BUTTON_1 = 0x0200;
constexpr uint32_t WPAD_BUTTON_B = 0x0400;
constexpr uint32_t WPAD_BUTTON_A = 0x0800;
constexpr uint32_t WPAD_BUTTON_MINUS = 0x1000;
constexpr uint32_t WPAD_BUTTON_HOME = 0x8000;

// A channel's callback: the result of an operation, or of a connection (0 connected, negative gone).
typedef void (*WPADCallback)(int32_t chan, int32_t result);
// A change of the device type (an extension plugged in or pulled out).
typedef void (*WPADExtensionCallback)(int32_t chan, int32_t devType);
typedef void* (*WPADAlloc)(uint32_t size);
typedef int32_t (*WPADFree)(void* ptr);

// The remote's information record, 24 bytes; the fourth word is the low-battery flag.
struct WPADInfo {
  int32_t dpd;
  int32_t speaker;
  int32_t attach;
  int32_t lowBat;
  int32_t nearempty;
  uint8_t battery;  // level 0 to 4
  uint8_t led;
  uint8_t protocol;
  uint8_t firmware;
};
static_assert(sizeof(WPADInfo) == 24);

// ---- Library ---------------------------------------------------------------------------------------------
// The memory functions through which the library takes its work memory.
void WPADRegisterAllocator(WPADAlloc alloc, WPADFree free);
// WPAD_STATE_SETUP once KPADInit has run, WPAD_STATE_DISABLED before.
int32_t WPADGetStatus();

// ---- Channels --------------------------------------------------------------------------------------------
// WPAD_ERR_NONE with the device type when a remote is connected on the channel, else
// WPAD_ERR_NO_CONTROLLER (type untouched).
int32_t WPADProbe(int32_t chan, uint32_t* type);
// Drops the remote of the channel; the source must show it gone before it can connect again.
void WPADDisconnect(int32_t chan);
// Installs the channel's extension callback; returns the previous one.
WPADExtensionCallback WPADSetExtensionCallback(int32_t chan, WPADExtensionCallback callback);
// Asks for the information record. WPAD_ERR_NONE when the request was taken: the record is filled and
// the callback called later, from the library's callback context, with 0. WPAD_ERR_NO_CONTROLLER
// without a remote.
int32_t WPADGetInfoAsync(int32_t chan, WPADInfo* info, WPADCallback callback);

// ---- Motor and speaker ---------------------------------------------------------------------------------
void WPADControlMotor(int32_t chan, uint32_t command);
// False while the speaker is off or muted.
bool WPADIsSpeakerEnabled(int32_t chan);
// WPAD_ERR_NONE when done (the callback, when given, is called with 0), WPAD_ERR_BUSY when the remote
// cannot take the command now, WPAD_ERR_NO_CONTROLLER without a remote.
int32_t WPADControlSpeaker(int32_t chan, uint32_t command, WPADCallback callback);
// The console's remote-speaker volume setting, 0 to 127.
uint8_t WPADGetSpeakerVolume();
void WPADSetSpeakerVolume(uint8_t volume);
// Whether the speaker takes stream data now (connected, speaker on, not busy).
bool WPADCanSendStreamData(int32_t chan);
// Sends sound data (WENC ADPCM) to the speaker; the host decodes it into the remote's own recording
// beside TAVELIN_WAV's. WPAD_ERR_NONE or WPAD_ERR_NO_CONTROLLER.
int32_t WPADSendStreamData(int32_t chan, const void* data, uint32_t length);
// Host: closes the remotes' recordings where the frame loop stops; nothing sent after goes to them.
void WPADHostEndRecording();
