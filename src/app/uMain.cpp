// The main window's frame (toolbar, bottom strip, page control, menus, image view) and its
// start-up and shutdown steps.
#include "app/uMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/anchors.h"
#include "app/recovery/recovery.h"
#include "app/settings/folders.h"
#include "app/status/color_text.h"
#include "app/toolbar_overflow.h"
#include "edit/clipboard_commands.h"
#include "edit/selection_commands.h"
#include "platform/controls/errors.h"
#include "platform/controls/repaint_pacer.h"
#include "platform/controls/speed_button.h"
#include "platform/controls/status_bar.h"
#include "platform/controls/swatch.h"
#include "platform/imageview/image_view.h"
#include "platform/io/image_io.h"
#include "platform/system/cursors.h"
#include "tools/text_tool.h"

#include "menus/owner_drawn_menu.h"
#include "settings_panel/wheel_scrolls_panel.h"

namespace {
// The toolbar and bottom strip place their controls at fixed x positions worked out for this
// width, and every RightAnchor is given it as the reference. Exit3, for example, starts at 1119
// and is 75 wide, so it ends at 1194 and leaves 6 pixels to the right edge. A new value means new
// coordinates in both strips.
constexpr int kDesignWidth = 1200;
constexpr int kDesignHeight = 808;
constexpr int kMinimumWidth = 800;
// The page control keeps this width whatever the window does, so the image view gets the rest:
// 1200 - 537 = 663 pixels at the design width, 263 at the minimum of 800.
constexpr int kPageControlWidth = 537;
const char kCaption[] = "GDIPlus Drawing With Mouse and Touch Support";

const char kInformationText[] =
    "How drawing works here\n\n"
    "A document is a stack of layers. Layer 0, the background, holds the picture. Over it lies "
    "layer 1, a transparent drawing layer of the same size: everything you draw goes into the "
    "current layer, normally this one, so the picture underneath is never touched.\n\n"
    "Each layer has an alpha channel: 0 is fully transparent, 255 fully opaque. The drawing "
    "layer starts at alpha 0 everywhere, so the background shows through until you draw. The "
    "eraser paints the drawing layer's alpha back to 0, which lets the background show again "
    "without changing its colours.\n\n"
    "Every dab and shape is drawn twice: once into the layer's colours and once into its alpha "
    "channel, through a canvas limited to the stroke's rectangle enlarged by twice the pen "
    "size. Drawing the alpha channel through such a region canvas is what keeps the alpha "
    "values exact, so the file you save has the transparency you painted.";

// Positions are absolute, with no layout to correct them, so a wider caption means moving each
// button to its right. SP_CustomBase, where Qt's custom pixmap values begin, serves as the "no
// icon" default because it names no standard icon.
QPushButton* MakeButton(QWidget* parent, const QString& caption, const QString& hint, int x,
                        int width, QStyle::StandardPixmap glyph = QStyle::SP_CustomBase) {
  auto* b = new QPushButton(caption, parent);
  b->setGeometry(x, 4, width, 30);
  b->setToolTip(hint);
  if (glyph != QStyle::SP_CustomBase) b->setIcon(parent->style()->standardIcon(glyph));
  return b;
}

// The mode decides what a click means. With MenuButtonPopup the arrow opens the menu and the rest
// of the button still emits clicked; with InstantPopup a press anywhere opens the menu. The menu
// itself is attached later, in BuildMenus.
QToolButton* MakeSplitButton(QWidget* parent, const QString& caption, const QString& hint, int x,
                             int width, QToolButton::ToolButtonPopupMode mode) {
  auto* b = new QToolButton(parent);
  b->setText(caption);
  b->setToolTip(hint);
  b->setGeometry(x, 4, width, 30);
  b->setPopupMode(mode);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return b;
}

QAction* AddAction(QMenu* menu, const QString& caption) {
  return menu->addAction(caption);
}

// Auto-check radio items: checkable actions of which checking one clears the others.
QActionGroup* RadioGroupOf(QObject* owner, std::initializer_list<QAction*> actions) {
  // A new QActionGroup is exclusive, which gives the radio behaviour. The group is returned so
  // that a caller can loosen that rule, as BuildMenus does for Draw and Erase.
  auto* group = new QActionGroup(owner);
  for (QAction* a : actions) {
    a->setCheckable(true);
    group->addAction(a);
  }
  return group;
}
}  // namespace

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitAppResources() {
  // Registers the compiled-in ":/app/..." files by hand. Without this call a linker may drop the
  // resource object when it sits in a static library, and the icon and cursors would then not be
  // found.
  Q_INIT_RESOURCE(app);
}

