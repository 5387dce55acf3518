// A dab's damage (21 x 21) and the view's Update with its repaint, on an 8192 x 8192 and a
// 1024 x 1024 document at 100 %: the view must not do whole-image work per update.
#include "bench_support.h"

namespace {
void SetSide(Layer& layer, int side, QRgb fill) {
  layer.Image = Bitmap(side, side, fill);
  layer.Width = layer.Height = side;
}

// Seconds per dab on a background with a transparent drawing layer of side x side.
double SecondsPerDab(int side) {
  Document document;
  ImageView view(document);
  view.resize(800, 600);
  view.show();
  SetSide(view.Layers()[0], side, 0xFFF0F0F0);
  SetSide(view.Layers()[view.LayersAdd()], side, 0x00000000);
  view.Update();
  QCoreApplication::processEvents();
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
}  // namespace
