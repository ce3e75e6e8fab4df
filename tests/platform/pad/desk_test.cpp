// The keyboard and mouse as a remote: which keys stand for which buttons, how key and window events
// change what is held, and how the desk joins the controllers' channels.
#include <gtest/gtest.h>

#include "platform/pad/pad_desk.h"
#include "platform/pad/wpad.h"

namespace {

using padhost::DeskInput;
using padhost::DeskState;
using padhost::RemoteState;

SDL_Event Key(SDL_Scancode key, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = key;
  return e;
}

SDL_Event Window(SDL_WindowEventID id, int data1 = 0, int data2 = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = static_cast<Uint8>(id);
  e.window.data1 = data1;
  e.window.data2 = data2;
  return e;
}

SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = 0;  // no such window: the size comes from the window's events
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

TEST(DeskTest, KeysStandForTheRemotesButtons) {
  const struct {
    SDL_Scancode key;
    uint32_t button;
  } kCases[] = {
      {SDL_SCANCODE_UP, WPAD_BUTTON_UP},         {SDL_SCANCODE_DOWN, WPAD_BUTTON_DOWN},
      {SDL_SCANCODE_LEFT, WPAD_BUTTON_LEFT},     {SDL_SCANCODE_RIGHT, WPAD_BUTTON_RIGHT},
      {SDL_SCANCODE_RETURN, WPAD_BUTTON_A},      {SDL_SCANCODE_KP_ENTER, WPAD_BUTTON_A},
      {SDL_SCANCODE_SPACE, WPAD_BUTTON_A},       {SDL_SCANCODE_BACKSPACE, WPAD_BUTTON_B},
      {SDL_SCANCODE_ESCAPE, WPAD_BUTTON_B},      {SDL_SCANCODE_1, WPAD_BUTTON_1},
      {SDL_SCANCODE_KP_1, WPAD_BUTTON_1},        {SDL_SCANCODE_2, WPAD_BUTTON_2},
      {SDL_SCANCODE_KP_2, WPAD_BUTTON_2},        {SDL_SCANCODE_MINUS, WPAD_BUTTON_MINUS},
      {SDL_SCANCODE_KP_MINUS, WPAD_BUTTON_MINUS}, {SDL_SCANCODE_EQUALS, WPAD_BUTTON_PLUS},
      {SDL_SCANCODE_KP_PLUS, WPAD_BUTTON_PLUS},  {SDL_SCANCODE_H, WPAD_BUTTON_HOME},
      {SDL_SCANCODE_HOME, WPAD_BUTTON_HOME},     {SDL_SCANCODE_A, 0u},
      {SDL_SCANCODE_3, 0u},                      {SDL_SCANCODE_LSHIFT, 0u},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    DeskInput desk;
    desk.OnEvent(Key(c.key, true));
    const DeskState held = desk.State();
    EXPECT_EQ(held.buttons, c.button);
    // Only a key that stands for a button makes the desk a remote.
    EXPECT_EQ(held.used, c.button != 0);
    desk.OnEvent(Key(c.key, false));
    EXPECT_EQ(desk.State().buttons, 0u);
  }
}

TEST(DeskTest, HeldKeysFollowPressesReleasesAndFocus) {
  DeskInput desk;
  desk.OnEvent(Key(SDL_SCANCODE_DOWN, true));
  desk.OnEvent(Key(SDL_SCANCODE_RETURN, true));
  desk.OnEvent(Key(SDL_SCANCODE_SPACE, true));
  desk.OnEvent(Key(SDL_SCANCODE_DOWN, true, true));  // auto-repeat changes nothing
  EXPECT_EQ(desk.State().buttons, WPAD_BUTTON_DOWN | WPAD_BUTTON_A);
  // Two keys for one button: it stays held until both are released.
  desk.OnEvent(Key(SDL_SCANCODE_RETURN, false));
  EXPECT_EQ(desk.State().buttons, WPAD_BUTTON_DOWN | WPAD_BUTTON_A);
  desk.OnEvent(Key(SDL_SCANCODE_SPACE, false));
  EXPECT_EQ(desk.State().buttons, WPAD_BUTTON_DOWN);
  // The window losing focus lets go of every key, whose releases then go elsewhere.
  desk.OnEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_EQ(desk.State().buttons, 0u);
  EXPECT_TRUE(desk.State().used);
  // An out-of-range scancode is ignored.
  desk.OnEvent(Key(static_cast<SDL_Scancode>(SDL_NUM_SCANCODES + 5), true));
  EXPECT_EQ(desk.State().buttons, 0u);
}

TEST(DeskTest, MouseOverTheWindowIsThePointer) {
  DeskInput desk;
  desk.OnEvent(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480));
  EXPECT_FALSE(desk.State().pointerValid);  // not moved yet: where it is is unknown
  desk.OnEvent(Motion(480, 120));
  DeskState s = desk.State();
  ASSERT_TRUE(s.pointerValid);
  EXPECT_FLOAT_EQ(s.pos[0], 0.5f);
  EXPECT_FLOAT_EQ(s.pos[1], -0.5f);
  desk.OnEvent(Window(SDL_WINDOWEVENT_RESIZED, 320, 240));
  EXPECT_FLOAT_EQ(desk.State().pos[0], 2.0f);  // the last place seen, against the new size
  desk.OnEvent(Window(SDL_WINDOWEVENT_LEAVE));
  EXPECT_FALSE(desk.State().pointerValid);
  desk.OnEvent(Window(SDL_WINDOWEVENT_ENTER));
  EXPECT_TRUE(desk.State().pointerValid);
  // Motion before any size is known gives no pointer.
  DeskInput unsized;
  unsized.OnEvent(Motion(10, 10));
  EXPECT_FALSE(unsized.State().pointerValid);
}