// Construction takes three steps in a fixed order: resources first, because BuildWindow already
// loads the window icon from them; then the controls; then FormCreate, which sets values on those
// controls. The document's first image has to wait for FormShow, run by the first show event,
// since its size can depend on the view's.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  InitAppResources();
  BuildWindow();
  FormCreate();
}

TForm1::~TForm1() {
  // Comes first, while the document, the view and the controls all still exist.
  FormDestroy();
  // The view shows ADocument, which goes before the window's children do.
  delete ImageEnView1;
  // Deleting a child takes it out of its parent's list, so Qt does not delete the view a second
  // time. The null keeps the rest of the teardown from finding a stale address here.
  ImageEnView1 = nullptr;
}

// The name goes in exactly as passed, folder included: FormCreate hands over the full path held in
// AFileName.
QString TForm1::CaptionFor(const QString& fileName) const {
  return QString(kCaption) + "- " + fileName;
}

// ---- Window construction ----------------------------------------------------------------------

void TForm1::BuildWindow() {
  setWindowTitle(kCaption);
  setWindowIcon(QIcon(":/app/tarnwick.svg"));
  // Narrower windows keep every control clear of the others: the toolbar's buttons that do
  // not fit move into its overflow menu.
  setMinimumWidth(kMinimumWidth);
  // Every swatch describes its colour (to a screen reader) as the readouts name it.
  Swatch::SetColorNamer([](TColor color) { return ColorToText(ColorToRGB(color)); });
  // Image files dropped anywhere on the window open (app/file_drop.cpp).
  setAcceptDrops(true);
  // Pointer moves come faster than the screen refreshes: one paint per frame is what shows.
  new RepaintPacer(this);

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Each Build step creates the member that the following line places, so the pairs must stay
  // together and in this order. The panel is made as a child of the window; adding it to the
  // column makes it a child of the central widget.
  BuildToolbar();
  column->addWidget(Panel2);

  auto* middle = new QHBoxLayout;
  middle->setSpacing(0);
  ImageEnView1 = new ImageView(ADocument, central);
  ImageEnView1->setAccessibleName("Image");
  // Stretch 1 gives the view all the spare width beside the fixed page control. The middle row
  // gets the spare height in the same way, between strips of 40 and 41 pixels.
  middle->addWidget(ImageEnView1, 1);
  BuildPages();
  middle->addWidget(PageControl1);
  column->addLayout(middle, 1);

  BuildBottomStrip();
  column->addWidget(Panel1);
  BuildStatusBar();
  column->addWidget(StatusBar1);
  setCentralWidget(central);

  // Needs the toolbar, because it attaches the drop-downs to Open1, Colors2 and Select2. It must
  // also precede the resize below, which adds the height of the filled menu bar.
  BuildMenus();
  // The design size is the client area below the menu bar.
  resize(kDesignWidth, kDesignHeight + menuBar()->sizeHint().height());
  // Comes last because it connects controls and actions made by all the steps above. Qt answers a
  // connect on a null sender with only a warning, so a command wired too early would silently do
  // nothing.
  ConnectFrame();
}

