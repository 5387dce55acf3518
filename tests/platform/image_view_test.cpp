// The image view: coordinates, pointer capture, composite pixels, damage-only repaints, zoom
// and fit, and the view's own mouse interactions.
#include <gtest/gtest.h>

#include <QGestureEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPanGesture>
#include <QPinchGesture>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <vector>

#include "platform/imageview/image_view.h"
#include "platform/system/cursors.h"

namespace {
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kWhite = 0xFFFFFFFF;

// Records the region of every paint of a widget.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* target) { target->installEventFilter(this); }
  QRegion painted;
  // Tests reset this count on its own; the region goes on growing from the moment the recorder was
  // attached.
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(event)->region();
      ++paints;
    }
    // Returning false lets the widget handle the event, so recording does not stop it from
    // painting.
    return false;
  }
};

class ImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without a frame the viewport fills the whole 300 x 200 view as long as no scroll bar shows.
    // The expected coordinates in the tests, such as a centred origin of (300-100)/2, rely on
    // this.
    view_.setFrameShape(QFrame::NoFrame);
    view_.resize(300, 200);
    view_.SetBackground(clWhite);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }

  // A document of one opaque background layer of the given size and colour.
  void MakeDocument(int width, int height, QRgb fill = kRed) {
    // Changes layer 0 in place and keeps the layers above it, so a test that loops over cases has
    // to remove those itself. The display size is held apart from the bitmap's own size and must
    // be set along with it.
    Layer& background = view_.Layers()[0];
    background.Image = Bitmap(width, height, fill);
    background.Width = width;
    background.Height = height;
    view_.Update();
  }

  // Appends a layer showing `image` at (x, y), displayed at width x height document pixels.
  Layer& AddLayer(const Bitmap& image, int x, int y, int width, int height) {
    Layer& layer = view_.Layers()[view_.LayersAdd()];
    layer.Image = image;
    layer.PosX = x;
    layer.PosY = y;
    layer.Width = width;
    layer.Height = height;
    // Tests that turn the returned layer do so after this call, and therefore call Update() once
    // more themselves.
    view_.Update();
    return layer;
  }

  // A layer whose every pixel has its own colour, opaque.
  static Bitmap Patterned(int width, int height) {
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y) {
      // 7 and 5 share no factor with 256, so along a row or a column a colour comes back after 256
      // pixels at the earliest, and reading a neighbouring pixel by mistake shows up as a wrong
      // colour.
      for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, 99));
    }
    return bitmap;
  }

  // Both points are viewport pixels, not document pixels. The pointer jumps in one move, and equal
  // points make a plain click.
  void Drag(const QPoint& from, const QPoint& to) {
    QWidget* vp = view_.viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, from);
    QTest::mouseMove(vp, to);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
  }

  // grab() makes the viewport paint itself in full, so with a PaintRecorder attached a shot adds
  // the whole viewport to the recorded region. RGB32 carries no alpha, which is why comparisons
  // set the top byte.
  QImage Shot() { return view_.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  // What the view shows at a document pixel (its first screen pixel).
  QRgb ShownAt(const QImage& shot, int bx, int by) {
    return shot.pixel(view_.XBmp2Scr(bx), view_.YBmp2Scr(by)) | 0xFF000000u;
  }
  void Flush() { QCoreApplication::processEvents(); }

  // Has to be declared before view_, which is built from it: members are destroyed in reverse
  // order, so the view goes first.
  Document document_;
  ImageView view_{document_};
};

// A document coordinate is the client coordinate less the document's origin, plus the scroll,
// divided by the zoom and rounded down. Rounding down matters left of the document: client 99 less
// origin 100 gives -1, not 0.
TEST_F(ImageViewTest, ConvertsBetweenViewAndDocumentAtZoomsCentringAndScrolling) {
  struct Case {
    int width, height;
    double zoom;
    bool center;
    QPoint scroll;
    QPoint client;
    QPoint document;
  };
  const Case cases[] = {
      {100, 80, 100, true, {}, {100, 60}, {0, 0}},     // centred: (300-100)/2, (200-80)/2
      {100, 80, 100, true, {}, {99, 59}, {-1, -1}},    // just outside, top left
      {100, 80, 100, true, {}, {199, 139}, {99, 79}},  // last pixel
      {100, 80, 100, false, {}, {0, 0}, {0, 0}},       // not centred: top left
      {100, 80, 200, true, {}, {51, 21}, {0, 0}},      // 200x160 centred at (50, 20)
      {100, 80, 200, true, {}, {52, 22}, {1, 1}},
      {1000, 1000, 100, true, {250, 100}, {0, 10}, {250, 110}},
      {1000, 1000, 400, true, {40, 8}, {3, 5}, {10, 3}},  // (40+3)/4, (8+5)/4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.zoom);
    MakeDocument(c.width, c.height);
    view_.SetCenter(c.center);
    view_.SetZoom(c.zoom);
    // The scroll values come after the size and the zoom, because those set the range of the
    // scroll bars and a bar clamps its value to that range.
    view_.horizontalScrollBar()->setValue(c.scroll.x());
    view_.verticalScrollBar()->setValue(c.scroll.y());
    EXPECT_EQ(view_.XScr2Bmp(c.client.x()), c.document.x());
    EXPECT_EQ(view_.YScr2Bmp(c.client.y()), c.document.y());
    // The way back is checked inside the document: the first screen pixel of a document pixel must
    // convert to that same pixel.
    if (c.document.x() >= 0) {
      EXPECT_EQ(view_.XScr2Bmp(view_.XBmp2Scr(c.document.x())), c.document.x());
    }
  }
}

