#include "platform/imaging/color.h"

#include <array>

namespace {
// The classic default values of the system colours, as #RRGGBB.
constexpr std::array<std::uint32_t, 31> kSystemColors = {
    0xC8C8C8,  // scroll bar
    0x000000,  // desktop
    0x99B4D1,  // active caption
    0xBFCDDB,  // inactive caption
    0xF0F0F0,  // menu
    0xFFFFFF,  // window
    0x646464,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0x000000,  // caption text
    0xB4B4B4,  // active border
    0xF4F7FC,  // inactive border
    0xABABAB,  // application workspace
    0x0078D7,  // highlight
    0xFFFFFF,  // highlight text
    0xF0F0F0,  // button face
    0xA0A0A0,  // button shadow
    0x6D6D6D,  // grey text
    0x000000,  // button text
    0x000000,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x696969,  // 3D dark shadow
    0xE3E3E3,  // 3D light
    0x000000,  // info text
    0xFFFFE1,  // info background
    0x000000,  // unused index
    0x0066CC,  // hot light
    0xB9D1EA,  // gradient active caption
    0xD7E4F2,  // gradient inactive caption
    0x3399FF,  // menu highlight
    0xF0F0F0,  // menu bar
};
}  // namespace

TColor ColorToRGB(TColor c) {
  if (c == clNone || c == clDefault) return clBlack;
  if (IsSystemColor(c)) {
    const unsigned index = static_cast<std::uint32_t>(c) & 0xFF;
    if (index >= kSystemColors.size()) return clBlack;
    const std::uint32_t rgb = kSystemColors[index];
    return RGBToColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  }
  return c & 0xFFFFFF;
}

QRgb ColorToQRgb(TColor c, int alpha) {
  const TColor rgb = ColorToRGB(c);
  return qRgba(RedOf(rgb), GreenOf(rgb), BlueOf(rgb), alpha);
}

QColor ColorToQColor(TColor c, int alpha) {
  return QColor::fromRgba(ColorToQRgb(c, alpha));
}

QRgb SourceOver(QRgb source, QRgb destination) {
  const int sa = qAlpha(source);
  if (sa == 255) return source;
  if (sa == 0) return destination;
  const int da = qAlpha(destination);
  const int alpha255 = sa * 255 + da * (255 - sa);
  const auto mix = [&](int s, int d) {
    return (s * sa * 255 + d * da * (255 - sa) + alpha255 / 2) / alpha255;
  };
  return qRgba(mix(qRed(source), qRed(destination)), mix(qGreen(source), qGreen(destination)),
               mix(qBlue(source), qBlue(destination)), (alpha255 + 127) / 255);
}
