// Files named on the command line: once the start-up document is built, the first is opened
// as Open opens it; a missing file shows the load's error and keeps the start-up document;
// the other files are named in one message.
#include <QDir>
#include <QImage>
#include <QUrl>

#include "support/form_fixture.h"

namespace {

// Gives each test the form's start-up name, noted before anything is opened, and a plain green 30
// x 20 picture on disk to open.
class CommandLineTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    startName_ = form().AFileName;
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 200, 0, 255));
    // The space in the name is deliberate test data: in the fully encoded localhost URL below it
    // becomes %20 and has to be decoded again.
    picture_ = home() + "/given picture.png";
    ASSERT_TRUE(picture.save(picture_));
  }

  // What the program does with these arguments, once the posted call has run.
  void StartWith(const QStringList& arguments) {
    form().OpenAtStartUp(arguments);
    QCoreApplication::processEvents();
  }

  // Keeps the recorded order, so back() of the result is the latest question of that kind.
  std::vector<DialogQuestion> Asked(DialogKind kind) {
    std::vector<DialogQuestion> asked;
    for (const DialogQuestion& q : dialogs().Questions())
      if (q.Kind == kind) asked.push_back(q);
    return asked;
  }

  QString picture_;
  QString startName_;
};

// Four spellings of one file must all end in the same absolute path, title and document.
TEST_F(CommandLineTest, TheFileOpensOverTheStartUpDocumentOnceTheWindowIsUp) {
  const struct {
    const char* name;
    QString argument;
  } cases[] = {
      {"a path", picture_},
      {"a file URL", QUrl::fromLocalFile(picture_).toString()},
      {"a localhost URL",
       "file://localhost" + QUrl::fromLocalFile(picture_).path(QUrl::FullyEncoded)},
      {"a relative path", "given picture.png"},
  };
  const QString cwd = QDir::currentPath();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The relative path can be found only from home(). The old directory comes back after the
    // posted call has run, so the change does not reach the checks or later tests.
    ASSERT_TRUE(QDir::setCurrent(home()));
    form().OpenAtStartUp({c.argument});
    // Nothing happens before the event loop runs the posted call.
    EXPECT_NE(form().AFileName, picture_);
    QCoreApplication::processEvents();
    QDir::setCurrent(cwd);
    EXPECT_EQ(form().AFileName, picture_);
    EXPECT_EQ(form().windowTitle(), form().CaptionFor(picture_));
    ASSERT_EQ(view().LayersCount(), 2);
    EXPECT_EQ(view().Layers()[0].Image.Pixel(4, 4), qRgba(0, 200, 0, 255));
    // The start-up document also has two layers, but its drawing layer is number 1; the 2 shows
    // that a new document took its place.
    EXPECT_EQ(view().Layers()[1].Name, "Drawing Layer 2");
    EXPECT_TRUE(form().AMostRecentFiles.contains(picture_));
    EXPECT_EQ(dialogs().Count(), 0);
    // Puts a blank document back for the next case; with picture_ still open, the check made
    // before the event loop runs would fail.
    form().CreateBlankDocument();
  }
}

// Covers a path with no file, a file whose content is not an image, a file URL naming another
// host, and a web address. Each must add exactly one error and leave name, title and layers as
// they were.
TEST_F(CommandLineTest, AMissingOrUnreadableFileShowsTheErrorAndKeepsTheStartUpDocument) {
  const QString broken = home() + "/broken.png";
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("this is no PNG");
  // Closing writes out the buffered bytes before the form reads the file.
  file.close();
  const QString missing = home() + "/missing.png";
  const QString remote = "file://elsewhere" + picture_;
  for (const QString& argument : {missing, broken, remote, QString("https://example.com/a.png")}) {
    SCOPED_TRACE(argument.toStdString());
    // The dialogs pile up over the loop, so each round compares with the count before it: the
    // second argument must take it from 1 to 2.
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
  // The first error belongs to the first argument, so the order of the list above matters here.
  EXPECT_TRUE(Asked(DialogKind::Error)[0].Text.contains(missing));
}

// The second and third files are never created. Trying to open them would show errors, as the test
// above demonstrates, so a total of one dialog proves that they are only named.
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
  // The file that did open must not be listed among the others.
  EXPECT_FALSE(message.Text.contains(picture_));
}

// An empty list must neither open anything nor show the message about further files.
TEST_F(CommandLineTest, NoArgumentsChangeNothing) {
  StartWith({});
  EXPECT_EQ(form().AFileName, startName_);
  EXPECT_EQ(dialogs().Count(), 0);
}

}  // namespace