TEST_F(ImageViewTest, ConvertsIntoAScaledAndMovedLayer) {
  MakeDocument(100, 80);
  // A 200 x 100 bitmap shown at half size from document (10, 20).
  AddLayer(Bitmap(200, 100, kRed), 10, 20, 100, 50);
  view_.SetCenter(false);
  // The centre of the client pixel is converted, hence the halves: (10.5 - 10) * 200 / 100 = 1.
  // Two lines down, client 0 gives (0.5 - 10) * 2 = -19.
  EXPECT_EQ(view_.ConvXScr2Bmp(1, 10), 1);   // document 10.5 -> bitmap 1
  EXPECT_EQ(view_.ConvYScr2Bmp(1, 30), 21);  // document 30.5 -> bitmap 21
  EXPECT_EQ(view_.ConvXScr2Bmp(1, 0), -19);  // left of the layer: negative
  // True asks for a pixel of the current layer's bitmap and false for a pixel of the document, so
  // client 10 gives 1 here and 10 below.
  EXPECT_EQ(view_.XScr2Bmp(10, true), 1);    // the current layer is that layer
  EXPECT_EQ(view_.XScr2Bmp(10, false), 10);
}

// The handlers note MouseCapture() at the moment they are called, so the test also fixes the
// order: the capture is already held when the left press is reported and already gone when its
// release is. A right click made while the left button is held must not end it.
TEST_F(ImageViewTest, TakesThePointerCaptureOnlyWithTheLeftButton) {
  MakeDocument(100, 80);
  std::vector<std::pair<QString, bool>> seen;
  QObject::connect(&view_, &ImageView::MouseDown, [&](Qt::MouseButton b, auto, int, int) {
    seen.emplace_back(QString("down %1").arg(static_cast<int>(b)), view_.MouseCapture());
  });
  QObject::connect(&view_, &ImageView::MouseUp, [&](Qt::MouseButton b, auto, int, int) {
    seen.emplace_back(QString("up %1").arg(static_cast<int>(b)), view_.MouseCapture());
  });
  QObject::connect(&view_, &ImageView::MouseMove,
                   [&](auto, int, int) { seen.emplace_back("move", view_.MouseCapture()); });
  QWidget* vp = view_.viewport();
  const QPoint p(120, 70);
  QTest::mouseMove(vp, p);
  QTest::mousePress(vp, Qt::RightButton, {}, p);
  QTest::mouseRelease(vp, Qt::RightButton, {}, p);
  QTest::mousePress(vp, Qt::LeftButton, {}, p);
  QTest::mousePress(vp, Qt::RightButton, {}, p);
  QTest::mouseRelease(vp, Qt::RightButton, {}, p);
  QTest::mouseRelease(vp, Qt::LeftButton, {}, p);
  const QString left = QString::number(static_cast<int>(Qt::LeftButton));
  const QString right = QString::number(static_cast<int>(Qt::RightButton));
  const std::vector<std::pair<QString, bool>> expected = {
      {"move", false},        {"down " + right, false}, {"up " + right, false},
      {"down " + left, true}, {"down " + right, true},  {"up " + right, true},
      {"up " + left, false},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(ImageViewTest, CompositesLayersWithAlphaOverTheBackground) {
  struct Case {
    QRgb layer;
    bool enableAlpha;
    QRgb shown;
  };
  const Case cases[] = {
      {qRgba(0, 0, 255, 128), true, qRgb(127, 0, 128)},  // 255*127/255 red, 255*128/255 blue
      {qRgba(0, 0, 255, 128), false, qRgb(0, 0, 255)},   // alpha ignored
      {qRgba(0, 255, 0, 0), true, kRed},                 // fully transparent
  };
  for (const Case& c : cases) {
    // MakeDocument resets layer 0 alone, so the layer of the case before is removed next; left in
    // place it would lie under the new one and change the mix.
    MakeDocument(20, 20, kRed);
    while (view_.LayersCount() > 1) view_.LayersRemove(1);
    AddLayer(Bitmap(20, 20, c.layer), 0, 0, 20, 20);
    view_.SetEnableAlphaChannel(c.enableAlpha);
    EXPECT_EQ(ShownAt(Shot(), 5, 5), c.shown) << std::hex << c.layer;
  }
}

// With squares of 4 pixels, an aligned 8 x 8 block holds four squares, two of them in the
// background colour: 2 * 16 = 32 pixels. The solid style gives all 64, and an opaque document
// hides the board.
TEST_F(ImageViewTest, ChessboardShowsWhereTheCompositeIsTransparent) {
  struct Case {
    BackgroundStyle style;
    QRgb document;
    int backgroundPixels;  // of an aligned 8 x 8 block
  };
  const Case cases[] = {
      {BackgroundStyle::Chessboard, 0x00000000, 32},
      {BackgroundStyle::Solid, 0x00000000, 64},
      {BackgroundStyle::Chessboard, kRed, 0},
  };
  view_.SetChessboardSize(4);
  for (const Case& c : cases) {
    view_.SetBackgroundStyle(c.style);
    MakeDocument(40, 40, c.document);
    const QImage shot = Shot();
    int background = 0;
    // Rounds the screen position of document pixel (8, 8) up to a multiple of 8, the period of the
    // board. The 40-pixel document is centred at (130, 80), so the pixel lies at (138, 88) and the
    // block starts at (144, 88).
    const QPoint corner((view_.XBmp2Scr(8) + 7) / 8 * 8, (view_.YBmp2Scr(8) + 7) / 8 * 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x)
        background += (shot.pixel(corner + QPoint(x, y)) | 0xFF000000u) == kWhite;
    }
    EXPECT_EQ(background, c.backgroundPixels);
  }
}

TEST_F(ImageViewTest, PlacesAndScalesLayersAndSkipsHiddenOnes) {
  MakeDocument(20, 20, kWhite);
  Bitmap twoPixels(2, 1, 0xFFFF0000);
  twoPixels.SetPixel(1, 0, 0xFF00FF00);
  Layer& layer = AddLayer(twoPixels, 2, 3, 4, 2);  // each bitmap pixel covers 2 x 2
  struct Probe {
    QPoint document;
    QRgb shown;
  };
  // The layer covers document columns 2 to 5 and rows 3 to 4. The white probes lie just outside
  // it, at its left, its right and below.
  const Probe probes[] = {{{2, 3}, kRed},       {{3, 4}, kRed},   {{4, 3}, 0xFF00FF00},
                          {{5, 4}, 0xFF00FF00}, {{1, 3}, kWhite}, {{6, 3}, kWhite},
                          {{2, 5}, kWhite}};
  const QImage shot = Shot();
  for (const Probe& p : probes)
    EXPECT_EQ(ShownAt(shot, p.document.x(), p.document.y()), p.shown)
        << p.document.x() << "," << p.document.y();
  layer.Opacity = 0.5;  // red at half opacity over white
  view_.Update();
  // Red stays at 255, while the green and blue of the white ground fall to half: 127.5, cut to
  // 127.
  EXPECT_EQ(ShownAt(Shot(), 2, 3), qRgb(255, 127, 127));
  layer.Visible = false;
  view_.Update();
  EXPECT_EQ(ShownAt(Shot(), 2, 3), kWhite);
}

TEST_F(ImageViewTest, RepaintsOnlyTheDamagedArea) {
  MakeDocument(100, 80, kWhite);
  // Lets the paints caused by MakeDocument pass before the recorder is attached, or they would
  // count as repaints of the whole view.
  Flush();
  PaintRecorder recorder(view_.viewport());
  // The bitmap is changed directly and Update() is not told where, so the view has to find the
  // damaged area by itself.
  view_.Layers()[0].Image.FillRect(QRect(10, 10, 21, 21), kRed);
  view_.Update();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.paints > 0; }, 2000));
  const QRect damage(view_.XBmp2Scr(10), view_.YBmp2Scr(10), 21, 21);
  const QRect painted = recorder.painted.boundingRect();
  EXPECT_TRUE(painted.contains(damage));
  // At 100 % the 21 changed pixels cover 21 screen pixels. The repaint may be up to 8 pixels
  // larger in each direction, far less than the viewport.
  EXPECT_LE(painted.width(), 21 + 8);
  EXPECT_LE(painted.height(), 21 + 8);
  EXPECT_EQ(ShownAt(Shot(), 30, 30), kRed);

  recorder.paints = 0;
  view_.Update();  // nothing changed
  Flush();
  EXPECT_EQ(recorder.paints, 0);
}

