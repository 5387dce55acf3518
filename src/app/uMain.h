#pragma once
// The main window: every control of the window, the document's state and the handlers.
//
// The class is declared here once; its methods are defined in the folder of the subsystem
// they belong to (tools/ defines the pointer handlers, settings_panel/ the pen, brush and fill
// handlers, and so on). Controls are public members so that tests can drive them as a user
// would; the window owns all of them through Qt's parent chain.
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/imaging/color.h"

class QAbstractButton;
class QAction;
class QActionGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QWidget;
class QFont;
class ImageView;
class SpeedButton;
class ColorBox;
class UpDown;
class Swatch;
class RadioGroup;
class StatusBar;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- Private state of the window (all empty, 0 or false at creation) ----------------------
  QString AIniFilename;
  QString AFileName;
  QString ALastFolder;
  QStringList AMostRecentFiles;
  int StartX = 0;
  int StartY = 0;
  int LastX = 0;
  int LastY = 0;
  bool ADrawing = false;
  int mx = 0;
  int my = 0;
  bool AAlphaChanging = false;
  bool AOpacityChanging = false;

  // ---- Frame: toolbar, bottom strip, page control, image view (app/) -----------------------
  QWidget* Panel2 = nullptr;  // toolbar strip
  QPushButton* New1 = nullptr;
  QPushButton* Clear1 = nullptr;
  QToolButton* Open1 = nullptr;  // split button, drop-down PopupMenuMRF1
  QPushButton* Save1 = nullptr;
  QPushButton* SaveAs1 = nullptr;
  QPushButton* Undo1 = nullptr;
  QToolButton* Colors2 = nullptr;  // split button, drop-down PopupMenuColors1
  QToolButton* Select2 = nullptr;  // split button, drop-down PopupMenuSelect1
  QPushButton* AddLayer2 = nullptr;
  QPushButton* DeleteLayer2 = nullptr;
  QPushButton* MergeLayers2 = nullptr;
  QPushButton* Exit3 = nullptr;

  QWidget* Panel1 = nullptr;  // bottom strip
  QLabel* Label8 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QPushButton* Fit1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* Close1 = nullptr;

  QTabWidget* PageControl1 = nullptr;
  QScrollArea* DrawingToolsScroll1 = nullptr;  // the scrolling panel of the first tab
  QWidget* DrawingToolsPage1 = nullptr;        // its content
  QWidget* LayersPage1 = nullptr;
  QGroupBox* GroupBox6 = nullptr;  // "Layers"
  QTreeWidget* ListView1 = nullptr;
  QPushButton* AddLayer1 = nullptr;
  QPushButton* DeleteLayer1 = nullptr;
  QPushButton* MergeLayers1 = nullptr;
  QPlainTextEdit* InformationMemo1 = nullptr;

  ImageView* ImageEnView1 = nullptr;

  // Main menu.
  QMenu* FileMenu1 = nullptr;
  QAction* New2 = nullptr;
  QAction* Open2 = nullptr;
  QAction* Save2 = nullptr;
  QAction* SaveAs2 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* EditMenu1 = nullptr;
  QAction* Undo2 = nullptr;

  // The view's pop-up menu.
  QMenu* PopupMenuImageEn1 = nullptr;
  QAction* New3 = nullptr;
  QAction* Open3 = nullptr;
  QAction* Save3 = nullptr;
  QAction* SaveAs3 = nullptr;
  QAction* Undo3 = nullptr;
  QAction* Clear2 = nullptr;
  QAction* Draw2 = nullptr;
  QAction* Erase2 = nullptr;
  QActionGroup* DrawEraseGroup2 = nullptr;  // radio group 2: Draw2, Erase2
  QAction* None1 = nullptr;
  QAction* Rectangle2 = nullptr;
  QAction* Layers1 = nullptr;
  QAction* PanZoom1 = nullptr;
  QAction* Rotate1 = nullptr;

  // The Select split button's drop-down.
  QMenu* PopupMenuSelect1 = nullptr;
  QAction* SelectNone1 = nullptr;
  QAction* SelectRectangle1 = nullptr;
  QAction* SelectLayers1 = nullptr;
  QAction* SelectPanZoom1 = nullptr;
  QAction* SelectRotate1 = nullptr;

  QMenu* PopupMenuMRF1 = nullptr;     // recent files
  QMenu* PopupMenuColors1 = nullptr;  // colour depths

  // ---- Start-up and shutdown (app/) ---------------------------------------------------------
  void FormCreate();
  void FormShow();
  void CreateBlankDocument();
  void FormDestroy();
  void Close1Click();
  void LoadSettings(const QString& iniFileName);
  void SaveSettings(const QString& iniFileName);
  // Rewrites the layer list from the layer stack, numbering rows from firstNumber.
  void WriteLayerRow(int row, int number);
  void ClearLayerList();
  void SelectLayerRow(int row);
  QString CaptionFor(const QString& fileName) const;

  // ---- Tool set and pointer handling (tools/) -----------------------------------------------
  QGroupBox* DrawingTools1 = nullptr;
  SpeedButton* Draw1 = nullptr;
  SpeedButton* Line1 = nullptr;
  SpeedButton* Erase1 = nullptr;
  SpeedButton* Fill1 = nullptr;
  SpeedButton* FillAlpha1 = nullptr;
  SpeedButton* Rectangle1 = nullptr;
  SpeedButton* FilledRectangle1 = nullptr;
  SpeedButton* PickColor1 = nullptr;
  SpeedButton* RoundRectangle1 = nullptr;
  SpeedButton* FilledRoundRectangle1 = nullptr;
  SpeedButton* Ellipse1 = nullptr;
  SpeedButton* FilledEllipse1 = nullptr;
  SpeedButton* PickFillColor1 = nullptr;
  QPushButton* SoftShadow1 = nullptr;

  void BuildToolButtons(QWidget* page);
  void ImageEnView1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void ImageEnView1MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void ImageEnView1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void Draw1Click();
  void Draw2Click();
  void Erase1Click();
  void Erase2Click();
  void Line1Click();
  void Rectangle1Click();
  void FilledRectangle1Click();
  void RoundRectangle1Click();
  void FilledRoundRectangle1Click();
  void Ellipse1Click();
  void FilledEllipse1Click();
  void Fill1Click();
  void FillAlpha1Click();
  void PickColor1Click();
  void PickFillColor1Click();
  void ReleaseToolButtons();
  void SetGroupSpeedButtonsDown(QGroupBox* groupBox, bool value);
  void DrawBrushDab(int x, int y);
  void EraseBrushDab(int x, int y);
  // The thirteen tool buttons in their design order.
  std::vector<SpeedButton*> ToolButtons() const;
  // The integer value of the brush size edit (raises the conversion error).
  int BrushSize() const;
  void PaintDab(int x, int y, int alpha);
  void OnePixelPaint(int x, int y);
  void DrawToolChosen(bool on);
  void EraseToolChosen(bool on);
  void OtherToolChosen(SpeedButton* button, int cursor);
  void PressAction(int bx, int by);
  void MoveAction(int bx, int by);
  void MoveShape();
  void StartShape(const QString& word);
  // Records the fill's snapshot and runs it under the hourglass, restored in every case.
  void RunFill(const QString& word, const std::function<void()>& fill);

  // Shapes (tools/shapes.cpp).
  void RestoreShapePreview(ImageView* view);
  void DrawLineShape();
  void DrawRectangleShape();
  void DrawFilledRectangleShape();
  void DrawRoundRectangleShape();
  void DrawFilledRoundRectangleShape();
  void DrawEllipseShape();
  void DrawFilledEllipseShape();

  // Fills and picks (tools/fills.cpp).
  void FillColorAt(int bmpX, int bmpY);
  void FillAlphaAt(int bmpX, int bmpY);
  void PickBrushColorAt(int bmpX, int bmpY);
  void PickFillColorAt(int bmpX, int bmpY);

  // ---- Pen, brush and fill settings (settings_panel/) ---------------------------------------
  QGroupBox* PenGroup1 = nullptr;  // "Pen"
  ColorBox* PenColor1 = nullptr;
  Swatch* PenShape1 = nullptr;
  QLineEdit* PenAlpha1 = nullptr;
  UpDown* UpDown2 = nullptr;
  QSlider* TrackBarPenAlpha1 = nullptr;
  QLineEdit* PenOpacity1 = nullptr;
  UpDown* UpDown3 = nullptr;
  QLineEdit* RoundRectRadius1 = nullptr;
  UpDown* UpDown1 = nullptr;
  QSlider* TrackBarRoundRectRadius1 = nullptr;

  QGroupBox* BrushGroup1 = nullptr;  // "Brush"
  QLineEdit* BrushSize1 = nullptr;
  UpDown* UpDown6 = nullptr;
  QSlider* TrackBarPenSize1 = nullptr;
  ColorBox* BrushColor1 = nullptr;
  Swatch* BrushShape1 = nullptr;
  QPushButton* Darker1 = nullptr;
  QPushButton* Lighter1 = nullptr;
  QLineEdit* BrushAlpha1 = nullptr;
  UpDown* UpDown4 = nullptr;
  QSlider* TrackBarBrushAlpha1 = nullptr;
  QLineEdit* BrushOpacity1 = nullptr;
  UpDown* UpDown5 = nullptr;
  RadioGroup* PenType1 = nullptr;

  QGroupBox* FillGroup1 = nullptr;  // "Fill"
  ColorBox* FillColor1 = nullptr;
  Swatch* FillColorShape1 = nullptr;
  QLineEdit* FillTolerance1 = nullptr;
  UpDown* UpDown7 = nullptr;
  QLineEdit* AlphaFill1 = nullptr;
  UpDown* UpDown9 = nullptr;
  QSlider* TrackBarAlphaFill1 = nullptr;
  QLineEdit* OpacityFill1 = nullptr;
  UpDown* UpDown10 = nullptr;

  QGroupBox* OptionsGroup1 = nullptr;  // "Options"
  QCheckBox* AntiAlias1 = nullptr;
  QCheckBox* UseGDIPlus1 = nullptr;
  QCheckBox* GetInformationFromBackground1 = nullptr;
  QCheckBox* Grid1 = nullptr;
  QCheckBox* CenterImage1 = nullptr;

  void BuildSettingsPanel(QWidget* page);
  // The key filter shared by the nine number edits: Enter (13) becomes 0, which swallows it.
  void PenAlpha1KeyPress(QChar& key);
  void TrackBarPenAlpha1Change();
  void TrackBarBrushAlpha1Change();
  void TrackBarAlphaFill1Change();
  void TrackBarPenSize1Change();
  void TrackBarRoundRectRadius1Change();
  void PenAlpha1Change();
  void BrushAlpha1Change();
  void AlphaFill1Change();
  void PenOpacity1Change();
  void BrushOpacity1Change();
  void OpacityFill1Change();
  void PenColor1Change();
  void BrushColor1Change();
  void FillColor1Change();
  void BrushSize1Change();
  void RoundRectRadius1Change();
  void FillTolerance1Change();
  void PenType1Click();
  void Darker1Click();
  void Lighter1Click();
  void Grid1Click();

  // ---- Status bar and readouts (app/status/) ------------------------------------------------
  StatusBar* StatusBar1 = nullptr;
  QGroupBox* GroupBox2 = nullptr;  // "Information"
  QLabel* Label1 = nullptr;
  Swatch* ColorUnderCursor1 = nullptr;
  QLabel* AlphaUnderCursor1 = nullptr;
  QLabel* OpacityUnderCursor1 = nullptr;
  QLabel* Row1 = nullptr;
  QLabel* Column1 = nullptr;
  QLabel* Color1 = nullptr;
  QLabel* Layer1 = nullptr;

  void BuildStatusBar();
  void BuildInformationBox(QWidget* page);
  void UpdateStatusBar();
  // The move handler's readouts for a bitmap position inside the current layer's bitmap.
  void UpdatePointerReadouts(int bx, int by);
  void ImageEnView1ViewChange(int change);
  void ImageEnView1Progress(int per);
  void ImageEnView1FinishWork();

  // ---- Undo (documents/) --------------------------------------------------------------------
  void Undo1Click();
  void UpdateUndoButton();
  void ResetUndoButton();
  void WMRefreshUndo();
  // The recording convention: snapshot captioned word + (UndoCount + 1), hint word + UndoCount.
  void RecordUndo(const QString& word);
  // Enables the Undo button and Edit > Undo together.
  void SetUndoEnabled(bool enabled);

  // ---- Open, save, save as (documents/) -----------------------------------------------------
  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  void RecentFileClick(const QString& fileName);
  // Builds the two-layer document from the file, read into a temporary image first: when it
  // cannot be read this raises "Cannot open " + path and reason, and the document, AFileName,
  // the caption, the undo stack and the layer list stay as they were.
  void LoadDocument(const QString& path);
  // Writes the document to path, flattened when it has several layers; the document takes
  // the flattened form only once the file is written. Raises the write's error otherwise.
  void WriteDocument(const QString& path);
  // After a successful write: not modified, Save buttons from that, undo emptied.
  void MarkSaved();
  // Shortens text to width pixels in font: the end elided, or in path mode the middle, keeping
  // the last path element whole. Text that fits is returned unchanged.
  static QString FitTextToWidth(bool pathMode, const QString& text, const QFont& font, int width);
  // Unsaved changes: anything written to the layers since the document was built (start-up,
  // New, Open, the recent-file open) or last saved, told apart by the layers' content version.
  bool HasUnsavedChanges() const;
  // Takes the document as it is now as built or saved.
  void MarkDocumentBuilt();
  // Before a command discards the document: with unsaved changes, asks "Save changes to
  // <file name>?" with Yes, No and Cancel. False when the command must stop: Cancel, or Yes
  // with a save that was cancelled (a save that fails raises its error).
  bool QuerySaveChanges();
  std::uint64_t ABuiltContentVersion = 0;

  // ---- Image operations (image_ops/) --------------------------------------------------------
  QAction* ConvertTo32Bit1 = nullptr;  // the items of PopupMenuColors1
  QAction* ConvertTo24Bit1 = nullptr;
  QAction* ConvertTo8Bit1 = nullptr;
  QAction* ConvertTo4Bit1 = nullptr;
  QCheckBox* AlphaChannel1 = nullptr;  // in the "Options" group

  // The Colors drop-down's items with their handlers, and the Soft Shadow button's hint and
  // handler (the tool set places the button).
  void BuildColorsMenu();
  void ConvertTo32Bit1Click();
  void ConvertTo24Bit1Click();
  void ConvertTo8Bit1Click();
  void ConvertTo4Bit1Click();
  void SoftShadow1Click();
  void AlphaChannel1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildWindow();
  void BuildToolbar();
  void BuildBottomStrip();
  void BuildMenus();
  void BuildPages();
  void ConnectFrame();
  // One command served by several buttons and menu items.
  void ConnectCommand(void (TForm1::*handler)(), std::initializer_list<QAbstractButton*> buttons,
                      std::initializer_list<QAction*> actions);
  void EnableLayerButtons();
  // Adds the transparent drawing layer over the background and selects its row.
  void AddDrawingLayer();
  bool shown_ = false;
};
