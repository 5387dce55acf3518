// The Text tool driven through the window: the Text button, clicks on the view, keys and the
// input method in its box, and the Text group's settings.
#include <QCheckBox>
#include <QFontComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "platform/controls/color_box.h"
#include "platform/controls/speed_button.h"
#include "platform/system/cursors.h"
#include "support/form_fixture.h"
#include "tools/text_tool.h"

namespace {
constexpr QRgb kRed = 0xFFFF0000;

class TextToolTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    form().TextFont1->setCurrentFont(QFont("DejaVu Sans"));
    form().TextSize1->setText("32");
    form().PenColor1->SetSelected(clRed);
    form().PenColor1Change();
    QTest::mouseClick(form().Text1, Qt::LeftButton);
  }
  Bitmap& drawing() { return view().Layers()[1].Image; }
  TextTool& tool() { return *form().ATextTool; }
  QPlainTextEdit* editor() { return tool().Editor(); }
  // Opens the box with its text's top left at the document pixel, and types.
  void Write(QPoint at, const QString& text) {
    Press(ScreenOf(at.x(), at.y()));
    Release(ScreenOf(at.x(), at.y()));
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), text);
  }
  // The box around the drawing layer's painted pixels; empty when none is.
  QRect PaintedBox() {
    QRect box;
    for (int y = 0; y < drawing().Height(); ++y)
      for (int x = 0; x < drawing().Width(); ++x)
        if (drawing().Alpha(x, y) > 0) box |= QRect(x, y, 1, 1);
    return box;
  }
  // Where the font puts the text's ink, its first line's top at `at`.
  static QRect InkOf(const QString& text, const QFont& font, QPoint at) {
    const QFontMetrics metrics(font);
    return metrics.tightBoundingRect(text).translated(at + QPoint(0, metrics.ascent()));
  }
  static QFont Font(int size, bool bold = false, bool italic = false) {
    QFont font("DejaVu Sans");
    font.setPixelSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
  }
  static void ExpectNear(const QRect& got, const QRect& want, int slack) {
    EXPECT_NEAR(got.left(), want.left(), slack);
    EXPECT_NEAR(got.top(), want.top(), slack);
    EXPECT_NEAR(got.right(), want.right(), slack);
    EXPECT_NEAR(got.bottom(), want.bottom(), slack);
  }
};

TEST_F(TextToolTest, TheButtonSitsInTheDrawingToolsWithItsHintAndCursor) {
  EXPECT_EQ(form().Text1->text(), "Text");
  EXPECT_EQ(form().Text1->toolTip(), "Write text");
  EXPECT_EQ(form().Text1->parentWidget(), static_cast<QWidget*>(form().DrawingTools1));
  EXPECT_TRUE(form().Text1->Down());
  EXPECT_EQ(view().ViewCursor(), crIBeam);
  EXPECT_FALSE(form().ADrawing);
  EXPECT_EQ(form().TextGroup1->title(), "Text");
  EXPECT_EQ(form().TextSize1->accessibleName(), "Text size");
  EXPECT_EQ(form().TextFont1->accessibleName(), "Text font");
}

struct StyleCase {
  const char* text;
  int size;
  bool bold;
  bool italic;
};