void TForm1::BuildToolbar() {
  Panel2 = new QWidget(this);
  Panel2->setFixedHeight(40);
  // No layout has sized the strip yet, so it gets the width its coordinates assume before the
  // anchor is made. Each button starts 6 pixels after the one before it ends: New1 covers 5 to 80
  // and Clear1 starts at 86.
  Panel2->resize(kDesignWidth, 40);
  New1 = MakeButton(Panel2, "New", "Create a new default image", 5, 75, QStyle::SP_FileIcon);
  Clear1 = MakeButton(Panel2, "Clear", "Clear drawing layer", 86, 75);
  Open1 = MakeSplitButton(Panel2, "Open", "Open a file from disk", 167, 84,
                          QToolButton::MenuButtonPopup);
  Open1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
  Save1 = MakeButton(Panel2, "Save", "Save the file to disk", 257, 75, QStyle::SP_DialogSaveButton);
  SaveAs1 = MakeButton(Panel2, "SaveAs", "Save the file with a new filename", 338, 85,
                       QStyle::SP_DriveFDIcon);
  Undo1 = MakeButton(Panel2, "Undo", "Undo the last change", 429, 75, QStyle::SP_ArrowBack);
  Colors2 = MakeSplitButton(Panel2, "Colors", "Convert image bit depth", 510, 87,
                            QToolButton::MenuButtonPopup);
  Colors2->setIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
  Select2 = MakeSplitButton(Panel2, "Select", "Selections", 603, 93, QToolButton::InstantPopup);
  AddLayer2 = MakeButton(Panel2, "Add Layer", "Add a transparent layer", 702, 91);
  DeleteLayer2 = MakeButton(Panel2, "Delete Layer", "Delete selected layer", 799, 111);
  DeleteLayer2->setEnabled(false);
  MergeLayers2 = MakeButton(Panel2, "Merge Layers", "Merge all layers", 916, 111);
  Exit3 = MakeButton(Panel2, "Exit", QString(), 1119, 75, QStyle::SP_DialogCloseButton);
  new RightAnchor(Exit3, kDesignWidth, false);
  // The buttons are listed from left to right. Exit3 is passed separately, not as one of them.
  new ToolbarOverflow(Panel2,
                      {New1, Clear1, Open1, Save1, SaveAs1, Undo1, Colors2, Select2, AddLayer2,
                       DeleteLayer2, MergeLayers2},
                      Exit3);
}

void TForm1::BuildBottomStrip() {
  Panel1 = new QWidget(this);
  Panel1->setFixedHeight(41);
  Panel1->resize(kDesignWidth, 41);
  Label8 = new QLabel("Zoom", Panel1);
  Label8->setGeometry(5, 12, 36, 17);
  TrackBar1 = new QSlider(Qt::Horizontal, Panel1);
  TrackBar1->setAccessibleName("Zoom");
  // The range must be set before the value: a new QSlider runs from 0 to 99 and would cut 100 down
  // to 99.
  TrackBar1->setRange(0, 3000);
  TrackBar1->setValue(100);
  TrackBar1->setPageStep(10);
  TrackBar1->setGeometry(43, 6, 425, 30);
  new RightAnchor(TrackBar1, kDesignWidth, true);
  Fit1 = new QPushButton("100%", Panel1);
  Fit1->setCheckable(true);
  Fit1->setToolTip("Zoom or fit the image to the screen");
  Fit1->setAccessibleDescription(Fit1->toolTip());
  Fit1->setGeometry(474, 5, 60, 30);
  new RightAnchor(Fit1, kDesignWidth, false);
  ProgressBar1 = new QProgressBar(Panel1);
  ProgressBar1->setAccessibleName("Progress");
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  ProgressBar1->setGeometry(870, 10, 241, 17);
  new RightAnchor(ProgressBar1, kDesignWidth, false);
  Close1 = new QPushButton("Exit", Panel1);
  Close1->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  Close1->setGeometry(1119, 5, 75, 30);
  new RightAnchor(Close1, kDesignWidth, false);
}