TEST_F(ImageViewTest, RepaintsTheOverlaysOldAndNewPlace) {
  MakeDocument(100, 80, kWhite);
  QPoint spot(20, 20);
  // The handler reports through covered what it drew on, both the square and the label. The view
  // needs that area to erase the overlay from its old place when it moves.
  QObject::connect(&view_, &ImageView::DrawBackBuffer, [&](QPainter& painter, QRect& covered) {
    painter.fillRect(QRect(spot, QSize(5, 5)), Qt::black);
    painter.drawText(spot + QPoint(40, 0), "Drawing");
    covered |= QRect(spot, QSize(5, 5)) |
               painter.fontMetrics().boundingRect("Drawing").translated(spot + QPoint(40, 0));
  });
  // Draws the overlay once at its first place, so that the view has an old area to clean up.
  view_.Update();
  Flush();
  PaintRecorder recorder(view_.viewport());
  const QPoint before = spot;
  spot = QPoint(200, 150);
  view_.Update();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return recorder.painted.contains(QRect(spot, QSize(5, 5))); }, 2000));
  EXPECT_TRUE(recorder.painted.contains(QRect(before, QSize(5, 5))));
  EXPECT_TRUE(recorder.painted.contains(before + QPoint(45, -4)));  // inside the old label
  // This point lies between the two places and inside the rectangle that would enclose both, so
  // the old and the new area have to be repainted separately.
  EXPECT_FALSE(recorder.painted.contains(QPoint(120, 100)));
  EXPECT_EQ(Shot().pixel(spot + QPoint(2, 2)) | 0xFF000000u, 0xFF000000u);

  // An overlay reaching past the edge settles instead of asking for repaints forever.
  spot = QPoint(297, 150);
  view_.Update();
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return recorder.painted.contains(QRect(297, 150, 3, 5)); }, 2000));
  bool settled = false;
  // Of the 5 x 5 square at x = 297, three columns lie in the 300-pixel viewport. Each round runs
  // the pending events once, and a round without a paint means that no further repaint was asked
  // for.
  for (int round = 0; round < 10 && !settled; ++round) {
    recorder.paints = 0;
    Flush();
    settled = recorder.paints == 0;
  }
  EXPECT_TRUE(settled);
}

TEST_F(ImageViewTest, RaisesViewChangeOnlyOnEffectiveZoomChanges) {
  MakeDocument(100, 80);
  QSignalSpy changes(&view_, &ImageView::ViewChange);
  struct Step {
    std::function<void()> action;
    double zoom;
    int changes;
  };
  // The steps run in order on one view. Zero and negative zooms are ignored, and 0.1 is raised to
  // 1, so the 0.5 that follows ends at the same zoom and must not raise the signal again.
  const Step steps[] = {
      {[&] { view_.SetZoom(100); }, 100, 0},
      {[&] { view_.SetZoom(0); }, 100, 0},
      {[&] { view_.SetZoom(-5); }, 100, 0},
      // Below the smallest zoom (1 %, as the 100-pixel side then spans one screen pixel).
      {[&] { view_.SetZoom(0.1); }, 1, 1},
      {[&] { view_.SetZoom(0.5); }, 1, 0},
      {[&] { view_.SetZoom(3500); }, 3500, 1},
      {[&] { view_.Fit(); }, 250, 1},  // min(300/100, 200/80)
      {[&] { view_.Fit(); }, 250, 0},
  };
  for (const Step& s : steps) {
    // Clears the spy, so the expected numbers are the signals of this step alone.
    changes.clear();
    s.action();
    EXPECT_DOUBLE_EQ(view_.Zoom(), s.zoom);
    EXPECT_EQ(changes.count(), s.changes) << s.zoom;
  }
}

