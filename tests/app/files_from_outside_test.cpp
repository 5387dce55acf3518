// Files from outside the program, as a file manager hands them over: named on the command line
// or dropped on the window. Either opens a file as Open opens it; the command line names the
// files it did not open, a missing file shows the load's error over the start-up document,
// and a drop asks the unsaved-changes question first and refuses anything but an image file.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "support/form_fixture.h"

namespace {

constexpr QRgb kPictureColour = 0xFF00C800;

// A shown window with its start-up document, and a picture in HOME to hand it.
class FromOutsideTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    startName_ = form().AFileName;
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(kPictureColour);
    picture_ = home() + "/a picture.png";
    ASSERT_TRUE(picture.save(picture_));
  }

  // A file in HOME with this content; returns its path.
  QString WriteFile(const QString& name, const QByteArray& content) {
    const QString path = home() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    return path;
  }

  QString picture_;
  QString startName_;
};

// ---- The command line -------------------------------------------------------------------------

class CommandLineTest : public FromOutsideTest {
 protected:
  // What the program does with these arguments, once the posted call has run.
  void StartWith(const QStringList& arguments) {
    form().OpenAtStartUp(arguments);
    QCoreApplication::processEvents();
  }

  std::vector<DialogQuestion> Asked(DialogKind kind) { return dialogs().Asked(kind); }
};

TEST_F(CommandLineTest, TheFileOpensOverTheStartUpDocumentOnceTheWindowIsUp) {
  const struct {
    const char* name;
    QString argument;
  } cases[] = {
      {"a path", picture_},
      {"a file URL", QUrl::fromLocalFile(picture_).toString()},
      {"a localhost URL",
       "file://localhost" + QUrl::fromLocalFile(picture_).path(QUrl::FullyEncoded)},
      {"a relative path", "a picture.png"},
  };
  const QString cwd = QDir::currentPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir::setCurrent(home()));
    form().OpenAtStartUp({c.argument});
    // Nothing happens before the event loop runs the posted call.
    EXPECT_NE(form().AFileName, picture_);
    QCoreApplication::processEvents();
    QDir::setCurrent(cwd);
    EXPECT_EQ(form().AFileName, picture_);
    EXPECT_EQ(form().windowTitle(), form().CaptionFor(picture_));
    ASSERT_EQ(view().LayersCount(), 2);
    EXPECT_EQ(view().Layers()[0].Image.Pixel(4, 4), kPictureColour);
    EXPECT_EQ(view().Layers()[1].Name, "Drawing Layer 2");
    EXPECT_TRUE(form().AMostRecentFiles.contains(picture_));
    EXPECT_EQ(dialogs().Count(), 0);
    form().CreateBlankDocument();
  }
}

TEST_F(CommandLineTest, AMissingOrUnreadableFileShowsTheErrorAndKeepsTheStartUpDocument) {
  const QString broken = WriteFile("broken.png", "this is no PNG");
  const QString missing = home() + "/missing.png";
  const QString remote = "file://elsewhere" + picture_;
  for (const QString& argument : {missing, broken, remote, QString("https://example.com/a.png")}) {
    SCOPED_TRACE(argument.toStdString());
    const int errors = static_cast<int>(Asked(DialogKind::Error).size());
    StartWith({argument});
    const std::vector<DialogQuestion> shown = Asked(DialogKind::Error);
    ASSERT_EQ(static_cast<int>(shown.size()), errors + 1);
    EXPECT_TRUE(shown.back().Text.startsWith("Cannot open ")) << shown.back().Text.toStdString();
    EXPECT_EQ(form().AFileName, startName_);
    EXPECT_EQ(form().windowTitle(), form().CaptionFor(startName_));
    EXPECT_EQ(view().LayersCount(), 2);
    EXPECT_EQ(view().Layers()[1].Name, "Drawing Layer 1");
  }
  EXPECT_TRUE(Asked(DialogKind::Error)[0].Text.contains(missing));
}

TEST_F(CommandLineTest, OfSeveralFilesTheFirstOpensAndTheOthersAreNamedInOneMessage) {
  const QString second = home() + "/second.png";
  const QString third = home() + "/third.png";
  StartWith({picture_, second, third});
  EXPECT_EQ(form().AFileName, picture_);
  ASSERT_EQ(dialogs().Count(), 1);
  const DialogQuestion& message = dialogs().Questions()[0];
  EXPECT_EQ(message.Kind, DialogKind::Message);
  EXPECT_EQ(message.Title, "Tarnwick");
  EXPECT_EQ(message.Icon, MessageIcon::Information);
  EXPECT_EQ(message.Buttons, static_cast<int>(MessageButton::Ok));
  EXPECT_TRUE(message.Text.contains(second));
  EXPECT_TRUE(message.Text.contains(third));
  EXPECT_FALSE(message.Text.contains(picture_));
}

TEST_F(CommandLineTest, NoArgumentsChangeNothing) {
  StartWith({});
  EXPECT_EQ(form().AFileName, startName_);
  EXPECT_EQ(dialogs().Count(), 0);
}

// ---- Drag and drop -----------------------------------------------------------------------------