void TForm1::BuildPages() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setFixedWidth(kPageControlWidth);

  DrawingToolsScroll1 = new QScrollArea;
  // The page grows with the scroll area's viewport but not below its own minimum size; in a
  // smaller viewport the scroll bars take over.
  DrawingToolsScroll1->setWidgetResizable(true);
  DrawingToolsPage1 = new QWidget;
  DrawingToolsPage1->setMinimumSize(500, 290);
  BuildInformationBox(DrawingToolsPage1);
  BuildToolButtons(DrawingToolsPage1);
  BuildSettingsPanel(DrawingToolsPage1);
  DrawingToolsScroll1->setWidget(DrawingToolsPage1);
  WheelScrollsPanel(DrawingToolsScroll1);
  // Added first, so it is tab 0, the one FormCreate selects.
  PageControl1->addTab(DrawingToolsScroll1, "Drawing Tools");

  LayersPage1 = new QWidget;
  BuildLayersPage(LayersPage1);
  PageControl1->addTab(LayersPage1, "Layers");

  InformationMemo1 = new QPlainTextEdit;
  InformationMemo1->setAccessibleName("Information");
  InformationMemo1->setReadOnly(true);
  InformationMemo1->setPlainText(kInformationText);
  PageControl1->addTab(InformationMemo1, "Information");
}

void TForm1::BuildMenus() {
  FileMenu1 = menuBar()->addMenu("&File");
  New2 = AddAction(FileMenu1, "&New");
  New2->setShortcut(QKeySequence::New);
  Open2 = AddAction(FileMenu1, "&Open...");
  Open2->setShortcut(QKeySequence::Open);
  Save2 = AddAction(FileMenu1, "&Save");
  Save2->setShortcut(QKeySequence::Save);
  SaveAs2 = AddAction(FileMenu1, "Save &As...");
  // Qt's standard SaveAs sequence has no key on some platforms, so the keys are spelled out.
  SaveAs2->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  FileMenu1->addSeparator();
  Exit1 = AddAction(FileMenu1, "E&xit");
  Exit1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  EditMenu1 = menuBar()->addMenu("&Edit");
  Undo2 = AddAction(EditMenu1, "&Undo");
  Undo2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  Redo2 = AddAction(EditMenu1, "&Redo");
  // Both key combinations run Redo; the menu shows the first one.
  Redo2->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  BuildEditMenu();

  PopupMenuImageEn1 = new OwnerDrawnMenu(this);
  // The pop-up repeats main menu commands with actions of its own, which get no shortcut here. The
  // same keys on two active actions would be ambiguous to Qt, and neither would run.
  Undo3 = AddAction(PopupMenuImageEn1, "Undo");
  Redo3 = AddAction(PopupMenuImageEn1, "Redo");
  New3 = AddAction(PopupMenuImageEn1, "New");
  Clear2 = AddAction(PopupMenuImageEn1, "Clear");
  Open3 = AddAction(PopupMenuImageEn1, "Open");
  Save3 = AddAction(PopupMenuImageEn1, "Save");
  SaveAs3 = AddAction(PopupMenuImageEn1, "SaveAs");
  N4 = PopupMenuImageEn1->addSeparator();
  None1 = AddAction(PopupMenuImageEn1, "None");
  N1 = PopupMenuImageEn1->addSeparator();
  Rectangle2 = AddAction(PopupMenuImageEn1, "Rectangle");
  Layers1 = AddAction(PopupMenuImageEn1, "Layers");
  PanZoom1 = AddAction(PopupMenuImageEn1, "Pan/Zoom");
  Rotate1 = AddAction(PopupMenuImageEn1, "Rotate");
  RadioGroupOf(this, {None1, Rectangle2, Layers1, PanZoom1, Rotate1});
  // Must follow RadioGroupOf: setChecked has no effect on an action that is not yet checkable.
  None1->setChecked(true);
  N3 = PopupMenuImageEn1->addSeparator();
  Draw2 = AddAction(PopupMenuImageEn1, "Draw");
  Erase2 = AddAction(PopupMenuImageEn1, "Erase");
  DrawEraseGroup2 = RadioGroupOf(this, {Draw2, Erase2});
  // A plain exclusive group would not let its checked item be cleared by a click.
  // ExclusiveOptional allows at most one mark, so neither Draw nor Erase needs to be checked.
  DrawEraseGroup2->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

  PopupMenuSelect1 = new OwnerDrawnMenu(this);
  SelectNone1 = AddAction(PopupMenuSelect1, "None");
  Seperator1 = PopupMenuSelect1->addSeparator();
  SelectRectangle1 = AddAction(PopupMenuSelect1, "Rectangle");
  SelectLayers1 = AddAction(PopupMenuSelect1, "Layers");
  SelectPanZoom1 = AddAction(PopupMenuSelect1, "Pan/Zoom");
  SelectRotate1 = AddAction(PopupMenuSelect1, "Rotate");
  // A group separate from the pop-up's, because twin items such as None1 and SelectNone1 have to
  // carry their marks at the same time. One group over both menus would allow a single mark
  // between them. Both start on None, so they agree from the beginning.
  RadioGroupOf(this, {SelectNone1, SelectRectangle1, SelectLayers1, SelectPanZoom1, SelectRotate1});
  SelectNone1->setChecked(true);
  Select2->setMenu(PopupMenuSelect1);

  // Attached while still empty; ConnectFrame has its items filled in when it is about to open.
  PopupMenuMRF1 = new OwnerDrawnMenu(this);
  Open1->setMenu(PopupMenuMRF1);
  PopupMenuColors1 = new OwnerDrawnMenu(this);
  Colors2->setMenu(PopupMenuColors1);
  BuildCommandMenus();
  BuildColorsMenu();
  // Runs after all the owner-drawn menus are built, including the Colors items made just above,
  // since an item added later would not receive its drawing and measuring handlers.
  AssignMenuItemHandlers();
}