TEST_F(ImageViewTest, FitShrinksALargeDocumentWithoutScrollBars) {
  MakeDocument(1000, 400);
  view_.Fit();
  EXPECT_DOUBLE_EQ(view_.Zoom(), 30.0);  // min(300/1000, 200/400)
  EXPECT_EQ(view_.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(view_.verticalScrollBar()->maximum(), 0);
  // One screen pixel covers 1 / 0.3 document pixels.
  EXPECT_GE(view_.XScr2Bmp(0), 0);
  // The centre of client pixel 0 lies at 0.5 / 0.3 = 1.67 and that of pixel 299 at 299.5 / 0.3 =
  // 998.3; the bounds leave a little room for how the origin is rounded.
  EXPECT_LE(view_.XScr2Bmp(0), 3);
  EXPECT_GE(view_.XScr2Bmp(299), 996);
  EXPECT_LE(view_.XScr2Bmp(299), 999);
  // While AutoShrink holds, a smaller view shrinks the zoom with it; a larger one does not grow it.
  view_.AutoShrink = true;
  // The new fit is min(150/1000, 100/400) = 15 %. Back at 300 x 200 the document would fit at 30 %
  // again, so staying at 15 % shows that the rule works in one direction.
  view_.resize(150, 100);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 15.0);
  view_.resize(300, 200);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 15.0);
}

TEST_F(ImageViewTest, MarksTheHighlightedPixelAndTheGridAtHighZoom) {
  MakeDocument(20, 20, kWhite);
  view_.SetZoom(800);
  const QImage plain = Shot();
  // At 800 % a document pixel covers 8 x 8 screen pixels. An offset of (4, 4) is therefore its
  // middle, one pixel to the left lies on the ring around it, and its first column is where a grid
  // line runs.
  const QPoint pixel(view_.XBmp2Scr(2), view_.YBmp2Scr(3));
  view_.SetHighlightedPixel({2, 3});
  const QImage marked = Shot();
  EXPECT_NE(marked.pixel(pixel - QPoint(1, -3)), plain.pixel(pixel - QPoint(1, -3)));  // ring
  EXPECT_EQ(marked.pixel(pixel + QPoint(4, 4)), plain.pixel(pixel + QPoint(4, 4)));    // inside
  // A negative pixel takes the mark away, and comparing whole pictures shows that no trace of it
  // stays.
  view_.SetHighlightedPixel({-1, -1});
  EXPECT_EQ(Shot(), plain);

  view_.SetDisplayGrid(true);
  const QImage grid = Shot();
  EXPECT_NE(grid.pixel(pixel + QPoint(0, 4)), plain.pixel(pixel + QPoint(0, 4)));  // a line
  EXPECT_EQ(grid.pixel(pixel + QPoint(4, 4)), plain.pixel(pixel + QPoint(4, 4)));
  // At 100 % a line at each document pixel would cover the picture, so the grid must make no
  // difference here.
  view_.SetZoom(100);
  const QImage small = Shot();
  view_.SetDisplayGrid(false);
  EXPECT_EQ(small, Shot());  // too small to show
}

TEST_F(ImageViewTest, DrawsLayerFramesWhenAsked) {
  MakeDocument(20, 20, kWhite);
  AddLayer(Bitmap(5, 5, kRed), 5, 5, 5, 5).VisibleBox = true;
  // The layer already asks for its frame here, but the view's switch has not been set. The
  // difference between the two shots thus comes from the switch.
  const QImage plain = Shot();
  view_.SetLayersDrawBox(true);
  const QImage framed = Shot();
  int changed = 0;  // in the screen column just left of the layer
  for (int y = view_.YBmp2Scr(5); y < view_.YBmp2Scr(10); ++y) {
    const QPoint outside(view_.XBmp2Scr(5) - 1, y);
    changed += framed.pixel(outside) != plain.pixel(outside);
  }
  // Asks for some changed pixels rather than the whole column, so a dashed frame passes too.
  EXPECT_GT(changed, 0);
  EXPECT_EQ(ShownAt(framed, 7, 7), kRed);
}

