// Cut, Copy, Copy Merged, Paste and Paste as New Image on a bare document: what reaches the
// clipboard (PNG with alpha), where a paste lands, the larger-than-the-picture question, and
// what Paste takes from other programs' data.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

#include "edit/clipboard_commands.h"
#include "edit_fixture.h"
#include "platform/controls/errors.h"
#include "platform/io/image_io.h"

namespace {
QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// What another program would read from the clipboard as PNG.
QImage ClipboardPng() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->formats().contains("image/png")) return {};
  return QImage::fromData(data->data("image/png"), "PNG").convertToFormat(QImage::Format_ARGB32);
}

void PutData(const QString& type, const QByteArray& bytes) {
  auto* data = new QMimeData;
  data->setData(type, bytes);
  QGuiApplication::clipboard()->setMimeData(data);
}

QImage Gradient(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgba(x * 3, y * 5, 77, (x + y) % 256));
  }
  return image;
}
}  // namespace

class ClipboardCommandsTest : public EditTest {
 protected:
  ClipboardCommands commands_{context_, nullptr, [this](LoadResult image, const QString& name) {
                                new_image_ = image.Image.ToImage();
                                new_name_ = name;
                                new_samples_ = image.SamplesPerPixel;
                              }};
  QImage new_image_;
  QString new_name_;
  int new_samples_ = 0;
};

// Layer 1 (at 10, 5) is current. The copy is the selected part of it in its own pixels, with
// alpha; the paste puts exactly those pixels at the selection's top left.
TEST_F(ClipboardCommandsTest, CopyThenPasteCarriesTheSelectedPixelsWithTheirAlpha) {
  struct Case {
    const char* what;
    QRect selection;  // document pixels
    QRect area;       // the layer's bitmap pixels copied
    QPoint pastedAt;
  };
  const Case cases[] = {
      {"nothing selected: the whole layer", QRect(), QRect(0, 0, 30, 20), QPoint(0, 0)},
      {"inside the layer", QRect(15, 10, 10, 10), QRect(5, 5, 10, 10), QPoint(15, 10)},
      {"over its top-left corner", QRect(0, 0, 15, 10), QRect(0, 0, 5, 5), QPoint(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    view_.SetLayersCurrent(1);
    view_.Select(c.selection);
    const QImage expected = view_.Layers()[1].Image.ReadRegion(c.area);
    steps_.clear();
    commands_.Copy();
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(ClipboardPng(), expected);
    const int count = view_.LayersCount();
    commands_.Paste();
    ASSERT_EQ(view_.LayersCount(), count + 1);
    const Layer& pasted = Current();
    EXPECT_EQ(view_.LayersCurrent(), count);
    EXPECT_EQ(pasted.Name, "Pasted Layer " + QString::number(count));
    EXPECT_EQ(pasted.Image.ToImage(), expected);
    EXPECT_EQ(QRect(pasted.PosX, pasted.PosY, pasted.Width, pasted.Height),
              QRect(c.pastedAt, c.area.size()));
    EXPECT_TRUE(pasted.Visible && pasted.Selectable);
    EXPECT_EQ(steps_, std::vector<QString>{"document Paste"});
  }
}

TEST_F(ClipboardCommandsTest, CutLeavesTheAreaTransparentAndCopyMergedTakesThePictureAsShown) {
  view_.SetLayersCurrent(1);
  view_.Select(QRect(15, 10, 10, 10));
  const QImage before = Current().Image.ToImage();
  commands_.Cut();
  EXPECT_EQ(ClipboardPng(), before.copy(5, 5, 10, 10));
  EXPECT_EQ(steps_, std::vector<QString>{"layer Cut"});
  const QImage after = Current().Image.ToImage();
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      const bool cut = QRect(5, 5, 10, 10).contains(x, y);
      ASSERT_EQ(qAlpha(after.pixel(x, y)), cut ? 0 : qAlpha(before.pixel(x, y))) << x << "," << y;
    }
  }

  // Merged: outside the layer and under its transparent corner the background shows; layer
  // pixel (29, 4) is opaque.
  view_.Select(QRect(QPoint(5, 0), QPoint(39, 9)));
  commands_.CopyMerged();
  const QImage merged = ClipboardPng();
  ASSERT_EQ(merged.size(), QSize(35, 10));
  EXPECT_EQ(merged.pixel(0, 0), kBackground);
  EXPECT_EQ(merged.pixel(5, 5), kBackground);
  EXPECT_EQ(merged.pixel(34, 9), qRgba(29 * 8, 4 * 12, 200, 255));
  // With nothing selected: the part of the picture the current layer covers.
  view_.Deselect();
  commands_.CopyMerged();
  EXPECT_EQ(ClipboardPng().size(), QSize(30, 20));
}