// Wraps the handler once and connects that same callable to each button and action, so every way
// into a command behaves alike.
void TForm1::ConnectCommand(void (TForm1::*handler)(),
                            std::initializer_list<QAbstractButton*> buttons,
                            std::initializer_list<QAction*> actions) {
  // The commit and the handler share one guard. If CommitText raises an error, the handler does
  // not run, so the command does not go ahead without the typed text.
  const auto run = Guarded([this, handler] {
    CommitText();
    (this->*handler)();
  });
  // clicked and triggered come from the user's action, not from setChecked, so code that updates a
  // control's mark does not run its command.
  for (QAbstractButton* b : buttons) connect(b, &QAbstractButton::clicked, this, run);
  for (QAction* a : actions) connect(a, &QAction::triggered, this, run);
}

void TForm1::ConnectFrame() {
  ConnectCommand(&TForm1::Close1Click, {Close1, Exit3}, {Exit1});
  ConnectCommand(&TForm1::New1Click, {New1}, {New2, New3});
  ConnectCommand(&TForm1::Undo1Click, {Undo1}, {Undo2, Undo3});
  // Redo has no toolbar button, hence the empty list.
  ConnectCommand(&TForm1::Redo1Click, {}, {Redo2, Redo3});
  ConnectCommand(&TForm1::Open1Click, {Open1}, {Open2, Open3});
  ConnectCommand(&TForm1::Save1Click, {Save1}, {Save2, Save3});
  ConnectCommand(&TForm1::SaveAs1Click, {SaveAs1}, {SaveAs2, SaveAs3});
  ConnectToolMirrors();
  // Rebuilt at each opening, so the menu shows the current list of recent files.
  connect(PopupMenuMRF1, &QMenu::aboutToShow, this, Guarded([this] { PopupMenuMRF1Popup(); }));
  ConnectLayers();
  ConnectView();

  ImageView* v = ImageEnView1;
  // Guarded keeps a handler's error from leaving the slot: Qt does not support exceptions passing
  // through its event dispatch.
  connect(v, &ImageView::MouseDown, this,
          Guarded([this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
            ImageEnView1MouseDown(b, s, x, y);
          }));
  connect(v, &ImageView::MouseMove, this, Guarded([this](Qt::KeyboardModifiers s, int x, int y) {
            ImageEnView1MouseMove(s, x, y);
          }));
  connect(v, &ImageView::MouseUp, this,
          Guarded([this](Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
            ImageEnView1MouseUp(b, s, x, y);
          }));
  connect(v, &ImageView::ViewChange, this, Guarded([this](int c) { ImageEnView1ViewChange(c); }));
  connect(v, &ImageView::Progress, this, Guarded([this](int p) { ImageEnView1Progress(p); }));
  connect(v, &ImageView::FinishWork, this, Guarded([this] { ImageEnView1FinishWork(); }));

  v->setContextMenuPolicy(Qt::CustomContextMenu);
  // popup returns at once instead of waiting for a choice; the chosen item arrives later through
  // its action's triggered signal.
  connect(v, &QWidget::customContextMenuRequested, this,
          [this, v](const QPoint& pos) { PopupMenuImageEn1->popup(v->mapToGlobal(pos)); });
  ConnectOverlay();
  ConnectTextTool();
}

