// A play test whose project settings start from a project object of the test's own. The settings go
// first at the end, while the sound manager that their start reached is still there.
#pragma once

#include <gtest/gtest.h>

#include "sound/engine/data/RuloProjectSettings.h"
#include "tests/sound/engine/play/play_fixture.h"
#include "tools/sound/soundwriter.h"

namespace play_test {

class ProjectSettingsTest : public PlayTest {
 protected:
  void LoadProjectSettings(const soundtool::ProjectDesc& desc) {
    Load(Rulo::kProjectAtomicId, soundtool::ProjectObject(desc));
    ASSERT_EQ(Rulo::RuloProjectSettings::Instance()->Initialize(
                  SNDObjectHandlePriv(Rulo::ObjManager()->GetObjectHandle(Rulo::kProjectAtomicId))),
              Rulo::kResultOk);
  }
  void TearDown() override {
    Rulo::RuloProjectSettings::Destroy();
    PlayTest::TearDown();
  }
};

}  // namespace play_test
