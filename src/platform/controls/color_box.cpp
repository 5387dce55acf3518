/*
 * Fills a combo box with colours stored as item data and keeps its own record of the selected row.
 * A user's choice goes through userChose, which either selects the row or asks for a colour; code
 * goes through SetSelected. Both end in select, which keeps the record and the combo box's current
 * row in step. Rows run in a fixed order: the custom entry, the custom colours with the newest
 * first, then the named colours, whose indices therefore shift as custom colours are added.
 */
#include "platform/controls/color_box.h"

#include <QPainter>
#include <QPixmap>
#include <utility>

#include "platform/controls/dialogs.h"
#include "platform/controls/swatch.h"

namespace {
constexpr int kCustomEntry = 0;
constexpr int kFirstCustomColor = 1;
constexpr int kVisibleEntries = 12;

// The order here is the order in the list.
const std::pair<TColor, const char*> kNamedColors[] = {
    {clBlack, "Black"},
    {clMaroon, "Maroon"},
    {clGreen, "Green"},
    {clOlive, "Olive"},
    {clNavy, "Navy"},
    {clPurple, "Purple"},
    {clTeal, "Teal"},
    {clGray, "Gray"},
    {clSilver, "Silver"},
    {clRed, "Red"},
    {clLime, "Lime"},
    {clYellow, "Yellow"},
    {clBlue, "Blue"},
    {clFuchsia, "Fuchsia"},
    {clAqua, "Aqua"},
    {clWhite, "White"},
    {clMoneyGreen, "Money Green"},
    {clSkyBlue, "Sky Blue"},
    {clCream, "Cream"},
    {clMedGray, "Medium Gray"},
    {clScrollBar, "Scroll Bar"},
    {clBackground, "Background"},
    {clActiveCaption, "Active Caption"},
    {clInactiveCaption, "Inactive Caption"},
    {clMenu, "Menu"},
    {clWindow, "Window"},
    {clWindowFrame, "Window Frame"},
    {clMenuText, "Menu Text"},
    {clWindowText, "Window Text"},
    {clCaptionText, "Caption Text"},
    {clActiveBorder, "Active Border"},
    {clInactiveBorder, "Inactive Border"},
    {clAppWorkSpace, "Application Workspace"},
    {clHighlight, "Highlight"},
    {clHighlightText, "Highlight Text"},
    {clBtnFace, "Button Face"},
    {clBtnShadow, "Button Shadow"},
    {clGrayText, "Gray Text"},
    {clBtnText, "Button Text"},
    {clInactiveCaptionText, "Inactive Caption Text"},
    {clBtnHighlight, "Button Highlight"},
    {cl3DDkShadow, "3D Dark Shadow"},
    {cl3DLight, "3D Light"},
    {clInfoText, "Info Text"},
    {clInfoBk, "Info Background"},
    {clHotLight, "Hot Light"},
    {clGradientActiveCaption, "Gradient Active Caption"},
    {clGradientInactiveCaption, "Gradient Inactive Caption"},
    {clMenuHighlight, "Menu Highlight"},
    {clMenuBar, "Menu Bar"},
};

QIcon SwatchIcon(TColor color) {
  QPixmap pixmap(14, 14);
  pixmap.fill(ColorToQColor(color));
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so 14 by 14 is
  // shrunk to 13 by 13 to keep the right and bottom edges on the pixmap.
  painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
  return QIcon(pixmap);
}
}  // namespace

ColorBox::ColorBox(QWidget* parent) : QComboBox(parent) {
  setMaxVisibleItems(kVisibleEntries);
  // Keep the list a scrolling list so that the number of visible entries holds in every style.
  setStyleSheet("QComboBox { combobox-popup: 0; }");
  addItem("Custom...");
  for (const auto& [color, name] : kNamedColors) addColor(color, name);
  select(indexOf(clBlack));
  connect(this, &QComboBox::activated, this, &ColorBox::userChose);
}

TColor ColorBox::Selected() const {
  // Reads selected_ rather than the current row, because the current row is the custom entry,
  // which holds no colour, while the user is being asked for one.
  return itemData(selected_).value<TColor>();
}

void ColorBox::SetSelected(TColor color) {
  const int index = indexOf(color);
  select(index >= 0 ? index : addCustomColor(color));
}

void ColorBox::userChose(int index) {
  if (index != kCustomEntry) {
    select(index);
    emit Change();
    return;
  }
  const std::optional<TColor> chosen = TheDialogs().ChooseColor(window(), Selected());
  if (!chosen) {
    // Cancelled: the combo box already shows the custom entry, so it is put back on the row
    // selected before, and Change is not raised.
    select(selected_);
    return;
  }
  SetSelected(*chosen);
  emit Change();
}

int ColorBox::indexOf(TColor color) const {
  // The search starts after the custom entry, which carries no colour. Values are compared
  // exactly, so a system colour and a plain colour that looks the same are different entries.
  for (int i = kFirstCustomColor; i < count(); ++i)
    if (itemData(i).value<TColor>() == color) return i;
  return -1;
}

int ColorBox::addCustomColor(TColor color) {
  // When full, the oldest custom colour goes first: with 16 of them the count drops to 15 and row
  // 1 + 15 = 16, the last custom row, is removed. Rows move here without selected_ being updated,
  // so the caller must select the returned row.
  if (custom_count_ == kMaxCustomColors) removeItem(kFirstCustomColor + --custom_count_);
  insertItem(kFirstCustomColor, SwatchIcon(color), ColorHexText(color), QVariant::fromValue(color));
  ++custom_count_;
  return kFirstCustomColor;
}

void ColorBox::addColor(TColor color, const QString& name) {
  addItem(SwatchIcon(color), name, QVariant::fromValue(color));
}

void ColorBox::select(int index) {
  selected_ = index;
  setCurrentIndex(index);
}
