// Build-time tool: renders the program's SVG icon to a square PNG for the icon theme's
// fixed-size folders. Usage: tarnwick_icon_png SVG SIZE OUTPUT
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tarnwick_icon_png SVG SIZE OUTPUT\n");
    return 2;
  }
  // The renderer may need fonts, hence an application; no display is needed to paint an image.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int appArgc = 1;
  QGuiApplication app(appArgc, argv);
  QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
  bool sizeOk = false;
  const int size = QString::fromLocal8Bit(argv[2]).toInt(&sizeOk);
  if (!svg.isValid() || !sizeOk || size <= 0) {
    std::fprintf(stderr, "tarnwick_icon_png: cannot render %s at %s px\n", argv[1], argv[2]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    svg.render(&painter);
  }
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "tarnwick_icon_png: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