// The text shows on the layer while it is typed, where the font puts its ink, in the pen
// colour and alpha; a click outside the box keeps it as one undo step.
TEST_F(TextToolTest, TypedTextShowsAtOnceAndAClickOutsideKeepsItAsOneStep) {
  const StyleCase cases[] = {
      {"Hello", 32, false, false}, {"Wide", 40, true, false}, {"Slant", 24, false, true}};
  form().AntiAlias1->setChecked(false);
  form().TrackBarPenAlpha1->setValue(200);
  int undo = 0;
  for (const StyleCase& c : cases) {
    SCOPED_TRACE(c.text);
    drawing().Fill(0x00FFFFFF);
    form().TextSize1->setText(QString::number(c.size));
    form().TextBold1->setChecked(c.bold);
    form().TextItalic1->setChecked(c.italic);
    const QPoint at(40, 50);
    Write(at, c.text);
    const QRect painted = PaintedBox();
    ExpectNear(painted, InkOf(c.text, Font(c.size, c.bold, c.italic), at), 2);
    for (int y = painted.top(); y <= painted.bottom(); ++y) {
      for (int x = painted.left(); x <= painted.right(); ++x) {
        const int alpha = drawing().Alpha(x, y);
        ASSERT_TRUE(alpha == 0 || alpha == 200) << x << "," << y << ": " << alpha;
        if (alpha) {
          ASSERT_EQ(drawing().Pixel(x, y) & 0xFFFFFF, kRed & 0xFFFFFF);
        }
      }
    }
    EXPECT_EQ(view().Proc().UndoCount(), undo);
    Press(ScreenOf(400, 300));
    Release(ScreenOf(400, 300));
    EXPECT_FALSE(tool().IsOpen());
    ++undo;
    ASSERT_EQ(view().Proc().UndoCount(), undo);
    EXPECT_EQ(view().Proc().UndoCaptions(0), "Text " + QString::number(undo));
    EXPECT_EQ(PaintedBox(), painted);
    EXPECT_TRUE(view().Doc().Modified);
  }
}

TEST_F(TextToolTest, AntiAliasGivesTheEdgesPartialAlpha) {
  for (const bool antialias : {false, true}) {
    drawing().Fill(0x00FFFFFF);
    form().AntiAlias1->setChecked(antialias);
    Write({40, 50}, "Hello");
    bool partial = false;
    const QRect painted = PaintedBox();
    for (int y = painted.top(); y <= painted.bottom(); ++y)
      for (int x = painted.left(); x <= painted.right(); ++x)
        partial |= drawing().Alpha(x, y) > 0 && drawing().Alpha(x, y) < 255;
    EXPECT_EQ(partial, antialias);
    tool().Cancel();
  }
}

// The keys of a text field; Enter starts a new line below the first.
TEST_F(TextToolTest, TheBoxEditsAsATextFieldAndEnterStartsALine) {
  Write({40, 50}, "Helo");
  QTest::keyClick(editor(), Qt::Key_Left);
  QTest::keyClicks(editor(), "l");
  QTest::keyClick(editor(), Qt::Key_Home);
  QTest::keyClick(editor(), Qt::Key_Delete);
  QTest::keyClicks(editor(), "J");
  QTest::keyClick(editor(), Qt::Key_End);
  QTest::keyClick(editor(), Qt::Key_Backspace);
  QTest::keyClick(editor(), Qt::Key_Return);
  QTest::keyClicks(editor(), "Hi");
  EXPECT_EQ(editor()->toPlainText(), "Jell\nHi");
  const QFont font = Font(32);
  const QFontMetrics metrics(font);
  const QRect second = InkOf("Hi", font, {40, 50 + metrics.lineSpacing()});
  const QRect painted = PaintedBox();
  ExpectNear(painted, InkOf("Jell", font, {40, 50}) | second, 2);
}

// What an input method composes arrives as committed text; the composition itself is shown
// in the box only until it is committed.
TEST_F(TextToolTest, TheInputMethodsCommittedTextIsWritten) {
  Write({40, 50}, "Caf");
  const QRect typed = PaintedBox();
  QInputMethodEvent composing("e", {});
  QCoreApplication::sendEvent(editor(), &composing);
  EXPECT_EQ(PaintedBox(), typed);
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("é"));
  QCoreApplication::sendEvent(editor(), &commit);
  EXPECT_EQ(editor()->toPlainText(), QString::fromUtf8("Café"));
  ExpectNear(PaintedBox(), InkOf(QString::fromUtf8("Café"), Font(32), {40, 50}), 2);
}

