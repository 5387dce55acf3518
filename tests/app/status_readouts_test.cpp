// The status bar panels, the "Information" box and the view's status events in the shown
// window.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include "app/status/color_text.h"
#include "app/status/format_thousands.h"
#include "app/status/status_panels.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/swatch.h"
#include "support/form_fixture.h"

namespace {

// Drives the form through pointer moves, direct calls to its update methods and view events, then
// reads the results from labels, status panels and other controls. Two update paths are kept
// apart: UpdatePointerReadouts fills the row, column, alpha and colour readouts for one pixel,
// while UpdateStatusBar describes the document and must leave row, column and alpha as they were.
// The tests change layers, zoom or parameters directly on the view, so the matching update has to
// be called before a panel is read. Expected numbers take the group separator from the system
// locale, as the readouts do.
constexpr QRgb kOpaqueRed = 0xFFFF0000;

// Layer 0 serves as the background and layer 1 as the drawing layer. Both accessors return
// references, so a test can set single pixels or assign a whole new bitmap to change the size.
class StatusReadoutsTest : public FormTest {
 protected:
  QString Panel(int index) { return form().StatusBar1->PanelText(index); }
  Bitmap& background() { return view().Layers()[0].Image; }
  Bitmap& drawing() { return view().Layers()[1].Image; }
  // The locale's grouping of 1235, as the readouts write it.
  static QString Grouped1235() { return "1" + QLocale::system().groupSeparator().left(1) + "235"; }
};

TEST_F(StatusReadoutsTest, MovingOverTheTopLeftPixelShowsRowOneColumnOne) {
  MoveTo(ScreenOf(0, 0), Qt::NoButton);
  EXPECT_EQ(form().Row1->text(), "Row: 1");
  EXPECT_EQ(form().Column1->text(), "Column: 1");
  EXPECT_EQ(Panel(kRowPanel), "Row: 1");
  EXPECT_EQ(Panel(kColumnPanel), "Column: 1");
}

TEST_F(StatusReadoutsTest, ColumnsAndRowsAreGroupedInThousands) {
  // The bitmap is made large enough for the point to lie inside it. Positions count from 0 and
  // readouts from 1, so x 1234 reads as 1235 and y 1099 as 1100, both past the first thousands
  // group.
  drawing() = Bitmap(1300, 1100, 0x00FFFFFF);
  form().UpdatePointerReadouts(1234, 1099);
  EXPECT_EQ(form().Column1->text(), "Column: " + Grouped1235());
  EXPECT_EQ(Panel(kColumnPanel), "Column: " + Grouped1235());
  const QString row = "Row: 1" + QLocale::system().groupSeparator().left(1) + "100";
  EXPECT_EQ(form().Row1->text(), row);
  EXPECT_EQ(Panel(kRowPanel), row);
}

TEST_F(StatusReadoutsTest, AlphaAndOpacityFollowThePixelUnderThePointer) {
  struct Case {
    int alpha;
    const char* opacity;
  };
  // Opacity is alpha as a share of 255 in whole percent: 128 / 255 is 50.2 and reads 50%, 200 /
  // 255 is 78.4 and reads 78%. Alpha 1 is only 0.4 percent, so it reads 0% although the pixel is
  // not fully clear.
  const Case cases[] = {{0, "Opacity: 0%"},
                        {1, "Opacity: 0%"},
                        {128, "Opacity: 50%"},
                        {200, "Opacity: 78%"},
                        {255, "Opacity: 100%"}};
  for (const Case& c : cases) {
    drawing().SetPixel(3, 4, qRgba(10, 20, 30, c.alpha));
    form().UpdatePointerReadouts(3, 4);
    const QString alpha = QString("Alpha: %1").arg(c.alpha);
    EXPECT_EQ(form().AlphaUnderCursor1->text(), alpha);
    EXPECT_EQ(Panel(kAlphaPanel), alpha);
    EXPECT_EQ(form().OpacityUnderCursor1->text(), c.opacity) << c.alpha;
  }
}

TEST_F(StatusReadoutsTest, TheSwatchNamesThePixelColourInTheLabelAndThePanel) {
  struct Case {
    QRgb pixel;
    const char* text;
  };
  // Pixels are written as alpha, red, green, blue, but the hex text runs blue, green, red:
  // 0xFF123456 becomes $00563412. The last case has alpha 0x80 and still gets its plain colour
  // name, so alpha takes no part in the naming.
  const Case cases[] = {{kOpaqueRed, "Color: Red"},
                        {0xFF123456, "Color: $00563412"},
                        {0x80F0F8FF, "Color: Aliceblue"}};
  // At brush alpha 255 the swatch shows the pixel's own colour; a lower value can bring in the
  // fading towards white that the background test checks.
  form().BrushAlpha1->setText("255");
  for (const Case& c : cases) {
    drawing().SetPixel(7, 7, c.pixel);
    form().UpdatePointerReadouts(7, 7);
    EXPECT_EQ(form().ColorUnderCursor1->BrushColor(), QRgbToColor(c.pixel));
    EXPECT_EQ(form().Color1->text(), c.text);
    EXPECT_EQ(Panel(kColorPanel), c.text);
  }
}

TEST_F(StatusReadoutsTest, TheBackgroundCheckBoxChoosesTheSampledLayer) {
  // The two layers differ in both colour and alpha at this point, so each readout reveals which
  // layer it came from.
  background().SetPixel(5, 5, qRgba(255, 0, 0, 51));
  drawing().SetPixel(5, 5, qRgba(0, 0, 255, 255));
  form().GetInformationFromBackground1->setChecked(true);

  form().BrushAlpha1->setText("255");
  form().UpdatePointerReadouts(5, 5);
  EXPECT_EQ(form().ColorUnderCursor1->BrushColor(), clRed);
  EXPECT_EQ(form().AlphaUnderCursor1->text(), "Alpha: 51");

  // Below full brush alpha: the current layer's blue, faded towards white by the
  // background's alpha 51 (255 - 51 = 204 added to each channel's 51/255 share).
  form().BrushAlpha1->setText("100");
  form().UpdatePointerReadouts(5, 5);
  EXPECT_EQ(form().ColorUnderCursor1->BrushColor(), RGBToColor(204, 204, 255));
  // The same colour as text, blue first: red 204 and green 204 are CC and end up last, blue 255 is
  // FF and leads.
  EXPECT_EQ(form().Color1->text(), "Color: $00FFCCCC");

  // With the box cleared, both colour and alpha come from the drawing layer again, at the same
  // point.
  form().GetInformationFromBackground1->setChecked(false);
  form().BrushAlpha1->setText("255");
  form().UpdatePointerReadouts(5, 5);
  EXPECT_EQ(form().ColorUnderCursor1->BrushColor(), clBlue);
  EXPECT_EQ(form().AlphaUnderCursor1->text(), "Alpha: 255");
}

TEST_F(StatusReadoutsTest, ASampledLayerSmallerThanTheCurrentOneReadsAsTransparentWhite) {
  // The point (30, 30) lies inside the 40 by 40 drawing layer but outside the 10 by 10 background
  // being sampled. The read must fall back to white with alpha 0, while the row still follows the
  // pointer and shows 31.
  background() = Bitmap(10, 10, kOpaqueRed);
  drawing() = Bitmap(40, 40, 0xFF000000);
  form().GetInformationFromBackground1->setChecked(true);
  form().BrushAlpha1->setText("255");
  form().UpdatePointerReadouts(30, 30);
  EXPECT_EQ(form().ColorUnderCursor1->BrushColor(), clWhite);
  EXPECT_EQ(form().AlphaUnderCursor1->text(), "Alpha: 0");
  EXPECT_EQ(form().Row1->text(), "Row: 31");
}

TEST_F(StatusReadoutsTest, AnEmptyBrushAlphaLeavesTheSwatchButUpdatesTheRest) {
  drawing().SetPixel(2, 2, qRgba(255, 0, 0, 255));
  form().BrushAlpha1->setText("255");
  // This first update gives the swatch a known red, so that the second one can show it was left
  // untouched.
  form().UpdatePointerReadouts(2, 2);
  drawing().SetPixel(2, 3, qRgba(0, 0, 255, 128));
  // An empty text is not a number. The update must not throw: it skips the swatch and the colour
  // text, and still moves on to row 4 and alpha 128.
  form().BrushAlpha1->setText("");
  EXPECT_NO_THROW(form().UpdatePointerReadouts(2, 3));
  EXPECT_EQ(form().ColorUnderCursor1->BrushColor(), clRed);
  EXPECT_EQ(form().Color1->text(), "Color: Red");
  EXPECT_EQ(form().Row1->text(), "Row: 4");
  EXPECT_EQ(form().AlphaUnderCursor1->text(), "Alpha: 128");
}

TEST_F(StatusReadoutsTest, ColourDepthPanelNamesTheOutputDepth) {
  struct Case {
    int bitsPerSample;
    int samplesPerPixel;
    const char* text;
  };
  // The number is bits per sample times samples per pixel, 8 * 4 = 32 or 4 * 1 = 4. The prefix is
  // RGBA for the case with four samples and RGB for the others, even those with a single sample.
  const Case cases[] = {{8, 4, "Colors: RGBA32-bit"},
                        {8, 3, "Colors: RGB24-bit"},
                        {8, 1, "Colors: RGB8-bit"},
                        {4, 1, "Colors: RGB4-bit"},
                        {1, 1, "Colors: RGB1-bit"}};
  for (const Case& c : cases) {
    view().Params().BitsPerSample = c.bitsPerSample;
    view().Params().SamplesPerPixel = c.samplesPerPixel;
    form().UpdateStatusBar();
    EXPECT_EQ(Panel(kColorsPanel), c.text);
  }
}

TEST_F(StatusReadoutsTest, ZoomPanelRoundsHalvesToEven) {
  struct Case {
    double zoom;
    QString text;
  };
  const QString comma = QLocale::system().groupSeparator().left(1);
  // The halves are exact in binary, so they are real ties: 99.5 and 100.5 both go to the even 100,
  // and 101.5 goes to 102. Rounding halves up would turn 100.5 into 101.
  const Case cases[] = {{99.5, "Zoom: 100%"},
                        {100.5, "Zoom: 100%"},
                        {101.5, "Zoom: 102%"},
                        {33.3, "Zoom: 33%"},
                        {2500.4, "Zoom: 2" + comma + "500%"}};
  // Without the view's change event, so that nothing snaps the zoom to a whole percentage.
  const QSignalBlocker quiet(&view());
  for (const Case& c : cases) {
    view().SetZoom(c.zoom);
    form().UpdateStatusBar();
    EXPECT_EQ(Panel(kZoomPanel), c.text) << c.zoom;
  }
}

TEST_F(StatusReadoutsTest, UpdateStatusBarDescribesTheDocument) {
  TForm1& f = form();
  // Only the path text is set here. The folder panel gets the part before the last slash, space
  // included, and the name panel the rest.
  f.AFileName = home() + "/Pictures/holiday shots/eagle.png";
  drawing() = Bitmap(1234, 5678, 0x00FFFFFF);
  f.UpdateStatusBar();
  const QString sep = QLocale::system().groupSeparator().left(1);
  EXPECT_EQ(Panel(kFolderPanel), home() + "/Pictures/holiday shots");
  EXPECT_EQ(Panel(kFileNamePanel), "eagle.png");
  EXPECT_EQ(Panel(kFileTypePanel), view().Params().FileTypeStr());
  // The comparison above would also pass with two empty texts, so the type is checked to be
  // non-empty as well.
  EXPECT_FALSE(Panel(kFileTypePanel).isEmpty());
  EXPECT_EQ(Panel(kWidthPanel), "Width: 1" + sep + "234");
  EXPECT_EQ(Panel(kHeightPanel), "Height: 5" + sep + "678");
  EXPECT_EQ(Panel(kLayersPanel), "Layers: 2");
  EXPECT_EQ(Panel(kLayerPanel), "Layer: 2");
  EXPECT_EQ(f.Layer1->text(), "Layer: 2");
  EXPECT_EQ(Panel(kAlphaChannelPanel), "AlphaChannel");
  // The colour panel is rebuilt from the swatch's present colour, not from a pixel.
  EXPECT_EQ(Panel(kColorPanel), "Color: " + ColorToText(f.ColorUnderCursor1->BrushColor()));

  // Layers count from 0 inside and from 1 on the panel, so selecting layer 0 must read "Layer: 1".
  view().SetLayersCurrent(0);
  view().IEBitmap().SetHasAlphaChannel(false);
  f.UpdateStatusBar();
  EXPECT_EQ(Panel(kLayerPanel), "Layer: 1");
  EXPECT_EQ(Panel(kAlphaChannelPanel), "No AlphaChannel");
}

TEST_F(StatusReadoutsTest, UndoAndRedoPanelsAreEmptyWithoutEntries) {
  form().UpdateStatusBar();
  // A count of zero is shown as an empty panel, not as "Undo: 0".
  EXPECT_EQ(Panel(kUndoPanel), "");
  EXPECT_EQ(Panel(kRedoPanel), "");
  form().RecordUndo("Draw ");
  // The second entry has the same caption on purpose: equal captions still count as two steps.
  form().RecordUndo("Draw ");
  form().UpdateStatusBar();
  EXPECT_EQ(Panel(kUndoPanel), "Undo: 2");
}

TEST_F(StatusReadoutsTest, UpdateStatusBarLeavesThePointerPanelsAlone) {
  drawing().SetPixel(9, 9, qRgba(0, 0, 0, 77));
  // The pointer readouts have to be filled first; otherwise the document update would have nothing
  // to preserve.
  form().UpdatePointerReadouts(9, 9);
  form().UpdateStatusBar();
  EXPECT_EQ(Panel(kRowPanel), "Row: 10");
  EXPECT_EQ(Panel(kColumnPanel), "Column: 10");
  EXPECT_EQ(Panel(kAlphaPanel), "Alpha: 77");
}

TEST_F(StatusReadoutsTest, ViewChangeMovesTheTrackBarAndNamesTheZoomOnFit) {
  TForm1& f = form();
  struct Case {
    double zoom;
    int position;
    QString fit;
  };
  const QString sep = QLocale::system().groupSeparator().left(1);
  // 1500 checks that the button text is grouped while the track bar takes the plain number. 40.5
  // is a tie and gives 40 in both places.
  const Case cases[] = {{250, 250, "250%"}, {1500, 1500, "1" + sep + "500%"}, {40.5, 40, "40%"}};
  for (const Case& c : cases) {
    {
      // Signals are blocked only while the zoom is set, so the handler does not run from that
      // change. The direct call below then produces the result being checked.
      const QSignalBlocker quiet(&view());
      view().SetZoom(c.zoom);
    }
    f.ImageEnView1ViewChange(0);
    EXPECT_EQ(f.TrackBar1->value(), c.position) << c.zoom;
    EXPECT_EQ(f.Fit1->text(), c.fit) << c.zoom;
  }
  // Both delete buttons follow the current layer: off on layer 0, on again on layer 1.
  view().SetLayersCurrent(0);
  f.ImageEnView1ViewChange(0);
  EXPECT_FALSE(f.DeleteLayer1->isEnabled());
  EXPECT_FALSE(f.DeleteLayer2->isEnabled());
  view().SetLayersCurrent(1);
  f.ImageEnView1ViewChange(0);
  EXPECT_TRUE(f.DeleteLayer1->isEnabled());
  EXPECT_TRUE(f.DeleteLayer2->isEnabled());
}

TEST_F(StatusReadoutsTest, ProgressEndsOneBelowTheReportAndReturnsToZero) {
  struct Case {
    int per;
    int position;
  };
  // The bar shows one less than the reported percentage but does not go below zero: 100 gives 99,
  // 1 gives 0, and 0 stays 0.
  const Case cases[] = {{100, 99}, {50, 49}, {1, 0}, {0, 0}};
  for (const Case& c : cases) {
    form().ImageEnView1Progress(c.per);
    EXPECT_EQ(form().ProgressBar1->value(), c.position) << c.per;
  }
  // The bar is moved to 99 again first, because the last case left it at 0 and the reset would not
  // show.
  form().ImageEnView1Progress(100);
  form().ImageEnView1FinishWork();
  EXPECT_EQ(form().ProgressBar1->value(), 0);
}

TEST_F(StatusReadoutsTest, TheStatusBarSpansTheWindowWithoutWideningIt) {
  StatusBar* bar = form().StatusBar1;
  ASSERT_EQ(bar->PanelCount(), 16);
  EXPECT_LT(form().minimumSizeHint().width(), 1825);
  EXPECT_LT(form().width(), 1825);
  EXPECT_EQ(bar->width(), form().centralWidget()->width());
  // The panels keep their full 1825 in total even though the window is narrower; the excess must
  // not raise the window's minimum width.
  EXPECT_EQ(bar->Panel(15)->x() + bar->Panel(15)->width(), 1825);
  EXPECT_EQ(bar->PanelWidth(2), 250);
}

// The box sits at the top of its page above the tool buttons; its labels stand in two aligned
// columns of three rows right of the swatch, every control inside the box and none on another.
TEST_F(StatusReadoutsTest, TheInformationBoxHoldsItsControlsInTwoColumnsBesideTheSwatch) {
  TForm1& f = form();
  EXPECT_EQ(f.GroupBox2->title(), "Information");
  EXPECT_EQ(f.GroupBox2->parentWidget(), f.DrawingToolsPage1);
  EXPECT_TRUE(f.DrawingToolsPage1->rect().contains(f.GroupBox2->geometry()));
  EXPECT_LT(f.GroupBox2->geometry().bottom(), f.DrawingTools1->geometry().top());
  struct Case {
    QWidget* control;
    int column, row;  // -1: the swatch
    const char* caption;
  };
  // The places form a grid, with column -1 standing for the swatch and the "Color" heading above
  // it. A null caption leaves the text unchecked. An entry with a caption has to be a QLabel,
  // because the loop casts it to one.
  const Case cases[] = {{f.Label1, -1, 0, "Color"},
                        {f.ColorUnderCursor1, -1, 1, nullptr},
                        {f.AlphaUnderCursor1, 0, 0, "Alpha:"},
                        {f.OpacityUnderCursor1, 1, 0, "Opacity:"},
                        {f.Row1, 0, 1, "Row:"},
                        {f.Column1, 1, 1, "Column:"},
                        {f.Color1, 0, 2, "Color:"},
                        {f.Layer1, 1, 2, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control->objectName().toStdString() + (c.caption ? c.caption : ""));
    EXPECT_EQ(c.control->parentWidget(), f.GroupBox2);
    EXPECT_TRUE(f.GroupBox2->rect().contains(c.control->geometry()));
    if (c.caption) {
      EXPECT_EQ(static_cast<QLabel*>(c.control)->text(), c.caption);
    }
    for (const Case& other : cases) {
      // Entries are told apart by address. Both orders of each pair are visited, so the checks
      // below need to state a rule in one direction only.
      if (&other == &c) continue;
      const QRect mine = c.control->geometry();
      const QRect theirs = other.control->geometry();
      EXPECT_FALSE(mine.intersects(theirs));
      if (c.column < 0 || other.column < 0) {
        // Reads as an implication: if this entry is in the swatch column and the other is not, it
        // must end left of the other.
        EXPECT_TRUE(c.column >= 0 || other.column < 0 || mine.right() < theirs.left());
        continue;
      }
      // Each line has the form "premise does not hold, or the rule does". The same column means
      // equal left edges and the same row equal tops; a higher row or column must start past this
      // control's edge. For Alpha at (0, 0) and Color at (0, 2), the lefts must match and Color
      // must start below Alpha.
      EXPECT_TRUE(other.column != c.column || theirs.left() == mine.left());
      EXPECT_TRUE(other.row != c.row || theirs.top() == mine.top());
      EXPECT_TRUE(other.row <= c.row || theirs.top() > mine.bottom());
      EXPECT_TRUE(other.column <= c.column || theirs.left() > mine.right());
    }
  }
  EXPECT_EQ(f.ColorUnderCursor1->width(), f.ColorUnderCursor1->height());
  EXPECT_GT(f.ColorUnderCursor1->y(), f.Label1->geometry().bottom());
}

}  // namespace
