// The menus and the panel of the command classes, made once the window's controls exist:
// File > Open Recent, then View, Image and Help after Edit on the menu bar, and the layer edits
// below the "Layers" box of the Layers page.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/help_menu.h"
#include "app/uMain.h"
#include "image_ops/image_menu.h"
#include "layers/layer_edits_panel.h"
#include "platform/controls/errors.h"
#include "view/view_menu.h"

namespace {
// Below the "Layers" box (3, 0, 523 x 390), which keeps its place.
constexpr QRect kLayerEditsArea(3, 396, 523, 100);
}  // namespace

void TForm1::BuildCommandMenus() {
  OpenRecent1 = new QMenu("Open &Recent", FileMenu1);
  OpenRecent1->setToolTipsVisible(true);
  FileMenu1->insertMenu(Save2, OpenRecent1);
  connect(FileMenu1, &QMenu::aboutToShow, this,
          [this] { OpenRecent1->menuAction()->setEnabled(!AMostRecentFiles.isEmpty()); });
  connect(OpenRecent1, &QMenu::aboutToShow, this, Guarded([this] { OpenRecent1Popup(); }));

  ViewMenu1 = menuBar()->addMenu("&View");
  AViewMenu = new ViewMenu(Commands(), ViewMenu1, Fit1, Grid1);
  ImageMenu1 = menuBar()->addMenu("&Image");
  AImageMenu = new ImageMenu(Commands(), ImageMenu1, this);
  ImageMenu1->insertAction(AImageMenu->CanvasSize1, CropToSelection1);  // the Edit menu's item
  HelpMenu1 = menuBar()->addMenu("&Help");
  AHelpMenu = new HelpMenu(HelpMenu1, menuBar(), this);
  ALayerEditsPanel = new LayerEditsPanel(Commands(), LayersPage1, kLayerEditsArea, ListView1);
}
