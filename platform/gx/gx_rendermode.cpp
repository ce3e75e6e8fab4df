// The television modes: frame-buffer sizes, the video interface's origin and size, and the display
// copy's vertical filter (soft modes blur across three lines to calm interlace flicker).
#include "platform/gx/gx.h"

namespace {

// Where a standard has both scans here, the progressive value is the interlaced one plus 2: 0 and
// 2, 8 and 10, 20 and 22.
constexpr uint32_t kNtscInt = 0, kNtscProg = 2, kPalInt = 4, kMpalInt = 8, kMpalProg = 10, kEurgb60Int = 20,
                   kEurgb60Prog = 22;
constexpr uint32_t kSingleField = 0, kDoubleField = 1;

// One height serves the frame buffer, the display copy and the video interface, so these modes
// need no vertical scaling.
GXRenderModeObj Mode(uint32_t tv, uint16_t efbHeight, uint16_t yOrigin, uint32_t xfbMode, bool soft) {
  GXRenderModeObj m{};
  m.viTVmode = tv;
  m.fbWidth = 640;
  m.efbHeight = efbHeight;
  m.xfbHeight = efbHeight;
  m.viXOrigin = 40;
  m.viYOrigin = yOrigin;
  m.viWidth = 640;
  m.viHeight = efbHeight;
  m.xFBmode = xfbMode;
  for (auto& s : m.sample_pattern) s[0] = s[1] = 6;
  // Both rows add up to 64, so switching between sharp and soft changes how far a line spreads but
  // not the overall brightness.
  const uint8_t sharp[7] = {0, 0, 21, 22, 21, 0, 0};
  const uint8_t blur[7] = {8, 8, 10, 12, 10, 8, 8};
  for (int i = 0; i < 7; ++i) m.vfilter[i] = soft ? blur[i] : sharp[i];
  return m;
}

}  // namespace

GXRenderModeObj GXNtsc480IntDf = Mode(kNtscInt, 480, 0, kDoubleField, true);
GXRenderModeObj GXNtsc480Int = Mode(kNtscInt, 480, 0, kDoubleField, false);
GXRenderModeObj GXNtsc480ProgSoft = Mode(kNtscProg, 480, 0, kSingleField, true);
GXRenderModeObj GXNtsc480Prog = Mode(kNtscProg, 480, 0, kSingleField, false);
GXRenderModeObj GXMpal480IntDf = Mode(kMpalInt, 480, 0, kDoubleField, true);
GXRenderModeObj GXMpal480ProgSoft = Mode(kMpalProg, 480, 0, kSingleField, true);
GXRenderModeObj GXPal528IntDf = Mode(kPalInt, 528, 23, kDoubleField, true);
GXRenderModeObj GXEurgb60Hz480IntDf = Mode(kEurgb60Int, 480, 0, kDoubleField, true);
GXRenderModeObj GXEurgb60Hz480ProgSoft = Mode(kEurgb60Prog, 480, 0, kSingleField, true);

// Works in place when out equals in, because each statement reads just the field it writes. A
// margin comes off both sides: hor 16 and ver 8 turn 640x480 at (40, 0) into 608x464 at (56, 8).
// Twice a margin must not exceed the size it trims, as the results are unsigned 16-bit values.
void GXAdjustForOverscan(const GXRenderModeObj* in, GXRenderModeObj* out, uint16_t hor, uint16_t ver) {
  if (out != in) *out = *in;
  out->fbWidth = static_cast<uint16_t>(in->fbWidth - 2 * hor);
  out->efbHeight = static_cast<uint16_t>(in->efbHeight - 2 * ver);
  out->xfbHeight = static_cast<uint16_t>(in->xfbHeight - 2 * ver);
  out->viXOrigin = static_cast<uint16_t>(in->viXOrigin + hor);
  out->viYOrigin = static_cast<uint16_t>(in->viYOrigin + ver);
  out->viWidth = static_cast<uint16_t>(in->viWidth - 2 * hor);
  out->viHeight = static_cast<uint16_t>(in->viHeight - 2 * ver);
}
