/*
 * Builds the View menu and turns its items into zoom changes on the view or clicks on the window's
 * own controls. A zoom step reads the current zoom, looks up the neighbouring rung of a fixed
 * ladder and sets it through ZoomTo, which leaves fit mode first. The object is a child of the
 * menu and is deleted with it; the Fit button and the Grid check box are only borrowed.
 */
#include "view/view_menu.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <array>

#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"

namespace {
// The usual zooms, in percent; the top is the track bar's end.
constexpr std::array<double, 21> kZoomLadder = {
    1, 2, 3, 5, 8, 12, 17, 25, 33, 50, 67, 100, 150, 200, 300, 400, 600, 800, 1200, 1600, 3000};

QAction* AddItem(QMenu* menu, const QString& caption, const QString& hint,
                 const QList<QKeySequence>& keys) {
  QAction* item = menu->addAction(caption);
  item->setToolTip(hint);
  item->setStatusTip(hint);
  item->setShortcuts(keys);
  return item;
}
}  // namespace

// Finds the first rung strictly greater than zoom, which needs the ladder sorted upwards: 100
// gives 150, and so does 110. From 3000 on it stays at 3000.
double ViewMenu::ZoomStepAbove(double zoom) {
  const auto above = std::upper_bound(kZoomLadder.begin(), kZoomLadder.end(), zoom);
  return above == kZoomLadder.end() ? kZoomLadder.back() : *above;
}

// lower_bound finds the first rung not less than zoom, so the one before it is strictly smaller:
// 100 gives 67, 110 gives 100. At 1 or less it stays at 1.
double ViewMenu::ZoomStepBelow(double zoom) {
  const auto below = std::lower_bound(kZoomLadder.begin(), kZoomLadder.end(), zoom);
  return below == kZoomLadder.begin() ? kZoomLadder.front() : *(below - 1);
}

ViewMenu::ViewMenu(const CommandContext& context, QMenu* menu, QPushButton* fitButton,
                   QCheckBox* gridBox)
    : QObject(menu), context_(context), fit_(fitButton), grid_(gridBox) {
  // A QMenu does not show its items' tool tips unless told to.
  menu->setToolTipsVisible(true);
  // The second key lets Ctrl and the plus key work without Shift on layouts where plus shares its
  // key with the equals sign.
  ZoomIn1 =
      AddItem(menu, "Zoom &In", "Show the picture larger",
              {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  ZoomOut1 = AddItem(menu, "Zoom &Out", "Show the picture smaller",
                     {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  ActualSize1 = AddItem(menu, "&Actual Size", "One picture pixel to one screen pixel",
                        {QKeySequence(Qt::CTRL | Qt::Key_0)});
  Fit2 = AddItem(menu, "&Fit", "Fit the whole picture into the window",
                 {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_0)});
  menu->addSeparator();
  ShowGrid1 = AddItem(menu, "Show &Grid", "Show or hide the pixel grid",
                      {QKeySequence(Qt::CTRL | Qt::Key_Apostrophe)});
  ShowGrid1->setCheckable(true);
  // The check box reports only later changes, so the starting mark is copied here.
  ShowGrid1->setChecked(grid_->isChecked());

  const auto on = [this](QAction* item, void (ViewMenu::*command)()) {
    connect(item, &QAction::triggered, this, Guarded([this, command] { (this->*command)(); }));
  };
  on(ZoomIn1, &ViewMenu::ZoomIn);
  on(ZoomOut1, &ViewMenu::ZoomOut);
  on(ActualSize1, &ViewMenu::ActualSize);
  on(Fit2, &ViewMenu::Fit);
  // The check box is the one state: the item only mirrors it and works it.
  connect(ShowGrid1, &QAction::triggered, grid_, &QCheckBox::setChecked);
  // The pair cannot loop: setChecked does not emit triggered, and toggled comes only when the
  // state really changes.
  connect(grid_, &QCheckBox::toggled, ShowGrid1, &QAction::setChecked);
}

void ViewMenu::ZoomTo(double percent) {
  // Clicking Fit off puts the zoom to 100 % and frees the track bar; the zoom asked for follows.
  if (fit_->isChecked()) fit_->click();
  context_.view.SetZoom(percent);
}

// The step is worked out before ZoomTo turns Fit off and the zoom goes to 100: from a fitted 40 %
// this leads to 50, not 150.
void ViewMenu::ZoomIn() {
  ZoomTo(ZoomStepAbove(context_.view.Zoom()));
}

void ViewMenu::ZoomOut() {
  ZoomTo(ZoomStepBelow(context_.view.Zoom()));
}

void ViewMenu::ActualSize() {
  ZoomTo(100);
}

// A click on a checked button would switch fit off, so choosing Fit again does nothing.
void ViewMenu::Fit() {
  if (!fit_->isChecked()) fit_->click();
}
