// Thousands grouping, colour names and half-to-even rounding, as tables.
#include <gtest/gtest.h>

#include "app/status/color_text.h"
#include "app/status/format_thousands.h"
#include "app/status/status_panels.h"
#include "platform/system/rounding.h"

namespace {

// Checks the text and number helpers behind the readouts with tables of inputs and expected
// results, without a form or a document. This helper lets the colour table use the familiar red,
// green, blue hex order and turns it into a TColor, whose hex text runs the other way round. Each
// loop adds its input to the failure message, so a broken row can be found from the output.
constexpr TColor Rgb(unsigned rrggbb) {
  return RGBToColor((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

TEST(StatusTextTest, FormatThousandsGroupsEveryThreeDigitsFromTheRight) {
  struct Case {
    int value;
    const char* separator;
    const char* expected;
  };
  // The rows step across the group limit, from 999 without a separator to 1000 with one, and end
  // the comma cases at the largest 32-bit int. An empty separator leaves the digits ungrouped.
  const Case cases[] = {
      {0, ",", "0"},
      {7, ",", "7"},
      {99, ",", "99"},
      {999, ",", "999"},
      {1000, ",", "1,000"},
      {1235, ",", "1,235"},
      {12345, ",", "12,345"},
      {123456, ",", "123,456"},
      {1234567, ",", "1,234,567"},
      {2147483647, ",", "2,147,483,647"},
      {1234567, ".", "1.234.567"},
      {1234567, "", "1234567"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatThousands(c.value, c.separator), c.expected)
        << c.value << " with '" << c.separator << "'";
  }
}

TEST(StatusTextTest, ColorToTextNamesKnownColoursAndWritesOthersInHex) {
  struct Case {
    TColor color;
    const char* expected;
  };
  // Unnamed colours are written as $00 followed by blue, green and red, so 0x000001, a trace of
  // blue, becomes $00010000. Several names can share a value: 0x00FFFF is both aqua and cyan in
  // CSS, and the lookup must keep answering Aqua.
  const Case cases[] = {
      {Rgb(0xFF0000), "Red"},
      {Rgb(0x000000), "Black"},
      {Rgb(0x000080), "Navy"},
      {Rgb(0x800000), "Maroon"},
      {Rgb(0xFFFFFF), "White"},
      {Rgb(0xC0DCC0), "MoneyGreen"},
      {Rgb(0xA6CAF0), "SkyBlue"},
      {Rgb(0xFFFBF0), "Cream"},
      {Rgb(0xA0A0A4), "MedGray"},
      {Rgb(0xF0F8FF), "Aliceblue"},
      {Rgb(0x2F4F4F), "Darkslategray"},
      {Rgb(0x663399), "Rebeccapurple"},
      {Rgb(0x9ACD32), "Yellowgreen"},
      {Rgb(0xFAFAD2), "Lightgoldenrodyellow"},
      // The first name with the value wins.
      {Rgb(0x00FFFF), "Aqua"},
      {Rgb(0xFF00FF), "Fuchsia"},
      {Rgb(0x808080), "Gray"},
      {Rgb(0xA9A9A9), "Darkgray"},
      {Rgb(0xD3D3D3), "Lightgray"},
      {Rgb(0x696969), "Dimgray"},
      {Rgb(0x708090), "Slategray"},
      // The CSS sky blue is not the named SkyBlue, and is not listed under its own name.
      {Rgb(0x87CEEB), "$00EBCE87"},
      {Rgb(0x123456), "$00563412"},
      {Rgb(0xABCDEF), "$00EFCDAB"},
      {Rgb(0x000001), "$00010000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColorToText(c.color), c.expected) << std::hex << c.color;
  }
}

TEST(StatusTextTest, RoundHalfEvenSendsHalvesToTheEvenNeighbour) {
  struct Case {
    double value;
    int expected;
  };
  // Ties go to the even neighbour, 0.5 down to 0 and 1.5 up to 2. Values off the tie round to the
  // nearest, so 2.4999 gives 2.
  const Case cases[] = {{99.5, 100}, {100.5, 100}, {0.5, 0},   {1.5, 2},
                        {2.4999, 2}, {33.3, 33},   {66.7, 67}, {3200.0, 3200}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.expected) << c.value;
}

TEST(StatusTextTest, PathPartsSplitAtTheLastSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  // The root folder keeps its slash, a bare name has an empty folder, and dots play no part in the
  // split.
  const Case cases[] = {
      {"/home/ann/Documents/untitled.png", "/home/ann/Documents", "untitled.png"},
      {"/eagle.jpg", "/", "eagle.jpg"},
      {"untitled.png", "", "untitled.png"},
      {"/home/ann/archive.tar.gz", "/home/ann", "archive.tar.gz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(NamePart(c.path), c.name) << c.path;
  }
}

}  // namespace
