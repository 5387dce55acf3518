#pragma once
// The View menu: zoom steps, actual size, fit and the pixel grid, with their keys. Every zoom
// goes through the view's zoom, so the view-change chain moves the track bar and the readouts
// as a zoom from the track bar does; Fit and the grid work the window's own Fit button and
// Grid check box, so that those show the state.
#include <QObject>

#include "documents/command_context.h"

class QAction;
class QCheckBox;
class QMenu;
class QPushButton;

class ViewMenu : public QObject {
  Q_OBJECT

 public:
  // Fills menu; fitButton is the checkable Fit button, gridBox the Grid check box.
  ViewMenu(const CommandContext& context, QMenu* menu, QPushButton* fitButton, QCheckBox* gridBox);

  // The zoom one step up or down the ladder of usual zooms from zoom (percent).
  static double ZoomStepAbove(double zoom);
  static double ZoomStepBelow(double zoom);

  void ZoomIn();
  void ZoomOut();
  void ActualSize();
  void Fit();

  QAction* ZoomIn1 = nullptr;
  QAction* ZoomOut1 = nullptr;
  QAction* ActualSize1 = nullptr;
  QAction* Fit2 = nullptr;
  QAction* ShowGrid1 = nullptr;

 private:
  // Leaves fit mode (if on), then sets the zoom.
  void ZoomTo(double percent);
  CommandContext context_;
  QPushButton* fit_;
  QCheckBox* grid_;
};
