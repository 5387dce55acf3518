// Colour names: the toolkit's named colours, written without their "cl" prefix.
#include "app/status/color_text.h"

#include <array>

namespace {

// One row of the lookup table, a plain aggregate so that the whole table can be a compile-time
// constant. The array deduces its length from the rows, so adding a colour needs no count to be
// changed, only a place in the order that suits the first-match rule.
struct NamedColor {
  // Held without the "cl" prefix, which ColorToIdent puts in front and ColorToText takes off
  // again. A row that carried the prefix itself would still show one "cl" in the final text. The
  // text is read as Latin-1, so plain ASCII names are needed here.
  const char* name;
  // In the toolkit's own byte order, with red in the lowest byte. Rows may share a value, as Aqua
  // and Cyan do; the later one is then never returned by the search.
  TColor value;
};

// Turns the usual web notation, red in the highest byte, into a TColor, so that the table can be
// checked against a CSS colour list digit by digit. A web value written into a row without this
// call would have red and blue swapped and would match the wrong colour.
constexpr TColor Css(unsigned rrggbb) {
  // Each shift brings one channel down to the low byte and the mask drops the others. 0xF0F8FF
  // splits into red 0xF0, green 0xF8 and blue 0xFF, which make the colour value 0x00FFF8F0.
  return RGBToColor((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF);
}

// In matching order: the first name with the right value wins, so Aqua beats Cyan, Fuchsia
// beats Magenta and every name written with "gray" beats its "grey" twin.
constexpr std::array kNamedColors = {
    NamedColor{"Black", clBlack},
    NamedColor{"Maroon", clMaroon},
    NamedColor{"Green", clGreen},
    NamedColor{"Olive", clOlive},
    NamedColor{"Navy", clNavy},
    NamedColor{"Purple", clPurple},
    NamedColor{"Teal", clTeal},
    NamedColor{"Gray", clGray},
    NamedColor{"Silver", clSilver},
    NamedColor{"Red", clRed},
    NamedColor{"Lime", clLime},
    NamedColor{"Yellow", clYellow},
    NamedColor{"Blue", clBlue},
    NamedColor{"Fuchsia", clFuchsia},
    NamedColor{"Aqua", clAqua},
    NamedColor{"White", clWhite},
    NamedColor{"MoneyGreen", clMoneyGreen},
    NamedColor{"SkyBlue", clSkyBlue},
    NamedColor{"Cream", clCream},
    NamedColor{"MedGray", clMedGray},
    NamedColor{"Aliceblue", Css(0xF0F8FF)},
    NamedColor{"Antiquewhite", Css(0xFAEBD7)},
    NamedColor{"Aquamarine", Css(0x7FFFD4)},
    NamedColor{"Azure", Css(0xF0FFFF)},
    NamedColor{"Beige", Css(0xF5F5DC)},
    NamedColor{"Bisque", Css(0xFFE4C4)},
    NamedColor{"Blanchedalmond", Css(0xFFEBCD)},
    NamedColor{"Blueviolet", Css(0x8A2BE2)},
    NamedColor{"Brown", Css(0xA52A2A)},
    NamedColor{"Burlywood", Css(0xDEB887)},
    NamedColor{"Cadetblue", Css(0x5F9EA0)},
    NamedColor{"Chartreuse", Css(0x7FFF00)},
    NamedColor{"Chocolate", Css(0xD2691E)},
    NamedColor{"Coral", Css(0xFF7F50)},
    NamedColor{"Cornflowerblue", Css(0x6495ED)},
    NamedColor{"Cornsilk", Css(0xFFF8DC)},
    NamedColor{"Crimson", Css(0xDC143C)},
    NamedColor{"Cyan", Css(0x00FFFF)},
    NamedColor{"Darkblue", Css(0x00008B)},
    NamedColor{"Darkcyan", Css(0x008B8B)},
    NamedColor{"Darkgoldenrod", Css(0xB8860B)},
    NamedColor{"Darkgray", Css(0xA9A9A9)},
    NamedColor{"Darkgreen", Css(0x006400)},
    NamedColor{"Darkgrey", Css(0xA9A9A9)},
    NamedColor{"Darkkhaki", Css(0xBDB76B)},
    NamedColor{"Darkmagenta", Css(0x8B008B)},
    NamedColor{"Darkolivegreen", Css(0x556B2F)},
    NamedColor{"Darkorange", Css(0xFF8C00)},
    NamedColor{"Darkorchid", Css(0x9932CC)},
    NamedColor{"Darkred", Css(0x8B0000)},
    NamedColor{"Darksalmon", Css(0xE9967A)},
    NamedColor{"Darkseagreen", Css(0x8FBC8F)},
    NamedColor{"Darkslateblue", Css(0x483D8B)},
    NamedColor{"Darkslategray", Css(0x2F4F4F)},
    NamedColor{"Darkslategrey", Css(0x2F4F4F)},
    NamedColor{"Darkturquoise", Css(0x00CED1)},
    NamedColor{"Darkviolet", Css(0x9400D3)},
    NamedColor{"Deeppink", Css(0xFF1493)},
    NamedColor{"Deepskyblue", Css(0x00BFFF)},
    NamedColor{"Dimgray", Css(0x696969)},
    NamedColor{"Dimgrey", Css(0x696969)},
    NamedColor{"Dodgerblue", Css(0x1E90FF)},
    NamedColor{"Firebrick", Css(0xB22222)},
    NamedColor{"Floralwhite", Css(0xFFFAF0)},
    NamedColor{"Forestgreen", Css(0x228B22)},
    NamedColor{"Gainsboro", Css(0xDCDCDC)},
    NamedColor{"Ghostwhite", Css(0xF8F8FF)},
    NamedColor{"Gold", Css(0xFFD700)},
    NamedColor{"Goldenrod", Css(0xDAA520)},
    NamedColor{"Greenyellow", Css(0xADFF2F)},
    NamedColor{"Grey", Css(0x808080)},
    NamedColor{"Honeydew", Css(0xF0FFF0)},
    NamedColor{"Hotpink", Css(0xFF69B4)},
    NamedColor{"Indianred", Css(0xCD5C5C)},
    NamedColor{"Indigo", Css(0x4B0082)},
    NamedColor{"Ivory", Css(0xFFFFF0)},
    NamedColor{"Khaki", Css(0xF0E68C)},
    NamedColor{"Lavender", Css(0xE6E6FA)},
    NamedColor{"Lavenderblush", Css(0xFFF0F5)},
    NamedColor{"Lawngreen", Css(0x7CFC00)},
    NamedColor{"Lemonchiffon", Css(0xFFFACD)},
    NamedColor{"Lightblue", Css(0xADD8E6)},
    NamedColor{"Lightcoral", Css(0xF08080)},
    NamedColor{"Lightcyan", Css(0xE0FFFF)},
    NamedColor{"Lightgoldenrodyellow", Css(0xFAFAD2)},
    NamedColor{"Lightgray", Css(0xD3D3D3)},
    NamedColor{"Lightgreen", Css(0x90EE90)},
    NamedColor{"Lightgrey", Css(0xD3D3D3)},
    NamedColor{"Lightpink", Css(0xFFB6C1)},
    NamedColor{"Lightsalmon", Css(0xFFA07A)},
    NamedColor{"Lightseagreen", Css(0x20B2AA)},
    NamedColor{"Lightskyblue", Css(0x87CEFA)},
    NamedColor{"Lightslategray", Css(0x778899)},
    NamedColor{"Lightslategrey", Css(0x778899)},
    NamedColor{"Lightsteelblue", Css(0xB0C4DE)},
    NamedColor{"Lightyellow", Css(0xFFFFE0)},
    NamedColor{"Limegreen", Css(0x32CD32)},
    NamedColor{"Linen", Css(0xFAF0E6)},
    NamedColor{"Magenta", Css(0xFF00FF)},
    NamedColor{"Mediumaquamarine", Css(0x66CDAA)},
    NamedColor{"Mediumblue", Css(0x0000CD)},
    NamedColor{"Mediumorchid", Css(0xBA55D3)},
    NamedColor{"Mediumpurple", Css(0x9370DB)},
    NamedColor{"Mediumseagreen", Css(0x3CB371)},
    NamedColor{"Mediumslateblue", Css(0x7B68EE)},
    NamedColor{"Mediumspringgreen", Css(0x00FA9A)},
    NamedColor{"Mediumturquoise", Css(0x48D1CC)},
    NamedColor{"Mediumvioletred", Css(0xC71585)},
    NamedColor{"Midnightblue", Css(0x191970)},
    NamedColor{"Mintcream", Css(0xF5FFFA)},
    NamedColor{"Mistyrose", Css(0xFFE4E1)},
    NamedColor{"Moccasin", Css(0xFFE4B5)},
    NamedColor{"Navajowhite", Css(0xFFDEAD)},
    NamedColor{"Oldlace", Css(0xFDF5E6)},
    NamedColor{"Olivedrab", Css(0x6B8E23)},
    NamedColor{"Orange", Css(0xFFA500)},
    NamedColor{"Orangered", Css(0xFF4500)},
    NamedColor{"Orchid", Css(0xDA70D6)},
    NamedColor{"Palegoldenrod", Css(0xEEE8AA)},
    NamedColor{"Palegreen", Css(0x98FB98)},
    NamedColor{"Paleturquoise", Css(0xAFEEEE)},
    NamedColor{"Palevioletred", Css(0xDB7093)},
    NamedColor{"Papayawhip", Css(0xFFEFD5)},
    NamedColor{"Peachpuff", Css(0xFFDAB9)},
    NamedColor{"Peru", Css(0xCD853F)},
    NamedColor{"Pink", Css(0xFFC0CB)},
    NamedColor{"Plum", Css(0xDDA0DD)},
    NamedColor{"Powderblue", Css(0xB0E0E6)},
    NamedColor{"Rebeccapurple", Css(0x663399)},
    NamedColor{"Rosybrown", Css(0xBC8F8F)},
    NamedColor{"Royalblue", Css(0x4169E1)},
    NamedColor{"Saddlebrown", Css(0x8B4513)},
    NamedColor{"Salmon", Css(0xFA8072)},
    NamedColor{"Sandybrown", Css(0xF4A460)},
    NamedColor{"Seagreen", Css(0x2E8B57)},
    NamedColor{"Seashell", Css(0xFFF5EE)},
    NamedColor{"Sienna", Css(0xA0522D)},
    NamedColor{"Slateblue", Css(0x6A5ACD)},
    NamedColor{"Slategray", Css(0x708090)},
    NamedColor{"Slategrey", Css(0x708090)},
    NamedColor{"Snow", Css(0xFFFAFA)},
    NamedColor{"Springgreen", Css(0x00FF7F)},
    NamedColor{"Steelblue", Css(0x4682B4)},
    NamedColor{"Tan", Css(0xD2B48C)},
    NamedColor{"Thistle", Css(0xD8BFD8)},
    NamedColor{"Tomato", Css(0xFF6347)},
    NamedColor{"Turquoise", Css(0x40E0D0)},
    NamedColor{"Violet", Css(0xEE82EE)},
    NamedColor{"Wheat", Css(0xF5DEB3)},
    NamedColor{"Whitesmoke", Css(0xF5F5F5)},
    NamedColor{"Yellowgreen", Css(0x9ACD32)},
};

// The colour's identifier as the toolkit writes it: "clRed", or "$" and the value in hex.
QString ColorToIdent(TColor color) {
  // A linear search from the top, which is what gives the table's order its meaning: sorting the
  // rows or searching them another way could change which of two twin names is shown. A colour
  // without a name costs a full pass, and the pointer readouts ask for a name at every update.
  for (const NamedColor& named : kNamedColors) {
    // The whole value is compared, not just its three colour bytes, so there is no nearest-colour
    // matching: a colour one step away from Red in a single channel gets the hexadecimal form.
    if (named.value == color) return QStringLiteral("cl") + QLatin1String(named.name);
  }
  // The cast to an unsigned 32-bit value keeps a minus sign out of the text and limits it to eight
  // digits. Padding restores the leading zeros that the number conversion leaves out: red 0x12,
  // green 0x34 and blue 0x56 make 0x563412, which becomes "00563412" and then "$00563412". The
  // digits read blue, green, red, the reverse of the web notation used in the table.
  return QStringLiteral("$") +
         QString::number(static_cast<quint32>(color), 16).rightJustified(8, QChar('0')).toUpper();
}

}  // namespace

// Works on the finished identifier, so named and unnamed colours take the same path and only the
// prefix is treated differently.
QString ColorToText(TColor color) {
  QString t = ColorToIdent(color);
  // Tells the two forms of identifier apart. A named one starts with "cl", so removing two
  // characters from the front turns "clRed" into "Red". The other form holds "$" and hexadecimal
  // digits, and as L is not such a digit it cannot contain "cl" and stays whole.
  if (t.contains(QStringLiteral("cl"), Qt::CaseInsensitive)) t.remove(0, 2);
  return t;
}
