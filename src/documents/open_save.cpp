// Open, the recent-file open, Save and Save As: building the document from a file and writing
// it back, flattened.
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <atomic>

#include "app/recovery/recovery.h"
#include "app/settings/folders.h"
#include "app/uMain.h"
#include "platform/controls/background_work.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/controls/status_bar.h"
#include "platform/imageview/image_view.h"
#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/system/hour_glass.h"

namespace {

constexpr int kCancelWidth = 72;

// The options the format of fileName takes: quality for the lossy formats, compression for
// the deflated ones, none for the others.
SaveOptions SaveOptionsFor(const QString& fileName, const IOParams& params) {
  const ImageFormat* format = formats::ByFileName(fileName);
  const int type = format ? format->FileType : 0;
  SaveOptions options{params.JPEG_Quality, params.PNG_Compression};
  options.AsksQuality = type == formats::kJpeg || type == formats::kWebp;
  options.AsksCompression = type == formats::kPng || type == formats::kTiff;
  return options;
}

// The folder a file dialog starts in: the last one used, else the Documents folder.
QString StartFolder(const QString& lastFolder) {
  return !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : GetDocumentsFolder();
}

QString FolderOf(const QString& path) {
  const QFileInfo folder(QFileInfo(path).absolutePath());
  return folder.isDir() ? folder.filePath() : QString();
}

// Runs a write on a worker thread, the window painted meanwhile and the view raising its
// progress events as it goes; raises "Cannot save " + the write's error when it fails.
void WriteInBackground(ImageView* view,
                       const std::function<bool(QString* error, const SaveProgress&)>& write) {
  QString error;
  bool saved = false;
  RunWhilePainting([&](const PercentReport& report) { saved = write(&error, report); },
                   [view](int percent) { emit view->Progress(percent); });
  emit view->FinishWork();
  if (!saved) throw AppError("Cannot save " + error);
}

void Write(ImageView* view, const QString& path, const RowSource& rows, const IOParams& params) {
  WriteInBackground(view, [&](QString* error, const SaveProgress& progress) {
    return ImageIO::Save(path, rows, params, error, progress);
  });
}

}  // namespace

bool TForm1::ReadFile(const QString& path, bool checkUnknown, LoadResult* loaded) {
  ImageView* v = ImageEnView1;
  const IOParams params = v->Params();
  std::atomic<bool> stop{false};
  LoadResult read;
  QPushButton cancel("Cancel", ProgressBar1->parentWidget());
  cancel.setAccessibleName("Cancel the open");
  const QRect bar = ProgressBar1->geometry();
  cancel.setGeometry(bar.left() - kCancelWidth - 4, bar.top() - 4, kCancelWidth, bar.height() + 8);
  const bool stopped = RunStoppable(
      [&](const PercentReport& report) {
        read = ImageIO::Load(path, checkUnknown, params, [&](int percent) {
          report(percent);
          return !stop.load();
        });
      },
      [v](int percent) { emit v->Progress(percent); }, &cancel, &stop);
  emit v->FinishWork();
  if (stopped || read.Stopped) return false;
  *loaded = std::move(read);
  return true;
}

bool TForm1::LoadDocument(const QString& path) {
  LoadResult loaded;
  if (!ReadFile(path, true, &loaded)) return false;
  if (!loaded.Ok) throw AppError("Cannot open " + loaded.Error);
  SetUpDocument(std::move(loaded), path, "Drawing Layer %1");
  return true;
}

void TForm1::TellIfDamaged() {
  if (!AFileDamaged) return;
  TheDialogs().Message(this, "Open", "The file is damaged: only part of the picture could be read.",
                       MessageIcon::Warning, static_cast<int>(MessageButton::Ok));
}

void TForm1::Open1Click() {
  if (!QuerySaveChanges()) return;
  const QString path =
      TheDialogs().OpenFileName(this, "Open", StartFolder(ALastFolder), OpenFilter());
  if (path.isEmpty()) return;
  if (!QFileInfo(path).isFile()) return;
  OpenFile(path);
}

void TForm1::OpenFile(const QString& path) {
  StartX = -1;
  StartY = -1;
  HourGlass hourGlass;
  if (!LoadDocument(path)) return;
  // Linux file names differ by case: Photo.png and photo.png are two files.
  if (!AMostRecentFiles.contains(path)) AMostRecentFiles.append(path);
  ALastFolder = FolderOf(path);
  ImageEnView1->Fit();
  ImageEnView1->Update();
  UpdateStatusBar();
  TellIfDamaged();
}

void TForm1::RecentFileClick(const QString& fileName) {
  if (!QFileInfo(fileName).isFile() || !QuerySaveChanges()) return;
  ImageView* v = ImageEnView1;
  HourGlass hourGlass;
  IOParams& params = v->Params();
  const ImageFormat* format = formats::ByFileName(fileName);
  if (format && format->FileType == formats::kPsd)
    params.PSD_LoadLayers = params.PSD_ReplaceLayers = true;
  if (!LoadDocument(fileName)) return;
  LayerStack& layers = v->Layers();
  layers[0].PosX = layers[0].PosY = 0;
  layers[0].VisibleBox = false;
  layers[0].Selectable = true;
  params.BMP_HandleTransparency = true;
  FitLayersToBackground();
  for (int i = 1; i < layers.LayersCount(); ++i) layers[i].VisibleBox = layers[i].Selectable = true;
  v->MouseInteractGeneral = 0;
  v->SetLayersDrawBox(true);
  if (Fit1->isChecked()) {
    v->Fit();
    TrackBar1->setEnabled(false);
  } else {
    v->SetZoom(100);
    TrackBar1->setEnabled(true);
    Fit1->setEnabled(true);
  }
  if (layers.LayersCount() > 1) v->SetLayersCurrent(1);
  SelectLayerRow(1);
  v->Update();
  UpdateStatusBar();
  // The recent-file open adjusts the layers it built: that is still the document as opened.
  ADocument.MarkSaved();
  TellIfDamaged();
}

