#pragma once
// The main window: every control of the window, the document's state and the handlers.
//
// The class is declared here once; its methods are defined in the folder of the subsystem
// they belong to (tools/ defines the pointer handlers, settings_panel/ the pen, brush and fill
// handlers, and so on). Controls are public members so that tests can drive them as a user
// would; the window owns all of them through Qt's parent chain.
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "documents/command_context.h"
#include "platform/imaging/color.h"
#include "platform/imaging/document.h"
#include "tools/brush_dab.h"
#include "tools/smooth_stroke.h"

class QAbstractButton;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPainter;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRect;
class QScrollArea;
class QSlider;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QFont;
class ImageView;
class SpeedButton;
class ColorBox;
class UpDown;
class Swatch;
class RadioGroup;
class StatusBar;
class IniFile;
class Recovery;
namespace oracodec {
class WriteCache;
}
class TextTool;
struct TextStyle;
class QFontComboBox;
class PaletteStrip;
class ClipboardCommands;
class SelectionCommands;
struct LoadResult;
class ViewMenu;
class ImageMenu;
class HelpMenu;
class LayerEditsPanel;
struct Tool;
struct InteractionMode;

// How RecordUndo captions its entry: numbered after the action word, or not at all.
enum class UndoCaption { Numbered, None };
// Whether a refresh of the Undo controls also puts the Undo button's caption back.
enum class UndoButtonCaption { Kept, Reset };

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- Private state of the window (all empty, 0 or false at creation) ----------------------
  QString AIniFilename;
  QString AFileName;
  QString AEmptiedFileName;  // the name the document had before Delete Layer emptied it
  // The file was read only in part: Save must not write over it, so it asks for a name.
  bool AFileDamaged = false;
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
  // The document the window edits; the view shows it.
  Document ADocument;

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
  QAction* Redo2 = nullptr;

  // The view's pop-up menu.
  QMenu* PopupMenuImageEn1 = nullptr;
  QAction* New3 = nullptr;
  QAction* Open3 = nullptr;
  QAction* Save3 = nullptr;
  QAction* SaveAs3 = nullptr;
  QAction* Undo3 = nullptr;
  QAction* Redo3 = nullptr;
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
  // Keeps the unsaved document safe against a crash (app/recovery/); made by the show step.
  std::unique_ptr<Recovery> ARecovery;
  // The document was saved or replaced: its recovery file goes. With the record of the
  // OpenRaster file the document was just read from, bound here to the document's layers, the
  // next recovery write takes from that file what has not changed since.
  void DiscardRecovery(oracodec::WriteCache* fileRecord = nullptr);
  void LoadSettings(const QString& iniFileName);
  // Raises "Unable to write to " + the path when the file cannot be written.
  void SaveSettings(const QString& iniFileName);
  QString CaptionFor(const QString& fileName) const;

  // ---- Settings file and recent files (app/settings/) ---------------------------------------
  // The stored state was minimized: the show step ends by minimizing the window.
  bool AStartMinimized = false;
  void LoadRecentFiles(const IniFile& ini, const QString& section);
  void SaveRecentFiles(IniFile& ini, const QString& section);
  void PopupMenuMRF1Popup();
  // File > Open Recent: the drop-down's items in the File menu's own look, the newest first.
  QMenu* OpenRecent1 = nullptr;
  void OpenRecent1Popup();
  enum class RecentFilesMenu { DropDown, OpenRecent };
  void FillRecentFilesMenu(QMenu* menu, RecentFilesMenu kind);
  // A recent-files item: opens its file, or offers to drop it from the list when it is gone.
  void RecentFileClick(QAction* item);
  void ClearRecentClick();

  // ---- The command classes' menus and panel (app/command_menus.cpp) -------------------------
  // The View, Image and Help menus, Open Recent and the layer edits below the "Layers" box;
  // the command objects belong to their menu or page.
  void BuildCommandMenus();
  QMenu* ViewMenu1 = nullptr;
  QMenu* ImageMenu1 = nullptr;
  QMenu* HelpMenu1 = nullptr;
  ViewMenu* AViewMenu = nullptr;
  ImageMenu* AImageMenu = nullptr;
  HelpMenu* AHelpMenu = nullptr;
  LayerEditsPanel* ALayerEditsPanel = nullptr;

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
  SpeedButton* Text1 = nullptr;
  QPushButton* SoftShadow1 = nullptr;

  // The buttons are made from the tool table (tools/tool_table.h), which also says what each
  // tool does; the click handlers below serve every row.
  void BuildToolButtons(QWidget* page);
  void ConnectToolMirrors();
  void ImageEnView1MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void ImageEnView1MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void ImageEnView1MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  // A click on a tool button (after its Down state changed), and on the pop-up item that
  // mirrors it: the mirror takes the button's state or gives it, then the tool's choice rule.
  void ToolButtonClick(const Tool& tool);
  void ToolMirrorClick(const Tool& tool);
  // The tool whose button is down; null when none is.
  const Tool* ChosenTool() const;
  // The tool the pointer acts with: the stylus's eraser end erases as the Erase tool does,
  // whatever is chosen; else the chosen tool.
  const Tool* ActingTool() const;
  void ReleaseToolButtons();
  void SetGroupSpeedButtonsDown(QGroupBox* groupBox, bool value);
  // One dab at (x, y) in the current layer's bitmap pixels.
  void DrawBrushDab(int x, int y);
  void EraseBrushDab(int x, int y);
  // The drag's stroke continued from the last dab to (x, y).
  void DrawBrushStroke(int x, int y);
  void EraseBrushStroke(int x, int y);
  // The tool buttons in the tool table's order.
  std::vector<SpeedButton*> ToolButtons() const;
  // Whether the tools may change the current layer: not an upper layer that is locked.
  bool TakesDrawing() const;
  // The integer value of the brush size edit (raises the conversion error).
  int BrushSize() const;
  enum class DabKind { Brush, Eraser };
  void PaintDab(QPoint to, DabKind kind, bool continueStroke);
  // The stroke's path waits one point for its curve: the release, a new press and a drag
  // that lost the pointer lay the rest of it up to the last point.
  void FinishStroke();
  SmoothStroke AStroke;
  BrushDab AStrokeDab;  // the brush of the stroke's latest dab
  // What the stylus's pressure shapes, from the Brush group's Pressure choice.
  PressureUse BrushPressure() const;
  // The one-pixel brush: one uncaptioned undo entry, then the pixel (x, y) in the pen colour
  // and alpha; with continueStroke, the line of pixels from the last one to (x, y).
  void OnePixelPaint(int x, int y, bool continueStroke = false);
  QPoint ALastDab;  // where the drag's last dab or pixel went
  // What the current drag has done so far, reset by each press that starts a tool's action.
  struct DragState {
    bool errorShown = false;     // a failing move reports once, not on every move
    bool shapeRecorded = false;  // the press recorded the shape's undo entry
    bool shapeDrawn = false;     // the shape was drawn at least once
  };
  DragState ADrag;
  // Runs a tool's move action; its first failure in a drag is reported, later ones are not,
  // so that a wrong setting shows once instead of on every move.
  template <class F>
  void OncePerDrag(F&& step);

  // The Text tool (tools/text_tool.h), made and wired by ConnectTextTool; its settings are the
  // Text group's, the pen's colour and alpha and AntiAlias.
  std::unique_ptr<TextTool> ATextTool;
  void ConnectTextTool();
  TextStyle CurrentTextStyle() const;
  // Keeps the open text in its layer: before another tool, a command or a save.
  void CommitText();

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

  // ---- Overlay and menus (tools/overlay.cpp, menus/) ----------------------------------------
  // The brush outline and its label over the view's layers, drawn on every repaint of the view
  // with canvas in view client coordinates; the area they cover is added to `covered`.
  void ImageEnView1DrawBackBuffer(QPainter& canvas, QRect& covered);
  void ConnectOverlay();
  bool APointerOutside = false;  // the pointer left the view: no outline until it comes back

  // The separators of the owner-drawn menus.
  QAction* Seperator1 = nullptr;  // the Select drop-down's
  QAction* N4 = nullptr;          // the pop-up's, above "None"
  QAction* N1 = nullptr;          // below "None"
  QAction* N3 = nullptr;          // above "Draw"
  // The owner-drawn menus' item handlers (menus/menu_items.cpp). A draw handler paints the
  // whole item: canvas is the menu window's painter, rect the item's rectangle in it, selected
  // whether the item is highlighted. A measure handler sets the item's size in pixels.
  using DrawItemEvent = void(QAction* sender, QPainter& canvas, const QRect& rect, bool selected);
  using MeasureItemEvent = void(QAction* sender, int& width, int& height);
  DrawItemEvent ConvertTo32Bit1DrawItem, ConvertTo24Bit1DrawItem, ConvertTo8Bit1DrawItem,
      ConvertTo4Bit1DrawItem;
  MeasureItemEvent ConvertTo32Bit1MeasureItem, ConvertTo24Bit1MeasureItem,
      ConvertTo8Bit1MeasureItem, ConvertTo4Bit1MeasureItem;
  DrawItemEvent SelectNone1DrawItem, Seperator1DrawItem, SelectRectangle1DrawItem,
      SelectLayers1DrawItem, SelectPanZoom1DrawItem, SelectRotate1DrawItem;
  MeasureItemEvent SelectNone1MeasureItem, Seperator1MeasureItem, SelectRectangle1MeasureItem,
      SelectLayers1MeasureItem, SelectPanZoom1MeasureItem, SelectRotate1MeasureItem;
  DrawItemEvent Undo3DrawItem, Redo3DrawItem, New3DrawItem, Clear2DrawItem, Open3DrawItem,
      Save3DrawItem, SaveAs3DrawItem, SeperatorDrawItem, None1DrawItem, Rectangle2DrawItem,
      Layers1DrawItem, PanZoom1DrawItem, Rotate1DrawItem, Draw2DrawItem, Erase2DrawItem;
  MeasureItemEvent Undo3MeasureItem, Redo3MeasureItem, New3MeasureItem, Clear2MeasureItem,
      Open3MeasureItem, Save3MeasureItem, SaveAs3MeasureItem, N1MeasureItem, None1MeasureItem,
      Rectangle2MeasureItem, Layers1MeasureItem, PanZoom1MeasureItem, Rotate1MeasureItem,
      N3MeasureItem, Draw2MeasureItem, Erase2MeasureItem;
  // The recent-files drop-down's, given to its items as it is built.
  DrawItemEvent RecentFileDrawItem, ClearRecentDrawItem;
  MeasureItemEvent RecentFileMeasureItem, SeperatorMeasureItem, ClearRecentMeasureItem;
  // Gives an item of an owner-drawn menu its handlers.
  void AssignItemHandlers(QAction* item, DrawItemEvent TForm1::*draw,
                          MeasureItemEvent TForm1::*measure);
  // Gives every item of the owner-drawn menus built with the window its handlers.
  void AssignMenuItemHandlers();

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
  QComboBox* BrushPressure1 = nullptr;  // Off, Size, Opacity, Size and Opacity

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

  QGroupBox* TextGroup1 = nullptr;  // "Text": the Text tool's font
  QFontComboBox* TextFont1 = nullptr;
  QLineEdit* TextSize1 = nullptr;  // pixels
  UpDown* UpDownTextSize1 = nullptr;
  QCheckBox* TextBold1 = nullptr;
  QCheckBox* TextItalic1 = nullptr;

  QGroupBox* PaletteGroup1 = nullptr;  // "Palette"
  PaletteStrip* Palette1 = nullptr;
  // The palette's user slots in the settings file.
  void LoadPalette(const IniFile& ini);
  void SavePalette(IniFile& ini) const;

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
  // The undo and redo counts of panels 14 and 15, also refreshed with the Undo controls.
  void UpdateUndoPanels();
  // The move handler's readouts for a bitmap position inside the current layer's bitmap.
  void UpdatePointerReadouts(int bx, int by);
  void ImageEnView1ViewChange(int change);
  void ImageEnView1Progress(int per);
  void ImageEnView1FinishWork();

  // ---- Undo and redo (documents/) -----------------------------------------------------------
  void Undo1Click();
  void Redo1Click();
  // Undo and Redo can bring back a document that Delete Layer emptied, or empty it again: its
  // file name, caption and status panels come back and go with it.
  void FollowEmptiedDocument();
  // The Undo controls from the undo stack (enabled, the hint naming the newest entry) and the
  // Redo items from the redo stack. UpdateUndoButton keeps the Undo button's caption,
  // ResetUndoButton puts it back.
  void RefreshUndoControls(UndoButtonCaption caption);
  void UpdateUndoButton();
  void ResetUndoButton();
  void WMRefreshUndo();
  // The recording convention, followed by every action before it changes the current layer:
  // a snapshot captioned word + (UndoCount + 1), then the hint word + UndoCount.
  void RecordUndo(const QString& word, UndoCaption caption = UndoCaption::Numbered);
  // Enables the Undo button and Edit > Undo together.
  void SetUndoEnabled(bool enabled);

  // ---- Commands and their undo steps (documents/commands.cpp) --------------------------------
  // The context a command class works with: this document and view, the two recorders below
  // and RefreshAfterChange.
  CommandContext Commands();
  // One undo step under caption, before the change: the whole document (layer set, placement,
  // properties, current layer, output depth) or the current layer's pixels. The hint names it.
  void RecordDocumentStep(const QString& caption);
  void RecordLayerStep(const QString& caption);
  // After any change of the document: the layer list and its selected row, the layer buttons,
  // the Undo and Redo controls, the Save buttons, the view and the status bar.
  void RefreshAfterChange();
  // RefreshAfterChange without the layer list.
  void RefreshDocumentControls();
  // One row per layer, each with its layer's name and size, the current layer's row selected.
  // A row keeps its number; a new row is numbered by its index.
  void SyncLayerList();
  // Modified from whether the document differs from the one on disk, and Save and Save As
  // enabled exactly then, so that the buttons and the unsaved-changes question agree.
  void RefreshSaveButtons();

  // ---- New (documents/) ----------------------------------------------------------------------
  // Asks about unsaved work, then shows the New Image dialog; on OK the document is replaced.
  void New1Click();
  // The blank image as the two-layer document named fileName, framed and shown at 100 %.
  void SetUpNewDocument(LoadResult image, const QString& fileName);

  // ---- Open, save, save as (documents/) -----------------------------------------------------
  void Open1Click();
  void Save1Click();
  void SaveAs1Click();
  void RecentFileClick(const QString& fileName);
  // Open's steps once it has the file's path: the document built from the file (raising the
  // load's error when it is missing or cannot be read), recorded as recent, fitted to the view.
  void OpenFile(const QString& path);
  // Builds the document from a load result (documents/document_setup.cpp): the image as the
  // background (or the file's own layers), the drawing layer named drawingLayerName ("%1"
  // standing for its row number) over it and current, the I/O parameters of the file, both
  // undo stacks emptied, the layer list rows, AFileName and the caption; unmodified and taken
  // as saved. Used by start-up, Open, the recent-file open and New.
  void SetUpDocument(LoadResult loaded, const QString& fileName, const QString& drawingLayerName);
  // Every upper layer whose bitmap has the background's size is shown at the background's
  // size; a layer of a size of its own (a file's layer, a layer with a shadow) keeps its size
  // and place, so that it is never stretched.
  void FitLayersToBackground();
  // Reads the file and builds the two-layer document from it. When it cannot be read this
  // raises "Cannot open " + path and reason, and the document is left as it was; when the
  // user stops the read, it returns false and the document is left as it was too. A file read
  // only in part is opened with a message that says so.
  bool LoadDocument(const QString& path);
  // Every open's read: on a worker thread while the window paints, ProgressBar1 moves and a
  // Cancel button shows; Esc or the button stops it. False when stopped (*loaded untouched).
  bool ReadFile(const QString& path, bool checkUnknown, LoadResult* loaded);
  // After an open of a file read only in part: says so, once.
  void TellIfDamaged();
  // Writes the document to path, flattened when it has several layers; the document takes
  // the flattened form only once the file is written. Raises the write's error otherwise.
  // The rows are encoded on worker threads while the window keeps painting and takes no
  // input; the view raises its progress events meanwhile and its finish-work event after.
  void WriteDocument(const QString& path);
  // After a successful write: not modified, Save buttons from that; the history stays.
  void MarkSaved();
  // Shortens text to width pixels in font: the end elided, or in path mode the middle, keeping
  // the last path element whole. Text that fits is returned unchanged.
  static QString FitTextToWidth(bool pathMode, const QString& text, const QFont& font, int width);
  // Unsaved changes: the document differs from when it was built (start-up, New, Open, the
  // recent-file open) or last saved.
  bool HasUnsavedChanges() const;
  // Before a command discards the document: with unsaved changes, asks "Save changes to
  // <file name>?" with Yes, No and Cancel. False when the command must stop: Cancel, or Yes
  // with a save that was cancelled (a save that fails raises its error).
  bool QuerySaveChanges();

  // ---- Files from outside: the command line and drag and drop (app/) -----------------------
  // The files named on the command line, after show(): once the start-up document is built
  // (the call is posted), the first is opened as Open does and the others are named in one
  // message. A file:// URL stands for its local path.
  void OpenAtStartUp(const QStringList& arguments);
  // A dropped image file: the unsaved-changes question, then Open's steps.
  void OpenDroppedFile(const QString& path);

  // ---- Layers (layers/) ---------------------------------------------------------------------
  // The "Layers" page: GroupBox6 with AddLayer1, DeleteLayer1, MergeLayers1, HideLayer1,
  // SyncLayers1, LockLayer1 and ListView1 (one row per layer, row i showing layer i); the
  // toolbar's Clear1, AddLayer2, DeleteLayer2, MergeLayers2 and the pop-up's Clear2 serve the
  // same commands. After every command the selected row is the current layer.
  SpeedButton* HideLayer1 = nullptr;  // toggles its down state on each click
  QCheckBox* SyncLayers1 = nullptr;
  QCheckBox* LockLayer1 = nullptr;
  QCheckBox* Sync1 = nullptr;  // in the "Options" group box of the "Drawing Tools" page

  void BuildLayersPage(QWidget* page);
  void ConnectLayers();
  void AddLayer1Click();
  void DeleteLayer1Click();
  void MergeLayers1Click();
  // The merge that Merge Layers makes on its copy of the layers; tests put a failing one here.
  std::function<void(LayerStack&, bool keepAlpha)> AMergeVisibleLayers =
      &LayerStack::LayersMergeVisible;
  void HideLayer1Click();
  void LockLayer1Click();
  void SyncLayers1Click();
  void Sync1Click();
  void Clear1Click();
  // A row of the list was selected (selected true) or deselected.
  void ListView1SelectItem(QTreeWidgetItem* item, bool selected);
  // The user made a layer current with the mouse in the view.
  void ImageEnView1LayerNotify(int layer);
  // Writes row `row` of the layer list from layer `row` of the document, with `number` in the
  // first column; the list grows to have the row.
  void WriteLayerRow(int row, int number);
  // Rewrites the Width and Height columns of every row from its layer.
  void RefreshLayerRowSizes();
  void ClearLayerList();
  // Selects the row (which makes its layer current); nothing when there is no such row.
  void SelectLayerRow(int row);
  // The layer of the selected row; -1 when no row is selected or the row names no layer.
  int SelectedLayer() const;
  // Delete Layer and Merge Layers enabled exactly when there is more than one layer.
  void EnableLayerButtons();
  // No file name, no pixels, no grid, and blank document panels in the status bar.
  void EmptyDocument();

  // ---- View (view/): zoom, fit, centring, grid and the interaction modes ---------------------
  // Connects the controls below to their handlers and sets the view up for its interactions.
  void ConnectView();
  void TrackBar1Change();
  void Fit1Click();
  void CenterImage1Click();
  void Grid1Click();
  void PageControl1Change();
  // The interaction modes, one handler per menu item; each runs after its item's mark has been
  // inverted.
  void SelectNone1Click();
  void SelectRectangle1Click();
  void SelectLayers1Click();
  void SelectPanZoom1Click();
  void SelectRotate1Click();
  void None1Click();
  void Rectangle2Click();
  void Layers1Click();
  void PanZoom1Click();
  void Rotate1Click();
  // Gives the twin item the chosen item's mark, then applies the mode's settings.
  void ChooseInteractionMode(const InteractionMode& mode, QAction* chosen, QAction* twin);

  // ---- Edit menu after Undo and Redo (edit/) -------------------------------------------------
  // The clipboard and selection commands; CropToSelection1 also serves other menus.
  QAction* Cut1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* CopyMerged1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* PasteAsNewImage1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* Deselect1 = nullptr;
  QAction* Delete1 = nullptr;
  QAction* CropToSelection1 = nullptr;
  std::unique_ptr<ClipboardCommands> AClipboardCommands;
  std::unique_ptr<SelectionCommands> ASelectionCommands;
  // Adds the items to the Edit menu and makes the commands they run.
  void BuildEditMenu();
  // Paste and Paste as New Image enabled when the clipboard holds something Paste takes,
  // Delete and Crop to Selection when something is selected.
  void UpdateEditItems();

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
  // Only a local image file is taken, and only as a copy, so the file's source never deletes it.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildWindow();
  void BuildToolbar();
  void BuildBottomStrip();
  void BuildMenus();
  void BuildPages();
  void ConnectFrame();
  // One command served by several buttons and menu items.
  // Commits open text first, as every command does.
  void ConnectCommand(void (TForm1::*handler)(), std::initializer_list<QAbstractButton*> buttons,
                      std::initializer_list<QAction*> actions);
  // Adds the transparent drawing layer over the others, current, and writes and selects its row.
  void AddDrawingLayer(const QString& name);
  bool shown_ = false;
};
