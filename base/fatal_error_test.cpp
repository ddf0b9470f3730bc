/*
 * Pins the exact text of an error report and checks that a raised error carries its source line as
 * the offset.
 */
#include "base/fatal_error.h"

#include <gtest/gtest.h>

namespace klaviatura {
namespace {

TEST(FatalError, ReportLineHasTheFixedLayout) {
  const FatalError sound(kIllegalFunctionCall, kSoundModule, 0x00A4);
  // The name is padded to eight columns: SOUND gains three spaces, EXERCISE none.
  EXPECT_EQ(sound.ReportLine(), "Illegal function call in module SOUND    at address 0002:00A4");
  const FatalError list(kOutOfMemory, kExerciseModule, 0xBEEF);
  EXPECT_EQ(list.ReportLine(), "Out of memory in module EXERCISE at address 0004:BEEF");
}

TEST(FatalError, RaiseNamesTheFailingLine) {
  int line = 0;
  try {
    // The raise must stay on the very next line, or the expected offset is wrong.
    line = __LINE__ + 1;
    RaiseIllegalFunctionCall(kConsoleModule);
  } catch (const FatalError& error) {
    EXPECT_EQ(error.Message(), kIllegalFunctionCall);
    EXPECT_EQ(error.ModuleName(), "CONSOLE");
    EXPECT_EQ(error.Offset(), line);
    return;
  }
  FAIL() << "nothing was raised";
}

}  // namespace
}  // namespace klaviatura