TEST_F(ImageViewTest, PansZoomsSelectsAndMovesLayersWithTheMouse) {
  MakeDocument(1000, 1000);
  QWidget* vp = view_.viewport();

  view_.MouseInteractGeneral = miScroll;
  QTest::mousePress(vp, Qt::LeftButton, {}, {100, 100});
  QTest::mouseMove(vp, {60, 70});
  QTest::mouseRelease(vp, Qt::LeftButton, {}, {60, 70});
  // The content follows the pointer, so the scroll grows by the way dragged to the left and up:
  // 100 - 60 = 40 and 100 - 70 = 30.
  EXPECT_EQ(view_.horizontalScrollBar()->value(), 40);
  EXPECT_EQ(view_.verticalScrollBar()->value(), 30);

  view_.MouseInteractGeneral = miZoom;
  const QPoint pointer(150, 100);
  const int underPointer = view_.XScr2Bmp(pointer.x());
  // An angle delta of 120 is one notch of a common wheel. It must multiply the zoom by 1.25 and
  // keep the document pixel under the pointer where it is.
  QWheelEvent wheel(pointer, vp->mapToGlobal(pointer), {}, {0, 120}, Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(vp, &wheel);
  EXPECT_DOUBLE_EQ(view_.Zoom(), 125.0);
  EXPECT_EQ(view_.XScr2Bmp(pointer.x()), underPointer);

  view_.SetZoom(100);
  // With no scroll, at 100 % and with a document larger than the view, client and document
  // coordinates are the same in the selection test that follows.
  view_.horizontalScrollBar()->setValue(0);
  view_.verticalScrollBar()->setValue(0);
  view_.MouseInteractGeneral = miSelect;
  QTest::mousePress(vp, Qt::LeftButton, {}, {5, 6});
  QTest::mouseMove(vp, {2, 9});
  QTest::mouseRelease(vp, Qt::LeftButton, {}, {2, 9});
  // The drag runs from right to left, yet the selection comes out with ordered corners, and both
  // end pixels belong to it.
  EXPECT_EQ(view_.Selection(), QRect(QPoint(2, 6), QPoint(5, 9)));
  view_.Deselect();
  EXPECT_TRUE(view_.Selection().isEmpty());

  view_.MouseInteractGeneral = 0;
  view_.MouseInteractLayers = mlMoveLayers;
  view_.SetZoom(200);
  Layer& layer = AddLayer(Bitmap(10, 10, kWhite), 0, 0, 10, 10);
  const std::uint64_t version = view_.Doc().Version();
  QTest::mousePress(vp, Qt::LeftButton, {}, {4, 4});
  QTest::mouseMove(vp, {14, 10});
  QTest::mouseRelease(vp, Qt::LeftButton, {}, {14, 10});
  // At 200 % the drag of (10, 6) screen pixels is (5, 3) document pixels.
  EXPECT_EQ(QPoint(layer.PosX, layer.PosY), QPoint(5, 3));
  // Moving a layer changes the document as it will be saved.
  EXPECT_NE(view_.Doc().Version(), version);
}

TEST_F(ImageViewTest, ForwardsProgressAndSetsCursorsAndItsName) {
  QSignalSpy progress(&view_, &ImageView::Progress);
  QSignalSpy finished(&view_, &ImageView::FinishWork);
  // Calls the processor's callbacks directly, as a running job would, to show that the view passes
  // them on as its own signals.
  view_.Proc().OnProgress(40);
  view_.Proc().OnFinishWork();
  ASSERT_EQ(progress.count(), 1);
  EXPECT_EQ(progress[0][0].toInt(), 40);
  EXPECT_EQ(finished.count(), 1);

  RegisterPlatformCursors();
  view_.SetViewCursor(crThinCross);
  EXPECT_EQ(view_.ViewCursor(), crThinCross);
  EXPECT_EQ(view_.viewport()->cursor().hotSpot(), QPoint(15, 15));
  view_.SetViewCursor(crSizeAll);
  EXPECT_EQ(view_.viewport()->cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(view_.accessibleName(), "Image");
  // Without mouse tracking, Qt sends moves only while a button is held, and a cursor could not
  // follow what lies under the pointer.
  EXPECT_TRUE(view_.viewport()->hasMouseTracking());
}

TEST_F(ImageViewTest, ShowsTurnedAndScaledLayersWhereTheTwoAxisConversionPicksThem) {
  struct Case {
    double rotate;
    QSize display;
    double zoom;
    QSize bitmap = {12, 8};
  };
  const Case cases[] = {
      {30, {24, 16}, 100},
      {90, {24, 16}, 300},
      {200, {40, 10}, 150},
      {0, {24, 16}, 250},
      {-45, {12, 32}, 60},
      {0, {24, 16}, 30},                // zoomed out: the shown rows are read one by one
      {0, {30, 20}, 100, {600, 40}},    // rows far wider than shown: single pixels
      {15, {30, 20}, 100, {600, 400}},  // turned and far larger than shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotate << " at " << c.zoom);
    MakeDocument(60, 50, kWhite);
    while (view_.LayersCount() > 1) view_.LayersRemove(1);
    Layer& layer = AddLayer(Patterned(c.bitmap.width(), c.bitmap.height()), 15, 12,
                            c.display.width(), c.display.height());
    layer.Rotate = c.rotate;
    view_.SetZoom(c.zoom);
    view_.Update();
    const QImage shot = Shot();
    int covered = 0;
    int wrong = 0;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        // The view's own conversion decides which bitmap pixel belongs at each screen pixel, so
        // painting and picking are held to the same geometry, whatever the turn, scale or zoom.
        const QPoint b = view_.ConvScr2Bmp(1, {x, y});
        const bool inside = layer.Image.Rect().contains(b);
        covered += inside;
        // The document and the view around it are white.
        const QRgb expected = inside ? layer.Image.Pixel(b.x(), b.y()) : kWhite;
        wrong += (shot.pixel(x, y) | 0xFF000000u) != (expected | 0xFF000000u);
      }
    }
    const double zoomed = c.zoom / 100.0;
    // Keeps the comparison from passing on an empty area: a display size of 24 x 16 at 300 % must
    // cover about 24 * 16 * 9 = 3456 screen pixels, give or take a tenth.
    EXPECT_NEAR(covered, c.display.width() * c.display.height() * zoomed * zoomed,
                0.1 * c.display.width() * c.display.height() * zoomed * zoomed);
    // Pixel centres that fall exactly on a bitmap pixel's edge may go either way.
    EXPECT_LE(wrong, covered / 200);
  }
}