// ---- Creation, show and shutdown steps --------------------------------------------------------

void TForm1::FormCreate() {
  // The steps share one guard, so an exception skips all the steps after it.
  RunGuarded([this] {
    // Subfolder and file names are appended to the folder functions' results directly, so those
    // results must end with a separator.
    const QString appData = GetLocalAppDataFolder();
    AIniFilename = appData + "Vantrel/Tarnwick/Tarnwick.ini";
    // Creates any missing parent folders too and succeeds when the folder already exists. The
    // settings file written at shutdown and the recovery folder both live under it.
    QDir().mkpath(appData + "Vantrel/Tarnwick");
    LoadSettings(AIniFilename);
    RegisterPlatformCursors();
    RegisterCursor(crPaintPot, ":/app/cursors/CRPOTOPAINT.png", 3, 13);
    RegisterCursor(crPickColor, ":/app/cursors/CRPICKCOLOR.png", 1, 14);
    RegisterCursor(crDraw, ":/app/cursors/CRDRAW.png", 1, 14);
    // Comes after LoadSettings, so the box ends up checked whatever was stored; FormShow checks it
    // again.
    UseGDIPlus1->setChecked(true);
    // Only a suggested name; no file is created here.
    AFileName = GetDocumentsFolder() + "untitled.png";
    IOParams& params = ADocument.Params();
    params.FileName = AFileName;
    params.FileType = 8;
    ImageEnView1->Proc().UndoLimit = 99;
    params.BMP_HandleTransparency = true;
    ImageEnView1->SetChessboardSize(4);
    ImageEnView1->MouseInteractGeneral = 0;
    {
      const QSignalBlocker byCode(PageControl1);  // PageControl1Change is for the user's switch
      PageControl1->setCurrentIndex(0);
    }
    DrawingToolsScroll1->verticalScrollBar()->setValue(0);
    setWindowTitle(CaptionFor(AFileName));
    UpdateStatusBar();
  });
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Qt sends a show event each time a hidden window is shown again, but the start-up document must
  // be built only once, or it would replace the user's work.
  if (shown_) return;
  // Set before FormShow runs, because its showMinimized can bring further show events while it is
  // still working.
  shown_ = true;
  // The blank document takes the view's real size, so lay the window out first.
  centralWidget()->layout()->activate();
  RunGuarded([this] { FormShow(); });
}

void TForm1::FormShow() {
  ImageView* v = ImageEnView1;
  UseGDIPlus1->setChecked(true);
  v->SetViewCursor(crArrow);
  IOParams& params = ADocument.Params();
  params.FileName = AFileName;
  params.FileType = 8;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 4;
  const QString sample = QCoreApplication::applicationDirPath() + "/Eagle.jpg";
  // An unreadable sample gets the blank document, so that Save can never write a blank image
  // over the file that could not be read.
  LoadResult loaded;
  // With no sample file, loaded keeps its default state, which is not Ok, and the blank document
  // is built below.
  if (QFileInfo::exists(sample)) loaded = ImageIO::Load(sample, true, params);
  if (loaded.Ok) {
    // The load result is moved into the document here and must not be read afterwards.
    SetUpDocument(std::move(loaded), sample, "Drawing Layer 1");
    Layer& background = v->Layers()[0];
    background.Visible = background.Selectable = background.VisibleBox = true;
    v->Update();
  } else {
    CreateBlankDocument();
  }
  v->SetZoom(100);
  UpdateStatusBar();
  // Queued, so it runs from the event loop after the show step has finished. With the window as
  // context object, Qt drops the call if the window is destroyed first.
  QMetaObject::invokeMethod(
      this, [this] { RunGuarded([this] { WMRefreshUndo(); }); }, Qt::QueuedConnection);
  // Comes after the document is set up, so that the start-up picture does not count as unsaved
  // work.
  ADocument.MarkSaved();
  if (AStartMinimized) showMinimized();
  // Recovery files live beside the settings file.
  if (!AIniFilename.isEmpty())
    ARecovery = std::make_unique<Recovery>(*this, QFileInfo(AIniFilename).path() + "/recovery/");
}

