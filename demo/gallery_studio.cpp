// The gallery's sound studio: a mixing desk under the gallery's floor that carries a sound bank, the
// list of the sounds the studio's scripts play on the desk and on the gallery's walker.
#include "demo/gallery_studio.h"

#include <cstring>
#include <string>

#include "demo/gallery_placed.h"
#include "demo/scripts/DemoStudio.h"
#include "tools/littleout.h"
#include "tools/mdfwriter.h"

namespace demo {

namespace {

constexpr uint32_t kDesk = 0x3D00F700, kBank = 0x3D00F701;
constexpr uint32_t kSoundBankKind = 64;
// The bank file: version 1, a name of 255 bytes, the count of entries and each entry: present (0 for
// an empty slot), then its name and nine words, of which the second is the event and the third its
// audio type.
constexpr uint32_t kBankVersion = 1, kNameSize = 255;

void Name(tools::LittleOut* out, const char* name) {
  char bytes[kNameSize] = {};
  std::strncpy(bytes, name, kNameSize - 1);
  out->s.append(bytes, kNameSize);
}

std::string Bank() {
  static const char* const kNames[kStudioBankSize] = {"crowd", "judged move", "",
                                                      "beep",  "fader",       "count-in"};
  tools::LittleOut out;
  out.U32(kBankVersion);
  Name(&out, kStudioBankName);
  out.U32(kStudioBankSize);
  for (uint32_t i = 0; i < kStudioBankSize; ++i) {
    if (kStudioBankEvents[i] == 0) {
      out.U32(0);
      continue;
    }
    out.U32(1);
    Name(&out, kNames[i]);
    const uint32_t words[9] = {0, kStudioBankEvents[i], kStudioEffectType, 0, 0, 0, 0, 0, 0};
    for (uint32_t w : words) out.U32(w);
  }
  return out.s;
}

}  // namespace

std::vector<uint32_t> AddGalleryStudio(tools::Level* level) {
  level->AddRaw(kBank, Bank());
  tools::ObjectDesc desk = Placed(kStudioDeskName, kStudioDeskAt[0], kStudioDeskAt[1], kStudioDeskAt[2],
                                  {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
  constexpr uint32_t kExtended = 0x2000;
  desk.identity |= kExtended;
  desk.modifiers = tools::MdfChain({{kSoundBankKind, 0, 8, tools::MdfSoundBankPayload(true, kBank)}});
  desk.modifierRefs = {kBank};
  level->AddObject(kDesk, desk);
  return {kDesk};
}

}  // namespace demo
