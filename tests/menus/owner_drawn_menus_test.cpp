// The owner-drawn menus as they are painted: shown on the offscreen platform and read back.
#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <vector>

#include "menus/menu_look.h"
#include "platform/controls/speed_button.h"
#include "support/form_fixture.h"

namespace {
constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBlack = 0x000000;
constexpr QRgb kWindowFrame = 0x646464;

QRgb Rgb(const QImage& image, int x, int y) {
  return image.pixel(x, y) & 0xFFFFFF;
}

QFont CaptionFont(const QMenu* menu) {
  QFont font = menu->font();
  font.setPointSize(12);
  font.setBold(true);
  return font;
}

// Where a caption of the item starts, as the look places it: centred in the item's height.
int CaptionTop(const QMenu* menu, const QRect& item) {
  return item.top() + (item.height() - QFontMetrics(CaptionFont(menu)).height()) / 2;
}

// The item as it should look unhighlighted without a bullet: white with the caption in black
// at x = 40, in the menu's font made 12-point bold, drawn by QPainter as plain text.
QImage PlainItem(const QMenu* menu, const QRect& item, const QString& caption,
                 const QColor& ink = Qt::black) {
  QImage expected(item.size(), QImage::Format_RGB32);
  expected.fill(Qt::white);
  QPainter painter(&expected);
  painter.setFont(CaptionFont(menu));
  painter.setPen(ink);
  const int top = CaptionTop(menu, item) - item.top();
  painter.drawText(40, top + painter.fontMetrics().ascent(), caption);
  return expected;
}

// The bounding box of the pixels in area that are not white.
QRect InkIn(const QImage& image, const QRect& area) {
  QRect ink;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (Rgb(image, x, y) != kWhite) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

class MenuTest : public FormTest {
 protected:
  void TearDown() override {
    for (QMenu* menu : {form().PopupMenuImageEn1, form().PopupMenuSelect1, form().PopupMenuMRF1,
                        form().PopupMenuColors1})
      menu->hide();
    FormTest::TearDown();
  }
  // The menu opened as the user opens it, with highlighted as its highlighted item.
  QImage Shown(QMenu* menu, QAction* highlighted = nullptr) {
    menu->popup(QPoint(0, 0));
    menu->setActiveAction(highlighted);
    return menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
};

struct MenuLayout {
  const char* name;
  QMenu* menu;
  int width;
  std::vector<QAction*> items;  // in menu order; empty: the menu builds its items as it opens
  std::vector<int> heights;
};

TEST_F(MenuTest, ItemsLieEdgeToEdgeAtTheSizesTheirHandlersGive) {
  TForm1& f = form();
  f.AMostRecentFiles = {"/tmp/first.png", "/tmp/second.png"};
  const MenuLayout layouts[] = {
      {"Select",
       f.PopupMenuSelect1,
       150,
       {f.SelectNone1, f.Seperator1, f.SelectRectangle1, f.SelectLayers1, f.SelectPanZoom1,
        f.SelectRotate1},
       {32, 16, 32, 32, 32, 32}},
      {"pop-up",
       f.PopupMenuImageEn1,
       150,
       {f.Undo3, f.Redo3, f.New3, f.Clear2, f.Open3, f.Save3, f.SaveAs3, f.N4, f.None1, f.N1,
        f.Rectangle2, f.Layers1, f.PanZoom1, f.Rotate1, f.N3, f.Draw2, f.Erase2},
       {32, 32, 32, 32, 32, 32, 32, 15, 32, 15, 32, 32, 32, 32, 16, 32, 32}},
      {"recent files", f.PopupMenuMRF1, 750, {}, {32, 32, 15, 32}},
  };
  for (const MenuLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    Shown(layout.menu);
    const QList<QAction*> actions = layout.menu->actions();
    const std::vector<QAction*> order(actions.begin(), actions.end());
    EXPECT_TRUE(layout.items.empty() || order == layout.items);
    ASSERT_EQ(actions.size(), qsizetype(layout.heights.size()));
    int y = 0;
    for (qsizetype i = 0; i < actions.size(); ++i) {
      SCOPED_TRACE(i);
      const int height = layout.heights[std::size_t(i)];
      EXPECT_EQ(layout.menu->actionGeometry(actions[i]), QRect(0, y, layout.width, height));
      y += height;
    }
    EXPECT_EQ(layout.menu->size(), QSize(layout.width, y));
    layout.menu->hide();
  }
}

// The colour-depth items come from the conversions; the menu knows them by their captions.
TEST_F(MenuTest, TheColourDepthItemsAreTwoHundredPixelsWide) {
  QMenu* colors = form().PopupMenuColors1;
  const std::vector<QAction*> items = {form().ConvertTo32Bit1, form().ConvertTo24Bit1,
                                       form().ConvertTo8Bit1, form().ConvertTo4Bit1};
  ASSERT_EQ(colors->actions(), QList<QAction*>(items.begin(), items.end()));
  Shown(colors);
  int y = 0;
  for (QAction* item : items) {
    EXPECT_EQ(colors->actionGeometry(item), QRect(0, y, 200, 32)) << item->text().toStdString();
    y += 32;
  }
}

TEST_F(MenuTest, AHighlightedItemIsABlackBarWithWhiteTextRightOfAWhiteGutter) {
  QMenu* menu = form().PopupMenuImageEn1;
  const QImage shown = Shown(menu, form().New3);
  const QRect item = menu->actionGeometry(form().New3);
  const QRect gutter(item.left(), item.top(), 32, item.height());
  const QRect bar(QPoint(32, item.top()), item.bottomRight());
  EXPECT_TRUE(InkIn(shown, gutter).isNull());
  // The bar is the caption inverted: white text where black text would be on white.
  const QImage plain = PlainItem(menu, item, "New");
  int textPixels = 0;
  for (int y = bar.top(); y <= bar.bottom(); ++y) {
    for (int x = bar.left(); x <= bar.right(); ++x) {
      const QRgb expected = Rgb(plain, x - item.left(), y - item.top()) ^ 0xFFFFFF;
      ASSERT_EQ(Rgb(shown, x, y), expected) << x << ", " << y;
      if (expected == kWhite) ++textPixels;
    }
  }
  EXPECT_GT(textPixels, 20);
  EXPECT_EQ(Rgb(shown, bar.right(), bar.bottom()), kBlack);
  // An item that is not highlighted stays white behind black text.
  const QRect open = menu->actionGeometry(form().Open3);
  EXPECT_EQ(shown.copy(open), PlainItem(menu, open, "Open"));
}

// With nothing to redo, Redo is drawn greyed and unhighlighted even under the pointer; once
// there is something to redo it is drawn as every other item.
TEST_F(MenuTest, ADisabledItemIsDrawnGreyedAndNeverHighlighted) {
  QMenu* menu = form().PopupMenuImageEn1;
  ASSERT_FALSE(form().Redo3->isEnabled());
  const QImage shown = Shown(menu, form().Redo3);
  const QRect redo = menu->actionGeometry(form().Redo3);
  EXPECT_EQ(shown.copy(redo), PlainItem(menu, redo, "Redo", QColor(0x6D, 0x6D, 0x6D)));
  menu->hide();
  form().Draw1->click();
  Press(ScreenOf(20, 20));
  Release(ScreenOf(20, 20));
  form().Undo1Click();
  ASSERT_TRUE(form().Redo3->isEnabled());
  const QImage again = Shown(menu);
  EXPECT_EQ(again.copy(redo), PlainItem(menu, redo, "Redo"));
}

TEST_F(MenuTest, AMarkedItemShowsItsBulletInTheGutterAndEachMenuFollowsItsOwnMarks) {
  TForm1& f = form();
  // Rectangle chosen from the pop-up, then the Draw tool marked None in the drop-down only.
  f.Rectangle2->setChecked(true);
  f.SelectNone1->setChecked(true);
  const struct {
    QMenu* menu;
    QAction* marked;
    QAction* unmarked;
  } cases[] = {{f.PopupMenuSelect1, f.SelectNone1, f.SelectRectangle1},
               {f.PopupMenuImageEn1, f.Rectangle2, f.None1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marked->text().toStdString());
    const QImage shown = Shown(c.menu);
    const QRect item = c.menu->actionGeometry(c.marked);
    const QRect dot = InkIn(shown, QRect(0, item.top(), 32, item.height()));
    // A dot a quarter of the box across in the middle of the box, which is the gutter's 32
    // pixels wide and reaches from 10 above the caption's top to 32 below it.
    const int top = CaptionTop(c.menu, item);
    const QPoint middle(16, top - 10 + 21);
    EXPECT_EQ(dot, QRect(middle - QPoint(4, 4), QSize(8, 8)));
    const QRect other = c.menu->actionGeometry(c.unmarked);
    EXPECT_TRUE(InkIn(shown, QRect(0, other.top(), 32, other.height())).isNull());
    // The bullet does not change the caption.
    const QRect caption(QPoint(32, item.top()), item.bottomRight());
    EXPECT_EQ(shown.copy(caption),
              PlainItem(c.menu, item, c.marked->text()).copy(caption.translated(0, -item.top())));
    c.menu->hide();
  }
}

TEST(MenuLook, TheBulletBoxReachesTenPixelsAboveTheCaptionAndFortyTwoDown) {
  const QRect item(0, 100, 150, 32);
  EXPECT_EQ(ItemTextTop(item, 22), 105);
  EXPECT_EQ(BulletBox(105), QRect(QPoint(0, 95), QPoint(31, 136)));  // 5 beyond each end
  EXPECT_EQ(ItemTextTop(item, 19), 106);
  // A text taller than the item starts above it: the halving truncates toward zero.
  EXPECT_EQ(ItemTextTop(QRect(0, 0, 150, 15), 18), -1);
}

TEST_F(MenuTest, ASeparatorIsAThinLineFromFortyToTheRightEdgeEightPixelsBelowTheTextTop) {
  TForm1& f = form();
  const struct {
    QMenu* menu;
    QAction* separator;
  } cases[] = {
      {f.PopupMenuSelect1, f.Seperator1}, {f.PopupMenuImageEn1, f.N4}, {f.PopupMenuImageEn1, f.N3}};
  for (const auto& c : cases) {
    const QImage shown = Shown(c.menu);
    const QRect item = c.menu->actionGeometry(c.separator);
    SCOPED_TRACE(item.height());
    // The separator keeps the menu's own font for its text height.
    const int line = item.top() + (item.height() - c.menu->fontMetrics().height()) / 2 + 8;
    for (int y = item.top(); y <= item.bottom(); ++y) {
      for (int x = item.left(); x <= item.right(); ++x) {
        const QRgb expected = y == line && x >= 40 ? kWindowFrame : kWhite;
        ASSERT_EQ(Rgb(shown, x, y), expected) << x << ", " << y;
      }
    }
    c.menu->hide();
  }
}

// The captions are drawn as stored: a path longer than its item runs to the menu's edge and is
// cut there, and an "&" is a character like any other.
TEST_F(MenuTest, ARecentPathIsDrawnWholeAndClippedAtTheMenusEdge) {
  TForm1& f = form();
  const QString longPath = "/home/user/R&D/" + QString(60, 'w') + "/picture.png";
  const QString shortPath = "/tmp/salt & pepper.png";
  f.AMostRecentFiles = {longPath, shortPath};
  QMenu* menu = f.PopupMenuMRF1;
  const QImage shown = Shown(menu);
  const QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 4);
  ASSERT_GT(QFontMetrics(CaptionFont(menu)).horizontalAdvance(longPath), 750 - 40);
  const QRect first = menu->actionGeometry(items[0]);
  ASSERT_EQ(first.width(), 750);
  EXPECT_EQ(shown.copy(first), PlainItem(menu, first, longPath));
  EXPECT_FALSE(InkIn(shown, QRect(first.right(), first.top(), 1, first.height())).isNull());
  const QRect second = menu->actionGeometry(items[1]);
  EXPECT_EQ(shown.copy(second), PlainItem(menu, second, shortPath));
  EXPECT_EQ(shown.copy(menu->actionGeometry(items[3])),
            PlainItem(menu, menu->actionGeometry(items[3]), "Clear Recent"));
  // The item's text keeps the path for the keyboard and screen readers.
  EXPECT_EQ(items[1]->text(), "/tmp/salt && pepper.png");
}
}  // namespace
