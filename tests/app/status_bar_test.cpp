// The status bar control on its own: panel placement, texts and how it sits in a layout.
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <numeric>

#include "platform/controls/status_bar.h"

namespace {

// Sixteen panel widths feed each test, which builds its own bar from them and reads it back
// through the panel accessors. The tests pin down placement, literal text handling, out-of-range
// indexes and what happens when the bar gets less room than its panels need. The widths add up to
// 1825, and the last panel starts at 1775, so a changed width also changes those expected numbers.
const std::vector<int> kWidths = {200, 150, 250, 100, 100, 100, 100, 125,
                                  75,  75,  75,  125, 100, 100, 100, 50};

TEST(StatusBarTest, PanelsLieSideBySideWithTheirOwnWidths) {
  StatusBar bar(kWidths);
  ASSERT_EQ(bar.PanelCount(), 16);
  int left = 0;
  for (int i = 0; i < bar.PanelCount(); ++i) {
    const QLabel* panel = bar.Panel(i);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->x(), left) << i;
    EXPECT_EQ(panel->width(), kWidths[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(bar.PanelWidth(i), panel->width());
    left += panel->width();
  }
  EXPECT_EQ(left, 1825);
  EXPECT_EQ(bar.Panel(16), nullptr);
  EXPECT_EQ(bar.Panel(-1), nullptr);
}

TEST(StatusBarTest, PanelTextsArePlainAndReadableByName) {
  StatusBar bar(kWidths);
  // The tags must stay literal: with QLabel's automatic format detection they could be taken as
  // markup and the text shown in bold.
  bar.SetPanelText(3, "Width: <b>1,024</b>");
  EXPECT_EQ(bar.PanelText(3), "Width: <b>1,024</b>");
  EXPECT_EQ(bar.Panel(3)->textFormat(), Qt::PlainText);
  EXPECT_EQ(bar.Panel(3)->accessibleName(), "Width: <b>1,024</b>");
  EXPECT_EQ(bar.PanelText(4), "");
  bar.SetPanelText(3, "");
  EXPECT_EQ(bar.PanelText(3), "");
  EXPECT_EQ(bar.Panel(3)->accessibleName(), "");
  // Index 16 is one past the last panel: writes outside 0 to 15 are dropped, and reading there
  // gives an empty text.
  bar.SetPanelText(16, "ignored");
  bar.SetPanelText(-1, "ignored");
  EXPECT_EQ(bar.PanelText(16), "");
}

TEST(StatusBarTest, AWindowNarrowerThanThePanelsKeepsItsWidthAndClipsThem) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new StatusBar(kWidths, &window);
  layout->addWidget(bar);
  window.resize(600, 100);
  window.show();
  // Showing and activating come before the checks, since a hidden widget has an empty
  // visibleRegion() and activate() applies the pending layout at once.
  layout->activate();
  EXPECT_LT(window.minimumSizeHint().width(), 600);
  EXPECT_LT(window.sizeHint().width(), 1825);
  EXPECT_EQ(window.width(), 600);
  EXPECT_EQ(bar->width(), 600);
  // The panels keep their widths; the ones past the edge are simply not visible.
  EXPECT_EQ(bar->Panel(15)->x(), 1775);
  EXPECT_EQ(bar->Panel(15)->width(), 50);
  EXPECT_FALSE(bar->Panel(0)->visibleRegion().isEmpty());
  EXPECT_TRUE(bar->Panel(15)->visibleRegion().isEmpty());
}

}  // namespace
