/*
 * Checks that an HourGlass sets the screen cursor when constructed and restores the default when
 * its scope ends, whether by a normal exit or by an exception.
 */
#include "platform/system/hour_glass.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/system/cursors.h"

namespace {

TEST(HourGlassTest, ShowsWhileItLivesAndGoesAlsoWhenAStepRaises) {
  ASSERT_EQ(ScreenCursor(), crDefault);
  {
    const HourGlass hourGlass;
    EXPECT_EQ(ScreenCursor(), crHourGlass);
  }
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_THROW(
      {
        const HourGlass hourGlass;
        throw std::runtime_error("a step failed");
      },
      std::runtime_error);
  EXPECT_EQ(ScreenCursor(), crDefault);
}

}  // namespace