class FileDropTest : public FromOutsideTest {
 protected:
  static std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
  }
  static std::unique_ptr<QMimeData> Text(const QString& text) {
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
  }

  // Whether the window takes the drag when it enters, and as which action.
  bool Enters(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
              Qt::DropAction* action = nullptr) {
    QDragEnterEvent enter(QPoint(300, 300), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &enter);
    if (action) *action = enter.dropAction();
    return enter.isAccepted();
  }

  // Drags the data onto the window and drops it there, then lets the posted open run.
  void Drop(const QMimeData& data) {
    Enters(data);
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &drop);
    QCoreApplication::processEvents();
  }

  bool PictureOpened() {
    return form().AFileName == picture_ && view().LayersCount() == 2 &&
           view().Layers()[0].Image.Width() == 30 &&
           view().Layers()[0].Image.Pixel(3, 3) == kPictureColour;
  }
};

TEST_F(FileDropTest, ADroppedImageFileOpensAsOpenOpensIt) {
  const auto data = Urls({QUrl::fromLocalFile(picture_)});
  Qt::DropAction action = Qt::IgnoreAction;
  EXPECT_TRUE(form().acceptDrops());
  // Taken as a copy even when the source would move it, so the file is never deleted.
  EXPECT_TRUE(Enters(*data, Qt::CopyAction | Qt::MoveAction, &action));
  EXPECT_EQ(action, Qt::CopyAction);
  Drop(*data);
  EXPECT_TRUE(PictureOpened());
  EXPECT_EQ(view().Layers()[1].Name, "Drawing Layer 2");
  EXPECT_EQ(form().windowTitle(), form().CaptionFor(picture_));
  EXPECT_TRUE(form().AMostRecentFiles.contains(picture_));
  EXPECT_EQ(dialogs().Count(), 0);
  EXPECT_FALSE(form().HasUnsavedChanges());
}

TEST_F(FileDropTest, OfSeveralFilesTheFirstImageFileOpens) {
  const QString text = WriteFile("notes.txt", "not a picture");
  const auto data = Urls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(home()),
                          QUrl::fromLocalFile(picture_), QUrl::fromLocalFile(home() + "/b.png")});
  EXPECT_TRUE(Enters(*data));
  Drop(*data);
  EXPECT_TRUE(PictureOpened());
}

TEST_F(FileDropTest, AnythingElseIsRefusedAndChangesNothing) {
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QString unknownKind = home() + "/picture.notimage";
  ASSERT_TRUE(picture.save(unknownKind, "png"));
  const struct {
    const char* name;
    std::unique_ptr<QMimeData> data;
    Qt::DropActions actions;
  } cases[] = {
      {"text", Text(picture_), Qt::CopyAction},
      {"a folder", Urls({QUrl::fromLocalFile(home())}), Qt::CopyAction},
      {"a missing file", Urls({QUrl::fromLocalFile(home() + "/gone.png")}), Qt::CopyAction},
      {"a file of no image format", Urls({QUrl::fromLocalFile(unknownKind)}), Qt::CopyAction},
      {"a web address", Urls({QUrl("https://example.com/picture.png")}), Qt::CopyAction},
      {"a file on another host", Urls({QUrl("file://elsewhere" + picture_)}), Qt::CopyAction},
      {"a move only", Urls({QUrl::fromLocalFile(picture_)}), Qt::MoveAction},
  };
  const auto image = Urls({QUrl::fromLocalFile(picture_)});
  for (const auto& c : cases) {
    EXPECT_FALSE(Enters(*c.data, c.actions)) << c.name;
    // The drop checks its own data: refused even after an image file entered.
    ASSERT_TRUE(Enters(*image));
    QDropEvent drop(QPointF(300, 300), c.actions, c.data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &drop);
    QCoreApplication::processEvents();
    EXPECT_FALSE(drop.isAccepted()) << c.name;
    EXPECT_EQ(form().AFileName, startName_) << c.name;
    EXPECT_EQ(dialogs().Count(), 0) << c.name;
  }
}

TEST_F(FileDropTest, WithUnsavedChangesTheQuestionComesFirst) {
  const struct {
    MessageButton answer;
    bool opens;
  } cases[] = {{MessageButton::Cancel, false}, {MessageButton::No, true}};
  for (const auto& c : cases) {
    view().Layers()[1].Image.SetPixel(2, 2, qRgba(255, 0, 0, 255));
    ASSERT_TRUE(form().HasUnsavedChanges());
    const int asked = dialogs().Count();
    dialogs().QueueButton(c.answer);
    Drop(*Urls({QUrl::fromLocalFile(picture_)}));
    ASSERT_EQ(dialogs().Count(), asked + 1);
    EXPECT_EQ(dialogs().Questions().back().Kind, DialogKind::Message);
    EXPECT_TRUE(dialogs().LastText().startsWith("Save changes to "))
        << dialogs().LastText().toStdString();
    EXPECT_EQ(PictureOpened(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(form().AFileName, startName_);
      EXPECT_EQ(view().Layers()[1].Image.Pixel(2, 2), qRgba(255, 0, 0, 255));
    }
  }
}

}  // namespace
