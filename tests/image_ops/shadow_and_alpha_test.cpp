// The Soft Shadow button and the Alpha Channel switch, through the shown window.
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include "platform/system/cursors.h"
#include "support/form_fixture.h"

namespace {

constexpr QRgb kStroke = 0xFFC02030u;
const QRect kStrokeBox(30, 20, 12, 6);

class ShadowTest : public FormTest {
 protected:
  Layer& drawing() { return view().Layers()[1]; }
  Processor& proc() { return view().Proc(); }
  void Click() { QTest::mouseClick(form().SoftShadow1, Qt::LeftButton); }
  QRgb Shown(int bx, int by) {
    const QImage shot = view().viewport()->grab().toImage();
    return shot.pixel(ScreenOf(bx, by)) | 0xFF000000u;
  }
};

TEST_F(ShadowTest, TheButtonSaysWhatItDoes) {
  EXPECT_EQ(form().SoftShadow1->text(), "Soft Shadow");
  EXPECT_EQ(form().SoftShadow1->toolTip(), "Apply a soft shadow to the image");
}

// A stroke on the transparent drawing layer: its shadow falls 4 left and 4 down, the layer's
// bitmap grows so that none is cut off, and the stroke stays where it was in the document.
TEST_F(ShadowTest, AStrokeCastsItsShadowLeftAndDownAndUndoBringsTheLayerBack) {
  drawing().Image.FillRect(kStrokeBox, kStroke);
  view().Update();
  const Bitmap before = drawing().Image;
  const QRect placement(drawing().PosX, drawing().PosY, drawing().Width, drawing().Height);
  view().Doc().Modified = false;

  Click();

  EXPECT_EQ(proc().UndoCount(), 1);
  EXPECT_EQ(proc().UndoCaptions(0), "Soft Shadow 1");
  EXPECT_EQ(form().Undo1->text(), "Undo ");
  EXPECT_EQ(form().Undo1->toolTip(), "Undo Soft Shadow 1");
  EXPECT_TRUE(form().Undo1->isEnabled());
  EXPECT_TRUE(view().Doc().Modified);
  EXPECT_EQ(ScreenCursor(), crDefault);
  const Bitmap& after = drawing().Image;
  EXPECT_EQ(after.Width(), before.Width() + 8);
  EXPECT_EQ(after.Height(), before.Height() + 8);
  EXPECT_EQ(drawing().PosX, placement.x() - 8);
  EXPECT_EQ(drawing().PosY, placement.y());
  // In document pixels: the stroke in place, shadow to its lower left, none to its upper right.
  const auto alphaAt = [&](int docX, int docY) {
    return after.Alpha(docX - drawing().PosX, docY - drawing().PosY);
  };
  EXPECT_EQ(after.Pixel(kStrokeBox.left() + 8, kStrokeBox.top()), kStroke);
  EXPECT_GT(alphaAt(kStrokeBox.left() - 2, kStrokeBox.bottom() + 2), 100);
  EXPECT_EQ(alphaAt(kStrokeBox.right() + 1, kStrokeBox.top() - 1), 0);
  EXPECT_EQ(alphaAt(kStrokeBox.left() - 9, kStrokeBox.center().y() + 4), 0);
  EXPECT_GT(alphaAt(kStrokeBox.left() - 8, kStrokeBox.center().y() + 4), 0);
  // The view shows the shadow darkening the background there.
  const QRgb background = Shown(kStrokeBox.right() + 3, kStrokeBox.top() - 3);
  EXPECT_LT(qGray(Shown(kStrokeBox.left() - 2, kStrokeBox.bottom() + 2)), qGray(background));

  QTest::mouseClick(form().Undo1, Qt::LeftButton);
  EXPECT_EQ(drawing().Image.ToImage(), before.ToImage());
  EXPECT_EQ(QRect(drawing().PosX, drawing().PosY, drawing().Width, drawing().Height), placement);
}

TEST_F(ShadowTest, WithThreeEntriesTheShadowIsTheFourth) {
  for (int i = 0; i < 3; ++i) form().RecordUndo("Draw ");
  Click();
  EXPECT_EQ(proc().UndoCount(), 4);
  EXPECT_EQ(proc().UndoCaptions(0), "Soft Shadow 4");
  EXPECT_EQ(form().Undo1->toolTip(), "Undo Soft Shadow 4");
}

// Half-transparent paint casts no shadow, paint from alpha 128 on does.
TEST_F(ShadowTest, OnlyAlphaFromOneHundredTwentyEightCastsAShadow) {
  for (const int alpha : {127, 128}) {
    drawing().Image = Bitmap(60, 40, 0u);
    drawing().Image.FillRect(kStrokeBox, (kStroke & 0x00FFFFFFu) | (QRgb(alpha) << 24));
    Click();
    const Bitmap& after = drawing().Image;
    EXPECT_EQ(after.Alpha(kStrokeBox.left() + 8 - 2, kStrokeBox.bottom() + 2) > 0, alpha >= 128)
        << "alpha " << alpha;
  }
}

class AlphaSwitchTest : public ShadowTest {};

TEST_F(AlphaSwitchTest, TheCheckBoxSitsInTheOptionsGroupBesideTheOthers) {
  QCheckBox* box = form().AlphaChannel1;
  EXPECT_EQ(box->parentWidget(), form().OptionsGroup1);
  EXPECT_TRUE(form().OptionsGroup1->rect().contains(box->geometry()));
  for (QCheckBox* other : form().OptionsGroup1->findChildren<QCheckBox*>()) {
    if (other == box) continue;
    EXPECT_FALSE(other->geometry().intersects(box->geometry())) << other->text().toStdString();
  }
  EXPECT_TRUE(view().EnableAlphaChannel());
}

// Off: transparent parts of the drawing layer show the colours stored under them, hiding the
// background; on again: the background shows through. The alpha values stay as they were.
TEST_F(AlphaSwitchTest, OffShowsTheStoredColoursAndOnRestoresTheView) {
  view().Layers()[0].Image.Fill(0xFFFF0000u);
  drawing().Image.FillColor(0x0000FF00u);
  ASSERT_EQ(drawing().Image.Alpha(5, 5), 0);
  view().Update();
  ASSERT_EQ(Shown(5, 5), 0xFFFF0000u);

  form().AlphaChannel1->setChecked(false);
  EXPECT_FALSE(view().EnableAlphaChannel());
  EXPECT_EQ(Shown(5, 5), 0xFF00FF00u);
  EXPECT_EQ(drawing().Image.Alpha(5, 5), 0);

  form().AlphaChannel1->setChecked(true);
  EXPECT_TRUE(view().EnableAlphaChannel());
  EXPECT_EQ(Shown(5, 5), 0xFFFF0000u);
}

}  // namespace