void TForm1::AddDrawingLayer(const QString& name) {
  ImageView* v = ImageEnView1;
  const int index = v->LayersAdd();
  v->SetLayersCurrent(index);
  Layer& drawing = v->Layers()[index];
  drawing.Visible = drawing.Selectable = drawing.VisibleBox = true;
  // Alpha 0 everywhere lets the layers below show through until something is drawn.
  drawing.Image.FillAlpha(0);
  drawing.Name = name;
  // Rows count from 0 but the number shown is the layer count: the second layer has index 1 and
  // gets row 1 with the number 2.
  WriteLayerRow(index, v->LayersCount());
  // The row must already be written, because selecting a row that does not exist does nothing.
  SelectLayerRow(index);
}

void TForm1::CreateBlankDocument() {
  ImageView* v = ImageEnView1;
  // A view of 32 pixels or less in a direction still gets a 1 x 1 image.
  // In device pixels, where 100 % puts one pixel of the picture.
  const QSize view = v->viewport()->size() * v->DeviceRatio();
  // The image is 32 device pixels smaller than the view in each direction. A 600 x 500 viewport at
  // a device ratio of 1.5 gives 900 x 750 and so an image of 868 x 718.
  const int width = std::max(1, view.width() - 32);
  const int height = std::max(1, view.height() - 32);
  LoadResult blank;
  // The mask clears the alpha byte of the 0xAARRGGBB value and keeps the colour, so 0xFFC0C0C0
  // becomes 0x00C0C0C0. The view's background colour is read here, before it is changed to
  // clBtnFace further down.
  blank.Image = Bitmap(width, height, ColorToQRgb(v->Background()) & 0x00FFFFFFu);
  blank.FileType = 8;
  blank.BitsPerSample = 8;
  blank.SamplesPerPixel = 3;
  // Names the document after a file that need not exist and adds the drawing layer, so layer 0
  // below is the blank image.
  SetUpDocument(std::move(blank), GetDocumentsFolder() + "untitled.png", "Drawing Layer 1");
  v->SetViewCursor(crArrow);
  Layer& background = v->Layers()[0];
  background.VisibleBox = background.Selectable = true;
  v->SetLayersDrawBox(true);
  v->SetBackground(clBtnFace);
  v->SetBackgroundStyle(BackgroundStyle::Chessboard);
  v->Update();
  v->SetZoom(100);
}

// The guard covers only the settings, so recovery is still finished when they cannot be written.
// ARecovery is null if the window was never shown or the show step stopped early.
void TForm1::FormDestroy() {
  // Runs in the destructor, which must not throw.
  RunGuarded([this] { SaveSettings(AIniFilename); });
  // A normal exit leaves nothing to recover.
  if (ARecovery) ARecovery->Finish();
}

// Goes through closeEvent, so Exit asks the same unsaved-changes question as the window's own
// close button.
void TForm1::Close1Click() {
  close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Stays open unless the question lets the close go on, also when saving raises an error.
  event->ignore();
  // The guard runs the steps before it returns, so capturing event by reference is sound and the
  // answer is set before Qt reads it.
  RunGuarded([&] {
    // The window's own close button does not pass through ConnectCommand, so open text is
    // committed here as well. It has to happen before the question, or freshly typed text would
    // not count as an unsaved change.
    CommitText();
    if (QuerySaveChanges()) event->accept();
  });
}
