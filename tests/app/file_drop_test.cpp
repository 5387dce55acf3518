// Drag and drop onto the window: a local image file is opened as Open opens it, after the
// unsaved-changes question; anything else is refused and changes nothing.
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <memory>

#include "support/form_fixture.h"

namespace {

// Sends drag and drop events straight to the form, with no real drag, and judges the outcome by
// the event's acceptance, the open document and the count of dialogs. The fixture saves a solid
// picture under HOME and notes the start-up file name: PictureOpened tells that the picture
// replaced the document, an unchanged name that nothing was opened. Opening happens only after the
// drop event returns, so the event loop has to run before the document is examined.
class FileDropTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    startName_ = form().AFileName;
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 0, 200, 255));
    picture_ = home() + "/dropped picture.png";
    ASSERT_TRUE(picture.save(picture_));
  }

  // The events keep only a pointer to the mime data, so the caller must hold the result until they
  // have been handled.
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
    // Read after sending, because the handler may change the action the event proposes.
    if (action) *action = enter.dropAction();
    return enter.isAccepted();
  }

  // Drags the data onto the window and drops it there, then lets the posted open run.
  void Drop(const QMimeData& data) {
    // The answer is ignored: the drop below is sent even if the drag was refused.
    Enters(data);
    QDropEvent drop(QPointF(300, 300), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &drop);
    QCoreApplication::processEvents();
  }

  bool PictureOpened() {
    // The layer count alone would not tell the documents apart, so the name, width and colour are
    // compared too.
    return form().AFileName == picture_ && view().LayersCount() == 2 &&
           view().Layers()[0].Image.Width() == 30 &&
           view().Layers()[0].Image.Pixel(3, 3) == qRgba(0, 0, 200, 255);
  }

  QString picture_;
  QString startName_;
};

TEST_F(FileDropTest, ADroppedImageFileOpensAsOpenOpensIt) {
  const auto data = Urls({QUrl::fromLocalFile(picture_)});
  // Starts as a value other than the expected one, so CopyAction can only come from the event.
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
  const QString text = home() + "/notes.txt";
  QFile notes(text);
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.write("not a picture");
  // Closing flushes the text to disk before the drag is examined.
  notes.close();
  // The text file and the folder must be passed over, and b.png, which is never created, must not
  // be preferred to the picture before it.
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
  // The format is given because QImage cannot infer one from this suffix. The content is a real
  // PNG, so the refusal rests on the name and not on the bytes.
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
    // Built here instead of through Drop, which would enter with the same data and offer both copy
    // and move; the move-only case needs its own actions.
    QDropEvent drop(QPointF(300, 300), c.actions, c.data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &drop);
    // An open posted by mistake would run here, before the checks below.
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
  // Cancel has to come first: it leaves the start-up document in place for the name check, while
  // No replaces it with the picture.
  for (const auto& c : cases) {
    view().Layers()[1].Image.SetPixel(2, 2, qRgba(255, 0, 0, 255));
    ASSERT_TRUE(form().HasUnsavedChanges());
    // The record of dialogs grows across the cases, so each compares with its own start: 0 to 1,
    // then 1 to 2.
    const int asked = dialogs().Count();
    dialogs().QueueButton(c.answer);
    // The temporary lives to the end of this statement, and Drop runs the event loop before it
    // returns, so the data outlasts both events.
    Drop(*Urls({QUrl::fromLocalFile(picture_)}));
    ASSERT_EQ(dialogs().Count(), asked + 1);
    EXPECT_EQ(dialogs().Questions().back().Kind, DialogKind::Message);
    EXPECT_TRUE(dialogs().LastText().startsWith("Save changes to "))
        << dialogs().LastText().toStdString();
    EXPECT_EQ(PictureOpened(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(form().AFileName, startName_);
      // The red pixel shows that Cancel kept the unsaved edit as well as the file name.
      EXPECT_EQ(view().Layers()[1].Image.Pixel(2, 2), qRgba(255, 0, 0, 255));
    }
  }
}

}  // namespace
