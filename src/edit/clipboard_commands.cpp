#include "edit/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "edit/clipboard_image.h"
#include "edit/edit_area.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/imageview/image_view.h"
#include "platform/io/format_registry.h"
#include "platform/io/image_io.h"
#include "platform/io/mime_types.h"

namespace {
const QString kPng = QStringLiteral("image/png");

// The image type Paste reads: PNG when it is offered, else the first offered type the program
// reads; empty when there is none.
QString ImageTypeOf(const QMimeData& data) {
  const QStringList offered = data.formats();
  if (offered.contains(kPng)) return kPng;
  const QStringList readable = formats::ReadableMimeTypes();
  const auto found = std::find_if(offered.begin(), offered.end(),
                                  [&](const QString& type) { return readable.contains(type); });
  return found == offered.end() ? QString() : *found;
}

// The first local file of the URI list (a file copied in a file manager) whose name is of a
// format the program reads; empty when there is none.
QString ImageFileOf(const QMimeData& data) {
  if (!data.hasUrls()) return {};
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const ImageFormat* format = formats::ByFileName(url.toLocalFile());
    if (format && format->Readable()) return url.toLocalFile();
  }
  return {};
}

LoadResult CopiedHere(const ClipboardImage& copied) {
  LoadResult result;
  result.Ok = true;
  result.Image = copied.Pixels();
  result.FileType = formats::kPng;
  result.SamplesPerPixel = result.Image.HasAlphaChannel() ? 4 : 3;
  return result;
}

// What Paste takes from the clipboard; Ok false when it holds nothing to take. Data that
// cannot be read raises the reader's message.
LoadResult ReadClipboard() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return {};
  if (const auto* copied = qobject_cast<const ClipboardImage*>(data)) return CopiedHere(*copied);
  const QString type = ImageTypeOf(*data);
  const QString file = ImageFileOf(*data);
  LoadResult result;
  if (!type.isEmpty())
    result = ImageIO::LoadData(data->data(type), QStringLiteral("the clipboard image"));
  else if (!file.isEmpty())
    result = ImageIO::Load(file, true);
  else
    return result;
  if (!result.Ok) throw AppError("Cannot paste " + result.Error);
  return result;
}

void PutOnClipboard(ClipboardImage::Maker pixels) {
  QGuiApplication::clipboard()->setMimeData(new ClipboardImage(std::move(pixels)));
}

// Where a pasted layer goes: the selection's top left, else the top left of what the view
// shows of the picture.
QPoint PastePosition(const ImageView& view) {
  const QRect selection = view.Selection();
  if (!selection.isEmpty()) return selection.topLeft();
  return {std::max(0, view.XScr2Bmp(0)), std::max(0, view.YScr2Bmp(0))};
}

bool AskToEnlarge(QWidget* parent) {
  constexpr int kYesNo = static_cast<int>(MessageButton::Yes) | static_cast<int>(MessageButton::No);
  return TheDialogs().Message(parent, "Tarnwick",
                              "The pasted image is larger than the picture. Enlarge the picture?",
                              MessageIcon::Question, kYesNo) == MessageButton::Yes;
}

// The picture grows right and down until it holds area; what it gains is transparent.
void GrowPicture(Layer& background, const QRect& area) {
  const QRect grown = background.Image.Rect() | area;
  background.Image.Resize(grown.right() + 1, grown.bottom() + 1, 0x00000000u);
  background.Width = background.Image.Width();
  background.Height = background.Image.Height();
}

void AddLayer(ImageView& view, Bitmap image, const QPoint& at) {
  const int index = view.LayersAdd();
  Layer& layer = view.Layers()[index];
  layer.Image = std::move(image);
  layer.Name = "Pasted Layer " + QString::number(index);
  layer.PosX = at.x();
  layer.PosY = at.y();
  layer.Width = layer.Image.Width();
  layer.Height = layer.Image.Height();
  layer.Visible = layer.Selectable = layer.VisibleBox = true;
  view.SetLayersCurrent(index);
}
}  // namespace

ClipboardCommands::ClipboardCommands(CommandContext context, QWidget* parent,
                                     NewDocument newDocument)
    : context_(std::move(context)), parent_(parent), new_document_(std::move(newDocument)) {}

void ClipboardCommands::Copy() {
  const QRect area = SelectedLayerArea(context_.view);
  if (area.isEmpty()) return;
  const Bitmap image = context_.view.Layers().Current().Image;
  PutOnClipboard([image, area] { return AreaOf(image, area); });
}

void ClipboardCommands::Cut() {
  const QRect area = SelectedLayerArea(context_.view);
  if (area.isEmpty()) return;
  Copy();
  ClearLayerArea(context_, area, "Cut");
}

void ClipboardCommands::CopyMerged() {
  ImageView& view = context_.view;
  const QRect area = SelectedPictureArea(view);
  if (area.isEmpty()) return;
  // The picture as it is now; its rows are composed only when they are asked for.
  auto picture = std::make_shared<const FlattenedRows>(view.Layers(), true);
  PutOnClipboard([picture, area] {
    const QImage rows = picture->Rows(area.top(), area.height());
    return Bitmap::FromImage(rows.copy(area.left(), 0, area.width(), area.height()));
  });
}

void ClipboardCommands::Paste() {
  ImageView& view = context_.view;
  // An emptied document has no picture to paste into.
  if (view.Layers().IsEmpty()) return;
  LoadResult pasted = ReadClipboard();
  if (!pasted.Ok) return;
  const QRect placed(PastePosition(view), pasted.Image.Rect().size());
  const QRect picture = view.Layers()[0].Image.Rect();
  const bool larger = placed.width() > picture.width() || placed.height() > picture.height();
  const bool enlarge = larger && AskToEnlarge(parent_);
  context_.recordDocumentStep("Paste");
  if (enlarge) GrowPicture(view.Layers()[0], placed);
  AddLayer(view, std::move(pasted.Image), placed.topLeft());
  context_.refresh();
}

void ClipboardCommands::PasteAsNewImage() {
  LoadResult pasted = ReadClipboard();
  if (!pasted.Ok) return;
  pasted.FileType = formats::kPng;
  pasted.BitsPerSample = 8;
  pasted.SamplesPerPixel = pasted.Image.HasAlphaChannel() ? 4 : 3;
  new_document_(std::move(pasted), "Untitled.png");
}

bool ClipboardCommands::CanPaste(const QMimeData* data) {
  if (!data) return false;
  if (qobject_cast<const ClipboardImage*>(data)) return true;
  return !ImageTypeOf(*data).isEmpty() || !ImageFileOf(*data).isEmpty();
}