TEST_F(ImageViewTest, PicksLayersWhereTheyShowAndNotifiesOnlyTheUsersChoice) {
  MakeDocument(100, 100, kWhite);
  view_.SetCenter(false);
  view_.Layers()[0].Locked = true;
  // A 40 x 4 bar through (50, 50), turned upright.
  Layer& bar = AddLayer(Bitmap(40, 4, kRed), 30, 48, 40, 4);
  bar.Rotate = 90;
  // Makes the background current, so that the first probe, on the bar, is a real change of layer.
  view_.SetLayersCurrent(0);
  view_.Update();
  QSignalSpy notified(&view_, &ImageView::LayerNotify);
  view_.SetLayersCurrent(1);  // by code: no notice
  view_.SetLayersCurrent(0);
  EXPECT_EQ(notified.count(), 0);

  view_.MouseInteractLayers = mlMoveLayers;
  struct Probe {
    QPoint client;
    int current;
  };
  // Inside the upright bar but outside where it lay unturned, then the reverse: the background.
  const Probe probes[] = {{{50, 35}, 1}, {{35, 50}, 0}, {{50, 62}, 1}};
  for (const Probe& p : probes) {
    notified.clear();
    // A click without movement picks a layer and leaves its place alone. The probes go to layers
    // 1, 0 and 1, so each of them changes the choice and must give one notice.
    Drag(p.client, p.client);
    EXPECT_EQ(view_.LayersCurrent(), p.current) << p.client.x() << "," << p.client.y();
    ASSERT_EQ(notified.count(), 1);
    EXPECT_EQ(notified[0][0].toInt(), p.current);
  }
  // The locked background is picked, but stays where it is.
  Drag({5, 5}, {25, 15});
  EXPECT_EQ(view_.LayersCurrent(), 0);
  EXPECT_EQ(QPoint(view_.Layers()[0].PosX, view_.Layers()[0].PosY), QPoint(0, 0));
  // A turned layer moves by the dragged distance, its turn kept.
  Drag({50, 40}, {60, 30});
  // The press at (50, 40) hits the bar as it stands upright, and the drag adds (10, -10) to its
  // unturned position of (30, 48).
  EXPECT_EQ(QPoint(bar.PosX, bar.PosY), QPoint(40, 38));
  EXPECT_EQ(bar.Rotate, 90);
  EXPECT_TRUE(view_.Doc().Modified);
}

TEST_F(ImageViewTest, GripsOfTheCurrentLayerResizeItAndLockedLayersKeepTheirPlace) {
  MakeDocument(200, 150, kWhite);
  view_.SetCenter(false);
  view_.Grips.Fill = clInfoBk;
  view_.Grips.Shape = view_.Grips.AlternateShape = GripShape::Ellipse;
  view_.Grips.Size = 5;
  Layer& layer = AddLayer(Bitmap(40, 20, kRed), 10, 10, 40, 20);
  view_.SetLayersDrawBox(true);
  view_.MouseInteractLayers = mlMoveLayers;
  // (49, 29) is the last pixel of the layer, which starts at (10, 10) and measures 40 x 20. The
  // grip of size 5 on that corner will cover it once resizing is allowed.
  EXPECT_EQ(Shot().pixel(49, 29) | 0xFF000000u, kRed) << "no grips without resizing";
  view_.MouseInteractLayers = mlMoveLayers | mlResizeLayers;
  // The bottom-right grip is centred on the frame's corner, filled as the style says.
  EXPECT_EQ(Shot().pixel(49, 29) | 0xFF000000u, 0xFFFFFFE1u);

  struct Step {
    QPoint from, to;
    LayerPlace place;
  };
  // Each step starts from the place the one before it left. The first adds (20, 10) to the size.
  // The second moves the left edge by -10 and ignores the 5 pixels down, so the width grows to 70.
  // The third lowers the top by 14, from 10 to 24, and the height falls from 30 to 16.
  const Step steps[] = {
      {{50, 30}, {70, 40}, {10, 10, 60, 30}},  // bottom-right corner
      {{10, 25}, {0, 30}, {0, 10, 70, 30}},    // left edge middle: across only
      {{35, 11}, {35, 25}, {0, 24, 70, 16}},   // top edge middle
      {{30, 30}, {40, 35}, {10, 29, 70, 16}},  // inside: a move
  };
  QSignalSpy notified(&view_, &ImageView::LayerNotify);
  for (const Step& s : steps) {
    Drag(s.from, s.to);
    EXPECT_EQ(PlaceOf(layer), s.place) << s.from.x() << "," << s.from.y();
  }
  // Each resize told whose size changed (the move's press picked the layer once more).
  ASSERT_EQ(notified.count(), 4);
  // The notice names layer 1, the layer that was resized or picked.
  for (const QList<QVariant>& n : notified) EXPECT_EQ(n[0].toInt(), 1);
  layer.Locked = true;
  view_.Update();
  Drag({80, 45}, {120, 60});  // its bottom-right corner
  Drag({40, 35}, {60, 45});
  EXPECT_EQ(PlaceOf(layer), (LayerPlace{10, 29, 70, 16}));
}

TEST_F(ImageViewTest, TurnsTheCurrentLayerAboutItsCentreByTheDragsAngle) {
  MakeDocument(200, 200, kWhite);
  view_.SetCenter(false);
  // Centred on the middle of pixel (80, 80), where the client pixels' centres lie.
  Layer& layer = AddLayer(Bitmap(41, 41, kRed), 60, 60, 41, 41);
  view_.MouseInteractLayers = mlRotateLayers;
  // Screen y grows downwards, so (80, 30) lies above the centre. The angle of the pointer about
  // the centre goes from 0 to 90 degrees, and positive turns are anticlockwise.
  Drag({130, 80}, {80, 30});  // from the right to above: a quarter turn anticlockwise
  EXPECT_NEAR(layer.Rotate, 90, 0.5);
  // The centre is 60 + 41 / 2 = 80.5 in both directions and must not shift while the layer turns.
  EXPECT_EQ(LayerCentre(layer), QPointF(80.5, 80.5));
  EXPECT_EQ(ShownAt(Shot(), 80, 80), kRed);
  Drag({80, 130}, {130, 80});  // from below to the right: another quarter anticlockwise
  // The second drag starts at another angle, so the turn comes from the difference between its
  // start and end, added to the 90 degrees already there.
  EXPECT_NEAR(layer.Rotate, 180, 0.5);
  layer.Locked = true;
  Drag({130, 80}, {80, 30});
  EXPECT_NEAR(layer.Rotate, 180, 0.5);
}

