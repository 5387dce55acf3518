#pragma once
// Colour values as the drawing code handles them.
//
// A TColor is red + 256 * green + 65536 * blue. Values with the high byte 0xFF are system
// colours (index in the low byte); they are resolved through one fixed table so that what
// reaches pixels and files never depends on the desktop theme.
#include <QColor>
#include <QRgb>
#include <cstdint>

using TColor = std::int32_t;

constexpr TColor RGBToColor(int r, int g, int b) {
  return r | (g << 8) | (b << 16);
}
constexpr int RedOf(TColor c) {
  return c & 0xFF;
}
constexpr int GreenOf(TColor c) {
  return (c >> 8) & 0xFF;
}
constexpr int BlueOf(TColor c) {
  return (c >> 16) & 0xFF;
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor SystemColor(int index) {
  return static_cast<TColor>(0xFF000000u | unsigned(index));
}
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

constexpr bool IsSystemColor(TColor c) {
  return (static_cast<std::uint32_t>(c) >> 24) == 0xFF;
}

// Plain RGB of any colour: system colours through the fixed table, clNone and clDefault
// (and unknown indices) as black, everything else with its high byte dropped.
TColor ColorToRGB(TColor c);

// The grey whose red, green and blue are all v: the colour in which alpha channels are painted.
constexpr TColor AlphaGrey(int v) {
  return RGBToColor(v, v, v);
}

// Conversions to and from Qt's 0xAARRGGBB values (the alpha byte is not part of a TColor).
QRgb ColorToQRgb(TColor c, int alpha = 255);
QColor ColorToQColor(TColor c, int alpha = 255);
constexpr TColor QRgbToColor(QRgb rgb) {
  return RGBToColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// Source-over of non-premultiplied 0xAARRGGBB pixels: source drawn over destination with its
// own alpha. Where both are fully transparent the destination's colour stays.
QRgb SourceOver(QRgb source, QRgb destination);