TEST(DeskTest, JoinsTheFirstControllerOrStandsAloneOnceUsed) {
  DeskState desk;
  desk.buttons = WPAD_BUTTON_A;

  // Unused and no controller: every channel stays empty, so a standby trace can play.
  RemoteState none[padhost::kChannels];
  padhost::MergeDesk(desk, none);
  for (const RemoteState& r : none) EXPECT_FALSE(r.connected);

  // Used and no controller: channel 0 alone, lying still.
  desk.used = true;
  desk.pointerValid = true;
  desk.pos[0] = 0.25f;
  desk.pos[1] = -0.75f;
  RemoteState alone[padhost::kChannels];
  alone[0].acc[2] = 0.3f;  // whatever was there is replaced
  padhost::MergeDesk(desk, alone);
  EXPECT_TRUE(alone[0].connected);
  EXPECT_EQ(alone[0].type, static_cast<uint32_t>(WPAD_DEV_CORE));
  EXPECT_EQ(alone[0].buttons, WPAD_BUTTON_A);
  EXPECT_FLOAT_EQ(alone[0].acc[2], 1.0f);
  EXPECT_TRUE(alone[0].pointerValid);
  EXPECT_FLOAT_EQ(alone[0].pos[1], -0.75f);
  for (int i = 1; i < padhost::kChannels; ++i) EXPECT_FALSE(alone[i].connected);

  // With controllers on channels 1 and 2: the keys join channel 1's buttons, its motion stays, and
  // the mouse points for both.
  RemoteState pads[padhost::kChannels];
  for (int i : {1, 2}) {
    pads[i].connected = true;
    pads[i].type = WPAD_DEV_CORE;
    pads[i].buttons = WPAD_BUTTON_B;
    pads[i].acc[0] = 0.5f;
  }
  padhost::MergeDesk(desk, pads);
  EXPECT_FALSE(pads[0].connected);
  EXPECT_EQ(pads[1].buttons, WPAD_BUTTON_A | WPAD_BUTTON_B);
  EXPECT_FLOAT_EQ(pads[1].acc[0], 0.5f);
  EXPECT_EQ(pads[2].buttons, WPAD_BUTTON_B);
  EXPECT_TRUE(pads[1].pointerValid && pads[2].pointerValid);
  EXPECT_FALSE(pads[3].connected);
}

}  // namespace