TEST_F(ImageViewTest, TheSetWrittenLastTakesThePressAndAClaimedPointerStartsNothing) {
  MakeDocument(200, 200, kWhite);
  view_.SetCenter(false);
  Layer& layer = AddLayer(Bitmap(200, 200, 0x00000000), 0, 0, 200, 200);
  // Reads the layer anew at each call, so the checks below see its present position.
  const auto position = [&] { return QPoint(layer.PosX, layer.PosY); };
  view_.MouseInteractLayers = mlMoveLayers;
  view_.MouseInteractGeneral = miSelect;  // chosen after: selects
  Drag({10, 10}, {30, 20});
  EXPECT_EQ(view_.Selection(), QRect(QPoint(10, 10), QPoint(30, 20)));
  EXPECT_EQ(position(), QPoint(0, 0));
  view_.MouseInteractLayers = mlMoveLayers;  // chosen again: moves
  Drag({10, 10}, {30, 20});
  EXPECT_EQ(position(), QPoint(20, 10));
  view_.MouseInteractGeneral = 0;  // an empty set leaves the press to the other one
  Drag({30, 20}, {40, 20});
  EXPECT_EQ(position(), QPoint(30, 10));
  bool claimed = true;
  // The view asks this function about each drag, and the captured flag lets the test change the
  // answer between two of them.
  view_.PointerClaimed = [&] { return claimed; };
  Drag({40, 20}, {90, 90});
  EXPECT_EQ(position(), QPoint(30, 10));
  claimed = false;
  Drag({40, 20}, {50, 20});
  EXPECT_EQ(position(), QPoint(40, 10));
}

TEST_F(ImageViewTest, TheSelectionOutlineMarchesAndRepaintsOnlyItself) {
  MakeDocument(200, 150, kWhite);
  view_.SetCenter(false);
  const QImage plain = Shot();
  view_.MouseInteractGeneral = miSelect;
  Drag({20, 20}, {120, 90});
  const QRect chosen = view_.Selection();
  ASSERT_EQ(chosen, QRect(QPoint(20, 20), QPoint(120, 90)));
  const QImage first = Shot();
  // A click without a drag keeps the selection.
  Drag({60, 60}, {60, 60});
  EXPECT_EQ(view_.Selection(), chosen);
  Flush();
  PaintRecorder recorder(view_.viewport());
  // Two paints arrive without any input, so the view drives the moving outline by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.paints >= 2; }, 3000));
  // A band of 3 pixels on each side of the selection's edge. Taking it from the painted region
  // must leave nothing, or the animation would repaint more than the outline.
  const QRegion ring = QRegion(chosen.adjusted(-3, -3, 3, 3)) - chosen.adjusted(3, 3, -3, -3);
  EXPECT_TRUE((recorder.painted - ring).isEmpty());
  const QImage later = Shot();
  EXPECT_NE(later.copy(chosen.adjusted(-1, -1, 1, 1)), first.copy(chosen.adjusted(-1, -1, 1, 1)));
  // Two pixels in from the edge the picture must be the same at both moments; the copies above,
  // which include the outline, must differ.
  EXPECT_EQ(later.copy(chosen.adjusted(2, 2, -2, -2)), first.copy(chosen.adjusted(2, 2, -2, -2)));
  view_.Deselect();
  EXPECT_EQ(Shot(), plain);
}

