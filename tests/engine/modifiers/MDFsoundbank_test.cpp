#include "engine/modifiers/MDFsoundbank.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioData.h"

namespace {

MDF_SoundBank Holding(CAudioBank* bank) {
  MDF_SoundBank m{};
  m.ul_Type = MDF_Cul_Type_SoundBank;
  m.pst_Bank = bank;
  return m;
}

// Each modifier holds exactly one reference, whether it was attached or copied, and only those it holds
// are given back: a copy freed before it is attached leaves the source's bank loaded.
TEST(SoundBankModifierTest, ACopyHoldsItsOwnReferenceFromTheCopy) {
  auto* bank = new CAudioBank(0);
  MDF_SoundBank source = Holding(bank);
  MDF_SoundBank_Attach(&source);
  MDF_SoundBank_Attach(&source);  // attached again: still one reference
  EXPECT_EQ(bank->GetRefCount(), 1);

  MDF_SoundBank copy{};
  MDF_SoundBank_Duplicate(&copy, &source);
  EXPECT_EQ(copy.pst_Bank, bank);
  EXPECT_EQ(bank->GetRefCount(), 2);
  MDF_SoundBank_Attach(&copy);  // the copy's reference was taken at the copy
  EXPECT_EQ(bank->GetRefCount(), 2);
  MDF_SoundBank_Destroy(&copy);
  EXPECT_EQ(bank->GetRefCount(), 1);

  // A loaded modifier that was never attached holds nothing and gives nothing back.
  MDF_SoundBank loaded = Holding(bank);
  MDF_SoundBank_Destroy(&loaded);
  EXPECT_EQ(bank->GetRefCount(), 1);

  MDF_SoundBank_Destroy(&source);  // the last reference frees the bank (LeakSanitizer checks it)
  EXPECT_EQ(source.pst_Bank, nullptr);
  MDF_SoundBank_Destroy(&source);
  MDF_SoundBank_Destroy(nullptr);
}

}  // namespace