TEST_F(TextToolTest, EscCancelsAndLeavesTheLayerAsItWas) {
  drawing().FillRect(QRect(50, 60, 20, 20), 0xFF0000FF);
  const QImage before = drawing().ToImage();
  Write({40, 50}, "Hello");
  ASSERT_NE(drawing().ToImage(), before);
  QTest::keyClick(editor(), Qt::Key_Escape);
  EXPECT_FALSE(tool().IsOpen());
  EXPECT_EQ(drawing().ToImage(), before);
  EXPECT_EQ(view().Proc().UndoCount(), 0);
}

// Another tool or any command keeps the text first; Undo then takes it back.
TEST_F(TextToolTest, AnotherToolOrACommandCommitsTheText) {
  const QImage blank = drawing().ToImage();
  Write({40, 50}, "Hello");
  const QImage written = drawing().ToImage();
  QTest::mouseClick(form().Draw1, Qt::LeftButton);
  EXPECT_FALSE(tool().IsOpen());
  ASSERT_EQ(view().Proc().UndoCount(), 1);
  EXPECT_EQ(view().Proc().UndoCaptions(0), "Text 1");
  EXPECT_EQ(drawing().ToImage(), written);

  QTest::mouseClick(form().Text1, Qt::LeftButton);
  Write({40, 150}, "More");
  const QImage more = drawing().ToImage();
  form().Undo1->click();
  EXPECT_FALSE(tool().IsOpen());
  EXPECT_EQ(drawing().ToImage(), written);
  form().Undo1->click();
  EXPECT_EQ(drawing().ToImage(), blank);
}

// A drag on the box's frame moves it; the text follows.
TEST_F(TextToolTest, DraggingTheFrameMovesTheText) {
  Write({40, 50}, "Hello");
  const QRect before = PaintedBox();
  QWidget* box = tool().Box();
  const QPoint grip(2, box->height() / 2);
  QTest::mousePress(box, Qt::LeftButton, {}, grip);
  QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 20)),
                   box->mapToGlobal(QPointF(grip + QPoint(30, 20))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(box, &move);
  QTest::mouseRelease(box, Qt::LeftButton, {}, grip + QPoint(30, 20));
  EXPECT_EQ(PaintedBox(), before.translated(30, 20));
  tool().Commit();
  EXPECT_EQ(PaintedBox(), before.translated(30, 20));
}

struct PlacementCase {
  const char* name;
  double scale;
  double degrees;
};

// On a scaled or turned layer the text lands in the layer's bitmap where the box shows it.
TEST_F(TextToolTest, OnAScaledOrTurnedLayerTheTextLandsWhereTheBoxIs) {
  const PlacementCase cases[] = {{"scaled", 2.0, 0}, {"turned", 1.0, 90}, {"both", 0.5, 30}};
  const QPoint at(60, 80);
  const QRect ink = InkOf("Hello", Font(32), at);
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    Layer& layer = view().Layers()[1];
    layer.Image.Fill(0x00FFFFFF);
    layer.Width = static_cast<int>(layer.Image.Width() * c.scale);
    layer.Height = static_cast<int>(layer.Image.Height() * c.scale);
    layer.Rotate = c.degrees;
    view().Update();
    Write(at, "Hello");
    tool().Commit();
    // Every painted bitmap pixel shows inside the text's ink on the document.
    const QTransform toDocument = layer.BitmapToDocument();
    QRectF shown;
    for (int y = 0; y < layer.Image.Height(); ++y)
      for (int x = 0; x < layer.Image.Width(); ++x)
        if (layer.Image.Alpha(x, y) > 0) shown |= toDocument.mapRect(QRectF(x, y, 1, 1));
    const double slack = 2 + c.scale;
    EXPECT_NEAR(shown.left(), ink.left(), slack);
    EXPECT_NEAR(shown.top(), ink.top(), slack);
    EXPECT_NEAR(shown.right(), ink.right() + 1, slack);
    EXPECT_NEAR(shown.bottom(), ink.bottom() + 1, slack);
  }
}
}  // namespace
