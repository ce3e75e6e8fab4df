/*
 * Runs the strap screen against hand-driven retraces and measures how long it stays up and how it
 * fades. Run sets the script of presses and a retrace hook, then calls WiiStrap_Run, which blocks
 * until the screen ends. Meanwhile the hook samples the fade alpha and sets the remote. The script
 * and the samples are static because the hooks run without a fixture object.
 */
#include "engine/shell/WiiStrap.h"

#include <vector>

#include "tests/engine/shell/strap_fixture.h"

namespace {

using shell_test::ManualFrames;

class Strap : public ManualFrames {
 protected:
  // Presses (and releases the next frame) the remote button at each of these times, in seconds.
  static inline std::vector<double> s_PressAt;
  static inline uint32_t s_Button = WPAD_BUTTON_A;
  static inline std::vector<int> s_Alphas;

  static void Step(int retrace) {
    s_Alphas.push_back(WiiStrap_GetFadeAlpha());
    bool down = false;
    for (double t : s_PressAt) {
      // A time becomes a retrace number by truncation, so 3.0 s gives 179, and the button is down
      // for that single retrace.
      const int at = static_cast<int>(t / 0.016683);
      if (retrace >= at && retrace < at + 1) down = true;
    }
    pad_testing::SetRemote(0, Remote(down ? s_Button : 0));
  }
  double Run(std::vector<double> presses, uint32_t button = WPAD_BUTTON_A, int holdFrom = -1) {
    s_PressAt = std::move(presses);
    s_Button = button;
    s_Alphas.clear();
    if (holdFrom >= 0) {
      s_OnRetrace = [](int retrace) {
        s_Alphas.push_back(WiiStrap_GetFadeAlpha());
        pad_testing::SetRemote(0, Remote(retrace >= 30 ? s_Button : 0));
      };
    } else {
      s_OnRetrace = &Step;
    }
    WiiStrap_Run();
    return Seconds(s_Retraces);
  }
};

TEST_F(Strap, WithoutAPressLastsTwoPeriodsAndTheFades) {
  const double seconds = Run({});
  EXPECT_NEAR(seconds, 21.0, 0.1);
  // Fades in from black, is clear through the middle, ends black.
  ASSERT_GT(s_Alphas.size(), 600u);
  EXPECT_GT(s_Alphas.front(), 200);
  EXPECT_EQ(s_Alphas[s_Alphas.size() / 10], 0);  // about 2 s in
  EXPECT_EQ(s_Alphas[s_Alphas.size() / 2], 0);
  EXPECT_EQ(WiiStrap_GetFadeAlpha(), 255);
}

TEST_F(Strap, APressEndsItAfterHalfASecondFade) {
  struct Case {
    const char* name;
    std::vector<double> presses;
    uint32_t button;
    double end;
  };
  const Case cases[] = {
      {"press at 3 s", {3.0}, WPAD_BUTTON_A, 3.5},
      {"press in the second period", {15.0}, WPAD_BUTTON_PLUS, 15.5},
      {"early press ignored, later one counts", {0.5, 4.0}, WPAD_BUTTON_1, 4.5},
      {"HOME is not one of the buttons", {3.0}, WPAD_BUTTON_HOME, 21.0},
  };
  for (const Case& c : cases) {
    // Run clears the alphas but not the retrace count, so without this each case would add the
    // previous one's time to its own.
    s_Retraces = 0;
    EXPECT_NEAR(Run(c.presses, c.button), c.end, 0.1) << c.name;
    EXPECT_EQ(WiiStrap_GetFadeAlpha(), 255) << c.name;
  }
}

TEST_F(Strap, AButtonHeldFromTheFirstSecondIsNotAPress) {
  // The button goes down at retrace 30, about 0.5 s in, and is never released, so no new press
  // follows once presses count.
  EXPECT_NEAR(Run({}, WPAD_BUTTON_A, 30), 21.0, 0.1);
}

}  // namespace
