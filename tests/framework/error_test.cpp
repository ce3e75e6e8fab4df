/*
 * Checks that error codes map to their names, and that the Current code stands for the last error
 * set.
 */
#include "framework/error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Error, EveryCodeHasItsName) {
  const struct {
    uint32_t code;
    const char* name;
  } kNames[] = {{0, "Ok"},
                {1, "BadParameter"},
                {5, "NotFound"},
                {6, "DeviceNotFound"},
                {10, "LowLevelError"},
                {13, "AlreadyExist"},
                {19, "OutOfMemory"},
                {23, "OutOfMBufs"},
                {25, "OperationAborted"},
                {26, "SharingViolation"},
                {27, "Unknown"},
                {40, "Unknown"},
                {0xFFFFFFFF, "Unknown"}};
  for (const auto& c : kNames) EXPECT_STREQ(Quor::Error::GetErrorMsg(c.code), c.name) << c.code;
}

TEST(Error, CurrentCodeNamesTheCallersLastError) {
  // The m_defaultError check below relies on the default callback being the one installed.
  ASSERT_EQ(Quor::Error::ms_threadErrorCallback, &Quor::Error::DefaultErrorCallback);
  Quor::Error::Set(Quor::ErrorList::DeviceNotFound);
  EXPECT_STREQ(Quor::Error::GetErrorMsg(Quor::ErrorList::Current), "DeviceNotFound");
  EXPECT_EQ(Quor::Error::m_defaultError, 6u);
  // Puts the code back to Ok so that this error does not carry over into later tests.
  Quor::Error::Set(Quor::ErrorList::Ok);
}

}  // namespace
