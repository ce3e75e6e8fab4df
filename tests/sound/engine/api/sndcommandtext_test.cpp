/*
 * Checks the text that commands give of themselves through ToString: a name, printed as null here,
 * then the fields in each command's own order and format. The commands are filled by hand and not
 * executed, so no engine is started and the handles are plain numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "sound/engine/sound3dpriv.h"
#include "tests/sound/engine/api/sound_fakes.h"

namespace sound_test {
namespace {

using namespace Rulo::Private;

void* Handle(uintptr_t value) { return reinterpret_cast<void*>(value); }

std::string Text(RuloCommand& command, uint32_t size = 128) {
  char buffer[128];
  // The filler makes a missing terminator or a short write visible in the returned string. The
  // size passed on must not exceed the 128 bytes of the buffer.
  std::fill(buffer, buffer + sizeof(buffer), '#');
  command.ToString(buffer, size);
  return buffer;
}

// Floats go through the sound framework's own formatter, which drops trailing zeros.
TEST(CommandText, EachCommandPrintsItsNameAndArgumentsInItsFormat) {
  SendSoundRequestCommand send;
  send.m_pObjectType = Handle(2);
  send.m_pGameObject = Handle(0x100);
  send.m_pUserPointer = Handle(0xab);
  send.m_ulEventId = 0x10;
  send.m_eFadeType = 1;
  send.m_fFadeDuration = 0.5f;
  send.m_ulFlags = 0x1F;
  send.m_lRequestId = 0x2A;
  // Handles, flags and request id print in hexadecimal, the event id in decimal: 0x10 becomes 16
  // and 0x2A stays 2A. The 4095 is the default of a field not set above.
  EXPECT_EQ(Text(send), "null 2 100 ab 16 0 1 0.5 4095 0 1F, 2A");

  KillRequestCommand kill;
  kill.m_lRequestId = 7;
  EXPECT_EQ(Text(kill), "null 7");
  ChangeVolumeRequestCommand volume;
  volume.m_lRequestId = 3;
  volume.m_fVolume = -6.5f;
  EXPECT_EQ(Text(volume), "null 3 -6.5");
  SetSoundEffectCommand effect;
  effect.m_ulEffectId = 9;
  EXPECT_EQ(Text(effect), "null 9");

  KillSoundObjectCommand killObject;
  killObject.m_lKind = 1;
  killObject.m_pObjectType = Handle(2);
  killObject.m_pGameObject = Handle(0x100);
  killObject.m_fFadeDuration = 1.25f;
  killObject.m_ulSparedCount = 0;
  // The game object prints in decimal in this command, 0x100 as 256, unlike in the others.
  EXPECT_EQ(Text(killObject), "null 1 2 256 1.25 0 0");

  ChangeVolumeObjectTypeCommand typeVolume;
  typeVolume.m_lKind = 3;
  typeVolume.m_pObjectType = Handle(0x1F);
  typeVolume.m_eFadeType = 2;
  typeVolume.m_lLevel = 0;
  typeVolume.m_pGameObject = Handle(0xBEEF);
  typeVolume.m_fVolume = -3.0f;
  EXPECT_EQ(Text(typeVolume), "null 3 1F 0.0 2 0 BEEF -3.0");
  ResumeObjectTypeCommand resume;
  resume.m_pObjectType = Handle(0xA);
  EXPECT_EQ(Text(resume), "null 1 A 0.0 0 1 0");

  AddSoundObjectTypeCommand add;
  add.m_pObjectType = Handle(4);
  EXPECT_EQ(Text(add), "null 4 0");
  // Commands without their own form print the class name alone.
  UpdateCommand update;
  EXPECT_EQ(Text(update), "null");
}

TEST(CommandText, TheTextIsCutToTheBufferTerminatorIncluded) {
  SendSoundRequestCommand send;
  // Seven bytes hold six characters and the terminator; a size of 1 leaves room for the terminator
  // alone.
  EXPECT_EQ(Text(send, 7), "null 0");
  UpdateCommand update;
  EXPECT_EQ(Text(update, 3), "nu");
  EXPECT_EQ(Text(update, 1), "");
}

}  // namespace
}  // namespace sound_test