// The file holds what the view shows: the visible layers composed source-over onto the
// background, with their alpha at 32 bits, otherwise opaque. The colours stay as they are:
// keying a colour out is the 32-bit conversion's business, not the save's.
void TForm1::WriteDocument(const QString& path) {
  const RecoveryPause noRecoveryWrite(ARecovery.get());
  ImageView* v = ImageEnView1;
  const IOParams params = v->Params();
  const bool alpha = params.IsAlpha32();
  // A layered format holds the layers as they are: nothing is flattened.
  if (ImageIO::KeepsLayers(path, params)) {
    const LayerStack layers = v->Layers();
    // What the file holds, for the recovery writes after the save.
    oracodec::WriteCache* record = ARecovery ? &ARecovery->NewFileRecord() : nullptr;
    WriteInBackground(v, [&](QString* error, const SaveProgress&) {
      return ImageIO::SaveLayers(path, layers, params, error, record);
    });
    return;
  }
  if (v->LayersCount() < 2) {
    Write(v, path, BitmapRows(v->Layers()[0].Image), params);
    return;
  }
  Write(v, path, FlattenedRows(v->Layers(), alpha), params);
  // Once the file is written the document takes the same composite, as one undo step: Undo
  // brings the layers back. The step shares every tile the merge does not paint.
  RecordDocumentStep("Flatten");
  v->Layers().LayersMergeAll(alpha);
  v->Layers().SetLayersCurrent(0);
  if (alpha) v->SetEnableAlphaChannel(true);
  ClearLayerList();
  WriteLayerRow(0, v->LayersCurrent());
  SelectLayerRow(0);
  EnableLayerButtons();
  UpdateUndoButton();
  v->Update();
}

void TForm1::MarkSaved() {
  ADocument.Modified = false;
  Save1->setEnabled(ADocument.Modified);
  SaveAs1->setEnabled(ADocument.Modified);
  // The history stays: Undo after a save takes the document back to before it (the flatten
  // included), which then counts as unsaved.
  RefreshUndoControls(UndoButtonCaption::Kept);
  ADocument.MarkSaved();
  // The file holds the work now: nothing to recover.
  DiscardRecovery();
}

void TForm1::Save1Click() {
  // A document that was never saved has no file to write yet, and a file read only in part
  // must not be written over by accident: Save asks where, as Save As.
  if (!QFileInfo(AFileName).isFile() || AFileDamaged) {
    SaveAs1Click();
    return;
  }
  HourGlass hourGlass;
  WriteDocument(AFileName);
  MarkSaved();
}

void TForm1::SaveAs1Click() {
  const QString name =
      TheDialogs().SaveFileName(this, "Save As", StartFolder(ALastFolder), SaveFilter());
  if (name.isEmpty()) return;
  ImageView* v = ImageEnView1;
  IOParams& params = v->Params();
  SaveOptions options = SaveOptionsFor(name, params);
  const bool asks = options.AsksQuality || options.AsksCompression;
  if (v->LayersCount() < 2 && asks) {
    if (!TheDialogs().SaveOptionsDialog(this, name, options)) return;
    params.JPEG_Quality = options.JpegQuality;
    params.PNG_Compression = options.PngCompression;
  }
  HourGlass hourGlass;
  WriteDocument(name);
  AFileName = name;
  AFileDamaged = false;
  ALastFolder = FolderOf(name);
  setWindowTitle(CaptionFor(AFileName));
  MarkSaved();
  const QFileInfo file(AFileName);
  const QFont& canvasFont = font();
  StatusBar1->SetPanelText(0, FitTextToWidth(true, QDir::toNativeSeparators(file.path() + "/"),
                                             canvasFont, StatusBar1->PanelWidth(0)));
  StatusBar1->SetPanelText(
      1, FitTextToWidth(false, file.fileName(), canvasFont, StatusBar1->PanelWidth(1)));
}

QString TForm1::FitTextToWidth(bool pathMode, const QString& text, const QFont& font, int width) {
  const QFontMetrics metrics(font);
  if (text.isEmpty() || metrics.horizontalAdvance(text) <= width) return text;
  if (!pathMode) return metrics.elidedText(text, Qt::ElideRight, width);
  const qsizetype cut = std::max(text.lastIndexOf('/'), text.lastIndexOf('\\'));
  const QString last = text.mid(cut + 1);
  const int room = width - metrics.horizontalAdvance(last);
  if (cut < 0 || room <= metrics.horizontalAdvance(QStringLiteral("…")))
    return metrics.elidedText(text, Qt::ElideRight, width);
  return metrics.elidedText(text.left(cut + 1), Qt::ElideMiddle, room) + last;
}