// Without a selection a paste goes to the top left of what the view shows.
TEST_F(ClipboardCommandsTest, APasteWithoutASelectionLandsAtTheTopLeftOfTheVisiblePart) {
  PutData("image/png", Encoded(Gradient(4, 3), "PNG"));
  view_.SetZoom(1000);
  view_.horizontalScrollBar()->setValue(200);
  view_.verticalScrollBar()->setValue(100);
  commands_.Paste();
  EXPECT_EQ(QPoint(Current().PosX, Current().PosY), QPoint(20, 10));
}

TEST_F(ClipboardCommandsTest, AnImageLargerThanThePictureEnlargesItOnlyWhenTheUserSaysYes) {
  const QImage wide = Gradient(80, 30);
  for (const MessageButton answer : {MessageButton::Yes, MessageButton::No}) {
    const bool yes = answer == MessageButton::Yes;
    SCOPED_TRACE(yes ? "Yes" : "No");
    BuildDocument();
    PutData("image/png", Encoded(wide, "PNG"));
    dialogs().QueueButton(answer);
    commands_.Paste();
    ASSERT_FALSE(dialogs().Asked(DialogKind::Message).empty());
    EXPECT_EQ(dialogs().Asked(DialogKind::Message).back().Text,
              "The pasted image is larger than the picture. Enlarge the picture?");
    const Bitmap& background = view_.Layers()[0].Image;
    EXPECT_EQ(background.Rect(), yes ? QRect(0, 0, 80, 40) : QRect(0, 0, 60, 40));
    EXPECT_EQ(view_.Layers()[0].Width, background.Width());
    EXPECT_EQ(background.Pixel(59, 39), kBackground);
    if (yes) {
      EXPECT_EQ(background.Alpha(70, 10), 0);
    }
    EXPECT_EQ(Current().Image.ToImage(), wide);
    EXPECT_EQ(steps_.back(), "document Paste");
  }
}

// What Paste takes from other programs: image data of a type it reads, or an image file named
// by a URI list; data it cannot read is refused with the reader's reason and changes nothing.
TEST_F(ClipboardCommandsTest, PasteTakesOtherProgramsImagesAndRefusesWhatItCannotRead) {
  QTemporaryDir folder;
  const QImage picture = Gradient(9, 7);
  const QImage opaque =
      picture.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
  const QString file = folder.filePath("copied.png");
  ASSERT_TRUE(picture.save(file));
  const auto uri = [](const QString& path) {
    return QUrl::fromLocalFile(path).toEncoded() + "\r\n";
  };
  struct Case {
    const char* what;
    QString type;
    QByteArray bytes;
    bool canPaste;
    QString error;  // the start of the refusal; empty when the paste goes through or nothing
    bool pasted;
  };
  const Case cases[] = {
      {"PNG with alpha", "image/png", Encoded(picture, "PNG"), true, {}, true},
      {"BMP", "image/bmp", Encoded(opaque, "BMP"), true, {}, true},
      {"a copied file", "text/uri-list", uri(file), true, {}, true},
      {"broken PNG data", "image/png", "\x89PNG\r\n\x1a\nbroken", true,
       "Cannot paste the clipboard image: ", false},
      {"a file that is gone", "text/uri-list", uri(folder.filePath("gone.png")), true,
       "Cannot paste " + folder.filePath("gone.png") + ": the file does not exist", false},
      {"a text file", "text/uri-list", uri(folder.filePath("notes.txt")), false, {}, false},
      {"text", "text/plain", "hello", false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BuildDocument();
    PutData(c.type, c.bytes);
    EXPECT_EQ(ClipboardCommands::CanPaste(QGuiApplication::clipboard()->mimeData()), c.canPaste);
    QString error;
    try {
      commands_.Paste();
    } catch (const AppError& e) {
      error = e.Message();
    }
    EXPECT_TRUE(error.startsWith(c.error) && error.isEmpty() == c.error.isEmpty())
        << error.toStdString();
    EXPECT_EQ(view_.LayersCount(), c.pasted ? 3 : 2);
    EXPECT_EQ(steps_.size(), c.pasted ? 1u : 0u);
    if (c.pasted) {
      EXPECT_EQ(Current().Image.ToImage(), c.type == "image/bmp" ? opaque : picture);
    }
  }
  QGuiApplication::clipboard()->clear();
  EXPECT_FALSE(ClipboardCommands::CanPaste(QGuiApplication::clipboard()->mimeData()));
}

TEST_F(ClipboardCommandsTest, PasteAsNewImageHandsTheImageOnAsANewPng) {
  const QImage picture = Gradient(9, 7);
  PutData("image/png", Encoded(picture, "PNG"));
  commands_.PasteAsNewImage();
  EXPECT_EQ(new_image_, picture);
  EXPECT_EQ(new_name_, "Untitled.png");
  EXPECT_EQ(new_samples_, 4);
  EXPECT_TRUE(steps_.empty());
  EXPECT_EQ(view_.LayersCount(), 2);
}