// The selection (20, 10)-(39, 29) in a 100 x 80 document at 200 %, not centred: its screen
// rectangle is (40, 20)-(79, 59). A press inside moves it whole, on an edge or a corner moves
// that edge or those edges, elsewhere starts a new one; nothing leaves the document.
TEST_F(ImageViewTest, APressOnTheSelectionMovesOrResizesIt) {
  MakeDocument(100, 80, kWhite);
  view_.SetCenter(false);
  view_.SetZoom(200);
  view_.MouseInteractGeneral = miSelect;
  const QRect start(QPoint(20, 10), QPoint(39, 29));
  struct Case {
    const char* what;
    QPoint from, to;  // view client pixels
    QRect expected;
    Qt::CursorShape hover;
  };
  // Screen distances are halved at 200 %. The first move, by (20, -10), takes the corner from (20,
  // 10) to (30, 5). In the second the shift would leave the document, so the selection stops at
  // (0, 0) and keeps its 20 x 20 size. The left edge dragged by 60 lands at 20 + 30 = 50, beyond
  // the right edge, which at 39 becomes the new left one.
  const Case cases[] = {
      {"inside: moved",
       {60, 40},
       {80, 30},
       QRect(QPoint(30, 5), QPoint(49, 24)),
       Qt::SizeAllCursor},
      {"inside: kept in the document",
       {60, 40},
       {1, 1},
       QRect(QPoint(0, 0), QPoint(19, 19)),
       Qt::SizeAllCursor},
      {"right edge", {79, 40}, {99, 10}, QRect(QPoint(20, 10), QPoint(49, 29)), Qt::SizeHorCursor},
      {"left edge past the right one",
       {41, 40},
       {101, 40},
       QRect(QPoint(39, 10), QPoint(50, 29)),
       Qt::SizeHorCursor},
      {"bottom edge", {60, 61}, {60, 81}, QRect(QPoint(20, 10), QPoint(39, 39)), Qt::SizeVerCursor},
      {"top-left corner",
       {38, 18},
       {18, 8},
       QRect(QPoint(10, 5), QPoint(39, 29)),
       Qt::SizeFDiagCursor},
      {"bottom-right corner beyond the document",
       {80, 60},
       {400, 400},
       QRect(QPoint(20, 10), QPoint(99, 79)),
       Qt::SizeFDiagCursor},
      {"top-right corner",
       {79, 20},
       {89, 10},
       QRect(QPoint(20, 5), QPoint(44, 29)),
       Qt::SizeBDiagCursor},
      {"outside: a new selection",
       {120, 100},
       {140, 120},
       QRect(QPoint(60, 50), QPoint(70, 60)),
       Qt::ArrowCursor},
  };
  // The cursor the view falls back to where the pointer is not on the selection, as in the last
  // case.
  view_.SetViewCursor(Qt::ArrowCursor);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores the same selection for each case, so none depends on the result of the one before.
    view_.Select(start);
    // Hovers before any button is pressed, since the cursor has to announce what a press at this
    // point would do. (38, 18) lies 2 pixels outside the corner and still counts as on it.
    QTest::mouseMove(view_.viewport(), c.from);
    EXPECT_EQ(view_.viewport()->cursor().shape(), c.hover);
    Drag(c.from, c.to);
    EXPECT_EQ(view_.Selection(), c.expected);
  }
  // A drawing tool that has the pointer leaves the selection alone.
  view_.PointerClaimed = [] { return true; };
  view_.Select(start);
  Drag({60, 40}, {80, 30});
  EXPECT_EQ(view_.Selection(), start);
}

TEST_F(ImageViewTest, AScrolledViewShowsWhatAFreshCompositeShows) {
  MakeDocument(900, 700, kWhite);
  view_.SetBackgroundStyle(BackgroundStyle::Chessboard);
  view_.SetChessboardSize(5);
  view_.SetLayersDrawBox(true);
  view_.SetDisplayGrid(true);
  view_.SetZoom(400);
  Layer& layer = AddLayer(Patterned(60, 40), 3, 4, 90, 60);
  // A half transparent, turned layer, together with the frame and the grid, makes a misplaced
  // strip visible after scrolling.
  layer.Image.FillAlpha(128);
  layer.Rotate = 20;
  view_.Update();
  Shot();
  for (const QPoint& scroll : {QPoint(13, 7), QPoint(-5, 11), QPoint(0, -9), QPoint(250, 0)}) {
    // The steps are added to where the bars stand, so each one starts from the scrolled view that
    // the last one left, and an error that builds up would show.
    view_.horizontalScrollBar()->setValue(view_.horizontalScrollBar()->value() + scroll.x());
    view_.verticalScrollBar()->setValue(view_.verticalScrollBar()->value() + scroll.y());
    const QImage scrolled = Shot();
    // A changed board size forces the view to build its picture anew, and the second call restores
    // the look that the scrolled shot was taken with.
    view_.SetChessboardSize(6);  // a full recomposite, then back
    view_.SetChessboardSize(5);
    EXPECT_EQ(scrolled, Shot()) << scroll.x() << "," << scroll.y();
  }
}

TEST_F(ImageViewTest, GesturesFollowTheirSwitches) {
  MakeDocument(1000, 1000);
  Layer& layer = AddLayer(Bitmap(100, 100, kWhite), 0, 0, 100, 100);
  QWidget* vp = view_.viewport();
  const auto send = [&](QGesture* gesture) {
    // The event holds plain pointers to gestures that live in this test, so they are sent directly
    // and reused in later calls.
    QGestureEvent event({gesture});
    QCoreApplication::sendEvent(vp, &event);
  };
  QPinchGesture pinch;
  pinch.setChangeFlags(QPinchGesture::ScaleFactorChanged | QPinchGesture::RotationAngleChanged);
  pinch.setScaleFactor(2.0);
  pinch.setLastRotationAngle(10);
  pinch.setRotationAngle(40);  // 30 degrees clockwise
  pinch.setCenterPoint(vp->mapToGlobal(QPointF(100, 100)));
  QPanGesture pan;
  pan.setLastOffset({0, 0});
  pan.setOffset({-30, -20});

  // The switches have not been set yet, so neither gesture may change the zoom, the turn or the
  // scroll.
  send(&pinch);
  send(&pan);
  EXPECT_EQ(view_.Zoom(), 100);
  EXPECT_EQ(layer.Rotate, 0);
  EXPECT_EQ(view_.horizontalScrollBar()->value(), 0);

  view_.Gestures = ViewGestures{.Pan = true, .Zoom = true, .LayerRotate = true};
  send(&pinch);
  EXPECT_EQ(view_.Zoom(), 200);
  EXPECT_EQ(view_.XScr2Bmp(100), 100);  // about the pinch's centre
  // The pinch turns clockwise by 40 - 10 = 30 degrees while Rotate counts anticlockwise, so 0 - 30
  // becomes 330.
  EXPECT_DOUBLE_EQ(layer.Rotate, 330);
  const int scrolled = view_.horizontalScrollBar()->value();
  send(&pan);
  // The content follows the fingers: an offset of -30 scrolls 30 pixels further to the right.
  EXPECT_EQ(view_.horizontalScrollBar()->value(), scrolled + 30);
  layer.Locked = true;
  // The switch for turning is still on, so the lock alone has to hold the layer at 330 degrees.
  send(&pinch);
  EXPECT_DOUBLE_EQ(layer.Rotate, 330);
}
}  // namespace
