// The image view's repaints: a dab's damage on an 8192 x 8192 against a 1024 x 1024 document;
// a whole repaint of a 1920 x 1080 view of a two-layer 8192 x 8192 document at every zoom from
// 5 % to 3000 % against the same at 100 %; and the steps of panning and wheel zooming against
// that whole repaint. The view must not do whole-image work per update, and zooming out must
// sample the screen instead of reading every bitmap pixel.
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <string>

#include "bench_support.h"

namespace {
void SetSide(Layer& layer, int side, QRgb fill) {
  layer.Image = Bitmap(side, side, fill);
  layer.Width = layer.Height = side;
}

// A shown view of a background with a drawing layer over it, both side x side; the drawing
// layer holds a few opaque strokes and is transparent elsewhere.
class ViewOfTwoLayers {
 public:
  ViewOfTwoLayers(int side, const QSize& viewport) : view_(document_) {
    view_.setFrameShape(QFrame::NoFrame);
    view_.resize(viewport);
    view_.show();
    if (!QTest::qWaitForWindowExposed(&view_)) qFatal("the view was not shown");
    SetSide(view_.Layers()[0], side, 0xFFF0F0F0);
    Layer& drawing = view_.Layers()[view_.LayersAdd()];
    SetSide(drawing, side, 0x00000000);
    for (int i = 0; i < 64; ++i)
      drawing.Image.FillRect(QRect(i * side / 64, i * side / 80, side / 10, 24), 0xC00000FF);
    view_.Update();
    Repaint();
  }
  ImageView& View() { return view_; }
  void Repaint() { view_.viewport()->repaint(); }

 private:
  Document document_;
  ImageView view_;
};

// Seconds per dab on a background with a transparent drawing layer of side x side.
double SecondsPerDab(int side) {
  ViewOfTwoLayers fixture(side, QSize(800, 600));
  ImageView& view = fixture.View();
  Bitmap& drawing = view.IEBitmap();
  return SecondsPerCall(400, [&](int i) {
    drawing.FillRect(QRect(20 + (i * 7) % 500, 20 + (i * 3) % 400, 21, 21), 0xC00000FF);
    view.Update();
    QCoreApplication::processEvents();  // the repaint of the damaged area
  });
}

void BM_ViewDabLargeVsSmall(benchmark::State& state) {
  ReportLargeVsSmall(state, SecondsPerDab);
}
BENCHMARK(BM_ViewDabLargeVsSmall)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kRepaints = 20;
const QSize kFullHd(1920, 1080);

// Seconds per whole repaint at a zoom: each step changes the zoom by a hair, so that the view
// composes everything anew, and paints.
double SecondsPerRepaint(ViewOfTwoLayers& fixture, double zoom) {
  ImageView& view = fixture.View();
  view.SetZoom(zoom);
  // The middle of the document, so that the zoomed-in views show the strokes' part of it.
  view.CenterImage();
  fixture.Repaint();
  return SecondsPerCall(kRepaints, [&](int i) {
    view.SetZoom(zoom * (i % 2 == 0 ? 1.000001 : 1.0));
    fixture.Repaint();
  });
}

void BM_ViewRepaintAtEveryZoomVs100(benchmark::State& state) {
  const double zooms[] = {5, 10, 25, 50, 75, 150, 200, 400, 800, 1600, 3000};
  double worst = 0;
  double atHundred = 0;
  for (auto _ : state) {
    ViewOfTwoLayers fixture(kLargeSide, kFullHd);
    atHundred = SecondsPerRepaint(fixture, 100);
    for (const double zoom : zooms) {
      const double ratio = SecondsPerRepaint(fixture, zoom) / atHundred;
      state.counters["ratio_" + std::to_string(static_cast<int>(zoom))] = ratio;
      worst = std::max(worst, ratio);
    }
  }
  state.counters["us_at_100"] = atHundred * 1e6;
  state.counters["worst_ratio"] = worst;
}
BENCHMARK(BM_ViewRepaintAtEveryZoomVs100)->Iterations(1)->Unit(benchmark::kMillisecond);

// A drag or a wheel notch, with the repaint it causes, against a whole repaint at 100 %.
void BM_ViewPanAndWheelZoomVsRepaint(benchmark::State& state) {
  double pan = 0;
  double wheel = 0;
  double whole = 0;
  for (auto _ : state) {
    ViewOfTwoLayers fixture(kLargeSide, kFullHd);
    ImageView& view = fixture.View();
    whole = SecondsPerRepaint(fixture, 100);
    QScrollBar* horizontal = view.horizontalScrollBar();
    QScrollBar* vertical = view.verticalScrollBar();
    pan = SecondsPerCall(kRepaints * 5, [&](int i) {
      const int step = i % 2 == 0 ? 24 : -16;
      horizontal->setValue(horizontal->value() + step);
      vertical->setValue(vertical->value() + step / 2);
      fixture.Repaint();
    });
    view.MouseInteractGeneral = miZoom;
    const QPointF pointer(900, 500);
    wheel = SecondsPerCall(kRepaints, [&](int i) {
      QWheelEvent notch(pointer, view.viewport()->mapToGlobal(pointer), {},
                        {0, i % 2 == 0 ? 120 : -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(view.viewport(), &notch);
      fixture.Repaint();
    });
  }
  state.counters["us_repaint_100"] = whole * 1e6;
  state.counters["pan_ratio"] = pan / whole;
  state.counters["wheel_ratio"] = wheel / whole;
}
BENCHMARK(BM_ViewPanAndWheelZoomVsRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);

// A turned drawing layer against the same layer unturned, both at 100 %.
void BM_ViewTurnedLayerVsPlain(benchmark::State& state) {
  double plain = 0;
  double turned = 0;
  for (auto _ : state) {
    ViewOfTwoLayers fixture(kLargeSide, kFullHd);
    plain = SecondsPerRepaint(fixture, 100);
    fixture.View().Layers()[1].Rotate = 30;
    fixture.View().Update();
    turned = SecondsPerRepaint(fixture, 100);
  }
  state.counters["us_plain"] = plain * 1e6;
  state.counters["ratio"] = turned / plain;
}
BENCHMARK(BM_ViewTurnedLayerVsPlain)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
