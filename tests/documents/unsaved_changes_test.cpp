// Unsaved work is never discarded without a question: the content versions behind the state,
// and the question before closing, Open and the recent-file open.
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <functional>

#include "platform/controls/color_box.h"
#include "platform/controls/dialogs.h"
#include "platform/controls/errors.h"
#include "platform/controls/speed_button.h"
#include "support/form_fixture.h"

namespace {

// ---- Bitmap and layer-stack versions ----------------------------------------------------------

struct BitmapStep {
  const char* name;
  std::function<void(Bitmap&)> step;
};

// Each call builds a separate bitmap with the same content, so every table row below starts from
// an equal state and no row sees what an earlier one wrote.
Bitmap TestBitmap() {
  Bitmap bitmap(150, 90, 0x80102030u);
  bitmap.SetPixel(70, 70, 0xFF00FF00u);
  return bitmap;
}

// A version follows the write, not a comparison of pixels: MapPixels runs a function that touches
// nothing and still has to take a new number. FillRect, RestoreFrom and the alpha switch appear
// more than once because part and whole, or on and off, are checked separately.
TEST(BitmapVersion, EveryWriteTakesANewVersion) {
  const Bitmap snapshot(150, 90, 0xFF445566u);
  // The lambdas in the table hold patch, grey and snapshot by reference, so these have to stay
  // alive until the loop has run the last row.
  QImage patch(20, 10, QImage::Format_ARGB32);
  patch.fill(0xFF112233u);
  QImage grey(20, 10, QImage::Format_Grayscale8);
  grey.fill(40);
  const std::vector<BitmapStep> writes = {
      {"SetPixel", [](Bitmap& b) { b.SetPixel(1, 1, 0xFF000000u); }},
      {"SetColor", [](Bitmap& b) { b.SetColor(1, 1, 0x123456u); }},
      {"SetAlpha", [](Bitmap& b) { b.SetAlpha(1, 1, 7); }},
      {"WriteRegion", [&](Bitmap& b) { b.WriteRegion(QPoint(60, 60), patch); }},
      {"WriteColorRegion", [&](Bitmap& b) { b.WriteColorRegion(QPoint(0, 0), patch); }},
      {"WriteAlphaRegion", [&](Bitmap& b) { b.WriteAlphaRegion(QPoint(0, 0), grey); }},
      {"FillColor", [](Bitmap& b) { b.FillColor(0x00FF00u); }},
      {"FillAlpha", [](Bitmap& b) { b.FillAlpha(3); }},
      {"Fill", [](Bitmap& b) { b.Fill(0xFF0000FFu); }},
      {"FillRect part", [](Bitmap& b) { b.FillRect(QRect(5, 5, 100, 70), 0xFF0000FFu); }},
      {"FillRect whole", [](Bitmap& b) { b.FillRect(b.Rect(), 0xFF0000FFu); }},
      {"Resize", [](Bitmap& b) { b.Resize(151, 90, 0u); }},
      {"RestoreFrom part", [&](Bitmap& b) { b.RestoreFrom(snapshot, QRect(0, 0, 10, 10)); }},
      {"RestoreFrom whole", [&](Bitmap& b) { b.RestoreFrom(snapshot, b.Rect()); }},
      {"MapPixels", [](Bitmap& b) { b.MapPixels([](QRgb*, int) {}, false); }},
      {"alpha channel off", [](Bitmap& b) { b.SetHasAlphaChannel(false); }},
  };
  for (const BitmapStep& write : writes) {
    Bitmap bitmap = TestBitmap();
    const std::uint64_t before = bitmap.Version();
    write.step(bitmap);
    EXPECT_NE(bitmap.Version(), before) << write.name;
  }
  // Switching the alpha channel on gets an opaque bitmap of its own, since the table rows all
  // start from TestBitmap's half-transparent fill.
  Bitmap opaque(10, 10, 0xFFFFFFFFu);
  const std::uint64_t before = opaque.Version();
  opaque.SetHasAlphaChannel(true);
  EXPECT_NE(opaque.Version(), before) << "alpha channel on";
}

// Damage is bookkeeping for repainting and must not look like an edit. The row of outside writes
// tests the edge: the bitmap is 150 wide, so valid x runs from 0 to 149, and SetAlpha at x = 150
// hits the first column beyond it and may not count as a change.
TEST(BitmapVersion, ReadsAndDamageKeepTheVersion) {
  const std::vector<BitmapStep> reads = {
      {"Pixel and Alpha", [](Bitmap& b) { b.Pixel(3, 3), b.Alpha(3, 3); }},
      {"ReadRegion", [](Bitmap& b) { b.ReadRegion(QRect(0, 0, 80, 80)); }},
      {"ReadAlphaRegion", [](Bitmap& b) { b.ReadAlphaRegion(QRect(0, 0, 80, 80)); }},
      {"ToImage", [](Bitmap& b) { b.ToImage(); }},
      {"TakeDamage", [](Bitmap& b) { b.TakeDamage(); }},
      {"AddDamage", [](Bitmap& b) { b.AddDamage(QRect(0, 0, 5, 5)); }},
      {"BytesNotSharedWith", [](Bitmap& b) { b.BytesNotSharedWith(Bitmap()); }},
      {"writes outside", [](Bitmap& b) { b.SetPixel(-1, 500, 0u), b.SetAlpha(150, 0, 1); }},
  };
  for (const BitmapStep& read : reads) {
    Bitmap bitmap = TestBitmap();
    const std::uint64_t before = bitmap.Version();
    read.step(bitmap);
    EXPECT_EQ(bitmap.Version(), before) << read.name;
  }
}

// The number identifies one history of writes and is no hash of the pixels. A copy carries it
// along until the first write to either side, while two results of TestBitmap differ although
// their pixels are equal.
TEST(BitmapVersion, CopiesKeepTheNumberAndBitmapsBuiltAlikeNeverShareOne) {
  Bitmap original = TestBitmap();
  Bitmap copy = original;
  EXPECT_EQ(copy.Version(), original.Version());
  copy.SetPixel(0, 0, 0u);
  EXPECT_NE(copy.Version(), original.Version());
  // Built and written the same way, yet apart: assigning one over the other must show.
  const Bitmap twin = TestBitmap();
  EXPECT_NE(twin.Version(), TestBitmap().Version());
}

struct StackStep {
  const char* name;
  std::function<void(LayerStack&)> step;
  // The expected result: true when the step must give the stack another ContentVersion, false when
  // the number has to stay the same.
  bool changes;
};

// The false rows mark what is not document content: the lock, the frame, the current layer,
// reading, and replacing the stack by its own copy. The row that swaps two images keeps the same
// set of bitmaps, so the version also has to depend on which layer holds which image.
TEST(ContentVersion, ChangesWithStructurePlacementVisibilityNamesAndPixelsOnly) {
  const std::vector<StackStep> steps = {
      {"moved", [](LayerStack& s) { s[1].PosX += 3; }, true},
      {"display size", [](LayerStack& s) { s[2].Height = 7; }, true},
      {"rotated", [](LayerStack& s) { s[2].Rotate = 90; }, true},
      {"hidden", [](LayerStack& s) { s[1].Visible = false; }, true},
      {"opacity", [](LayerStack& s) { s[1].Opacity = 0.5; }, true},
      {"renamed", [](LayerStack& s) { s[1].Name = "Other"; }, true},
      {"locked", [](LayerStack& s) { s[2].Locked = true; }, false},
      {"frame shown", [](LayerStack& s) { s[2].VisibleBox = false; }, false},
      {"LayersAdd", [](LayerStack& s) { s.LayersAdd(clWhite); }, true},
      {"LayersRemove", [](LayerStack& s) { s.LayersRemove(2); }, true},
      {"LayersMerge", [](LayerStack& s) { s.LayersMerge(0, 1); }, true},
      {"LayersMergeAll", [](LayerStack& s) { s.LayersMergeAll(false); }, true},
      {"LayersClear", [](LayerStack& s) { s.LayersClear(clWhite); }, true},
      {"pixel of the top", [](LayerStack& s) { s[2].Image.SetAlpha(1, 1, 9); }, true},
      {"pixel of the bottom", [](LayerStack& s) { s[0].Image.SetColor(1, 1, 0u); }, true},
      {"images swapped", [](LayerStack& s) { std::swap(s[1].Image, s[2].Image); }, true},
      {"image replaced", [](LayerStack& s) { s[1].Image = Bitmap(40, 30, 0u); }, true},
      {"current layer", [](LayerStack& s) { s.SetLayersCurrent(0); }, false},
      {"copy of itself", [](LayerStack& s) { s = LayerStack(s); }, false},
      {"reads", [](LayerStack& s) { s[1].Image.ReadRegion(QRect(0, 0, 9, 9)); }, false},
  };
  for (const StackStep& step : steps) {
    // The stack is rebuilt for each row because steps such as LayersRemove, LayersMerge and
    // LayersClear change the structure, and later rows still index layers 0 to 2.
    LayerStack stack;
    stack[0].Image = Bitmap(40, 30, 0xFFFFFFFFu);
    stack.LayersAdd(clWhite);
    stack[1].Image.FillAlpha(0);
    stack.LayersAdd(clWhite);
    const std::uint64_t before = stack.ContentVersion();
    step.step(stack);
    // Comparing two booleans tests both directions with one line: a missed change fails a true
    // row, and a needless new version fails a false one.
    EXPECT_EQ(stack.ContentVersion() != before, step.changes) << step.name;
  }
}

// ---- The question -----------------------------------------------------------------------------

enum class Command { ExitButton, CloseBox, Open, RecentOpen };

// These texts do more than label failures: they also become picture file names in
// AnUnchangedDocumentAsksNothing and test names in the UnsavedAnswerTest suite, so they must stay
// distinct and usable as file names.
const char* CommandName(Command command) {
  switch (command) {
    case Command::ExitButton:
      return "Exit button";
    case Command::CloseBox:
      return "close box";
    case Command::Open:
      return "Open";
    case Command::RecentOpen:
      return "recent-file open";
  }
  return "";
}

// The question's Buttons value is a bit mask, so the expected set is the three flags joined with
// OR; a missing or an extra button makes the comparison fail.
constexpr int kYesNoCancel = static_cast<int>(MessageButton::Yes) |
                             static_cast<int>(MessageButton::No) |
                             static_cast<int>(MessageButton::Cancel);

// Tests prepare the document, queue the dialog answers, call Run and then ask WentThrough and the
// question lists what happened. Run and WentThrough share picture_, so UsePicture has to set it
// before either is called.
class UnsavedChangesTest : public FormTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because UsePicture writes below home() and the tests rely on
    // the form.
    FormTest::SetUp();
    UsePicture("picture.png");
  }

  // Writes a small picture under HOME for the open commands to read.
  void UsePicture(const QString& name) {
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(qRgba(0, 0, 200, 255));
    picture_ = home() + "/" + name;
    // A failed ASSERT leaves only this function. When SetUp made the call, googletest then skips
    // the test body; a call from inside a test body carries on with the next statement.
    ASSERT_TRUE(picture.save(picture_));
  }

  // One dab of the Draw tool through the view, as a user paints it.
  void Dab() {
    // Draw is clicked only when it is not already down, so a second Dab in the same test leaves
    // the tool selected and just paints again.
    if (!form().Draw1->Down()) QTest::mouseClick(form().Draw1, Qt::LeftButton);
    Press(ScreenOf(5, 5));
    Release(ScreenOf(5, 5));
    // Dabs land on layer 1. The later checks read the alpha at this same point (5, 5) to tell
    // whether the work was kept or undone.
    ASSERT_NE(view().Layers()[1].Image.Alpha(5, 5), 0) << "the dab was not painted";
  }

  // Runs the command; the open commands read picture_.
  void Run(Command command) {
    switch (command) {
      case Command::ExitButton:
        QTest::mouseClick(form().Close1, Qt::LeftButton);
        break;
      case Command::CloseBox:
        form().close();
        break;
      case Command::Open:
        // The file name has to be queued before the click, because the dialog is answered while
        // Open1Click is still running.
        dialogs().QueueFileName(picture_);
        RunGuarded([&] { form().Open1Click(); });
        break;
      case Command::RecentOpen:
        RunGuarded([&] { form().RecentFileClick(picture_); });
        break;
    }
  }

  // Whether the command went through: the window closed, or the picture became the document.
  bool WentThrough(Command command) {
    // For the open commands success means that AFileName equals picture_. This proves something
    // only if the document had another path beforehand; otherwise a refused open would look like
    // one that went through.
    const bool closing = command == Command::ExitButton || command == Command::CloseBox;
    return closing ? !form().isVisible() : form().AFileName == picture_;
  }

  // Reading the questions must not use them up: TheQuestionNamesTheOpenedFile calls SaveQuestions
  // twice and expects the same entry.
  std::vector<DialogQuestion> Asked(DialogKind kind) { return dialogs().Asked(kind); }
  std::vector<DialogQuestion> SaveQuestions() { return Asked(DialogKind::Message); }
  bool ErrorShown() { return !Asked(DialogKind::Error).empty(); }

  QString picture_;
};

TEST_F(UnsavedChangesTest, AnUnchangedDocumentAsksNothing) {
  // Exit stands last because it closes the window, and the two open commands still need the form.
  for (const Command command : {Command::Open, Command::RecentOpen, Command::ExitButton}) {
    // A new file per command keeps WentThrough meaningful: after Open has loaded "Open.png", the
    // recent-file open has to switch to "recent-file open.png" to pass.
    UsePicture(QString(CommandName(command)) + ".png");
    // Looking is not changing: pointer moves without a tool and zooming write nothing.
    MoveTo(ScreenOf(3, 3), Qt::NoButton);
    view().SetZoom(250);
    Run(command);
    EXPECT_TRUE(WentThrough(command)) << CommandName(command);
    EXPECT_TRUE(SaveQuestions().empty()) << CommandName(command);
    EXPECT_FALSE(form().HasUnsavedChanges()) << CommandName(command);
  }
}

struct AnswerCase {
  Command command;
  MessageButton answer;
  bool proceeds;
};

// googletest finds PrintTo through argument-dependent lookup, so it has to stay in the namespace
// of AnswerCase; without it a failing row would be printed as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << CommandName(c.command) << (c.answer == MessageButton::No ? ", No" : ", Cancel");
}

class UnsavedAnswerTest : public UnsavedChangesTest,
                          public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(UnsavedAnswerTest, NoGoesOnUnsavedAndCancelStopsWithTheWorkKept) {
  const AnswerCase c = GetParam();
  Dab();
  // The path is noted before the command runs, since a successful open replaces AFileName and the
  // check that nothing was saved needs the old one.
  const QString name = form().AFileName;
  // The answer is queued ahead of Run, because the question comes up inside the command.
  dialogs().QueueButton(c.answer);
  Run(c.command);
  const std::vector<DialogQuestion> asked = SaveQuestions();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Title, "Tarnwick");
  EXPECT_EQ(asked[0].Text, "Save changes to untitled.png?");
  EXPECT_EQ(asked[0].Icon, MessageIcon::Question);
  EXPECT_EQ(asked[0].Buttons, kYesNoCancel);
  EXPECT_EQ(WentThrough(c.command), c.proceeds);
  EXPECT_FALSE(QFileInfo::exists(name)) << "nothing may be saved";
  // From here on only the Cancel rows continue: the window, file name, unsaved state and painted
  // pixel must all be as they were.
  if (c.proceeds) return;
  EXPECT_TRUE(form().isVisible());
  EXPECT_EQ(form().AFileName, name);
  EXPECT_TRUE(form().HasUnsavedChanges());
  EXPECT_NE(view().Layers()[1].Image.Alpha(5, 5), 0);
  // This fixes the order in Open: the question comes before the file dialog, so after Cancel the
  // user is never asked for a file.
  EXPECT_TRUE(Asked(DialogKind::OpenFile).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UnsavedAnswerTest,
    ::testing::Values(AnswerCase{Command::ExitButton, MessageButton::No, true},
                      AnswerCase{Command::ExitButton, MessageButton::Cancel, false},
                      AnswerCase{Command::CloseBox, MessageButton::No, true},
                      AnswerCase{Command::CloseBox, MessageButton::Cancel, false},
                      AnswerCase{Command::Open, MessageButton::No, true},
                      AnswerCase{Command::Open, MessageButton::Cancel, false},
                      AnswerCase{Command::RecentOpen, MessageButton::No, true},
                      AnswerCase{Command::RecentOpen, MessageButton::Cancel, false}),
    [](const ::testing::TestParamInfo<AnswerCase>& row) {
      // Test names may not hold spaces or hyphens, so both become underscores: "recent-file open"
      // with No turns into "recent_file_open_no".
      QString name = QString(CommandName(row.param.command)) +
                     (row.param.answer == MessageButton::No ? " no" : " cancel");
      return name.replace('-', ' ').replace(' ', '_').toStdString();
    });

enum class SaveAsAnswer { Cancel, InHome, Unwritable };

struct YesCase {
  const char* name;
  Command command;
  bool fileExists;  // Yes then saves with Save, else with Save As
  // Chooses the Save As target only when fileExists is false, but the error check reads it in
  // every row. Rows that save over the file therefore must not use Unwritable, and carry Cancel as
  // a filler.
  SaveAsAnswer saveAs;
  bool proceeds;
};

void PrintTo(const YesCase& c, std::ostream* os) {
  *os << c.name;
}

class UnsavedYesTest : public UnsavedChangesTest, public ::testing::WithParamInterface<YesCase> {};

TEST_P(UnsavedYesTest, YesSavesAndGoesOnOnlyWhenTheSaveWentThrough) {
  const YesCase c = GetParam();
  if (c.fileExists) {
    // The file already on disk is only 2 by 2 pixels, so the later demand for a width above 5
    // fails if the save never replaced it.
    ASSERT_TRUE(QImage(2, 2, QImage::Format_RGB32).save(form().AFileName));
  }
  // Full opacity and plain red make the dab's colour predictable, so the saved pixel can be
  // compared exactly with (255, 0, 0).
  form().TrackBarBrushAlpha1->setValue(255);
  form().BrushColor1->SetSelected(clRed);
  Dab();
  // Worked out before Run, because a successful Open changes AFileName and the saved file could no
  // longer be found through it. The unwritable path lies in /proc, where not even root can create
  // a file.
  const QString target = c.fileExists                           ? form().AFileName
                         : c.saveAs == SaveAsAnswer::InHome     ? home() + "/kept.png"
                         : c.saveAs == SaveAsAnswer::Unwritable ? "/proc/tarnwick-cannot-write.png"
                                                                : QString();
  if (!c.fileExists) dialogs().QueueFileName(target);
  dialogs().QueueButton(MessageButton::Yes);
  Run(c.command);
  EXPECT_EQ(WentThrough(c.command), c.proceeds);
  EXPECT_EQ(form().HasUnsavedChanges(), !c.proceeds);
  // An error box belongs to a failed write alone; a cancelled Save As stops the command without
  // one.
  EXPECT_EQ(ErrorShown(), c.saveAs == SaveAsAnswer::Unwritable);
  if (!c.proceeds) {
    EXPECT_TRUE(form().isVisible());
    EXPECT_NE(view().Layers()[1].Image.Alpha(5, 5), 0);
    return;
  }
  const QImage saved(target);
  ASSERT_GT(saved.width(), 5) << "the document was not written to " << target.toStdString();
  EXPECT_EQ(saved.pixel(5, 5), qRgb(255, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, UnsavedYesTest,
    ::testing::Values(
        YesCase{"CloseSavesOverTheFile", Command::CloseBox, true, SaveAsAnswer::Cancel, true},
        YesCase{"ExitSavesAs", Command::ExitButton, false, SaveAsAnswer::InHome, true},
        YesCase{"OpenSavesOverTheFile", Command::Open, true, SaveAsAnswer::Cancel, true},
        YesCase{"CancelledSaveAsStopsClose", Command::CloseBox, false, SaveAsAnswer::Cancel, false},
        YesCase{"FailedSaveStopsClose", Command::ExitButton, false, SaveAsAnswer::Unwritable,
                false},
        YesCase{"FailedSaveStopsOpen", Command::Open, false, SaveAsAnswer::Unwritable, false}),
    [](const ::testing::TestParamInfo<YesCase>& row) { return std::string(row.param.name); });

// Both ways to a clean state are covered in one run: Open follows a Save As, and the close follows
// the Open. The list of questions is checked once at the end, so it covers both commands.
TEST_F(UnsavedChangesTest, ASavedOrFreshlyOpenedDocumentAsksNothing) {
  Dab();
  dialogs().QueueFileName(home() + "/saved.png");
  form().SaveAs1Click();
  ASSERT_TRUE(QFileInfo::exists(home() + "/saved.png"));
  Run(Command::Open);
  ASSERT_TRUE(WentThrough(Command::Open));
  Run(Command::CloseBox);
  EXPECT_TRUE(WentThrough(Command::CloseBox));
  EXPECT_TRUE(SaveQuestions().empty());
}

TEST_F(UnsavedChangesTest, TheQuestionNamesTheOpenedFile) {
  Run(Command::Open);
  Dab();
  Run(Command::CloseBox);
  ASSERT_EQ(SaveQuestions().size(), 1u);
  // The document's path is home() plus the name, but the question shows the file name without its
  // folder.
  EXPECT_EQ(SaveQuestions()[0].Text, "Save changes to picture.png?");
}

// The Save buttons and the question tell one story: undoing every change leaves nothing to
// save, while a change that undo cannot take back still counts.
TEST_F(UnsavedChangesTest, UndoingEveryChangeLeavesNothingToSaveAndNothingToAsk) {
  Dab();
  // Two dabs at the same spot give two steps to undo. After the first undo one dab remains, so the
  // document must still count as unsaved; only the second brings the alpha at (5, 5) back to 0.
  Dab();
  form().Undo1Click();
  EXPECT_TRUE(form().HasUnsavedChanges());
  EXPECT_TRUE(form().Save1->isEnabled());
  form().Undo1Click();
  ASSERT_EQ(view().Layers()[1].Image.Alpha(5, 5), 0);
  EXPECT_FALSE(form().HasUnsavedChanges());
  EXPECT_FALSE(form().Save1->isEnabled());
  Run(Command::CloseBox);
  EXPECT_TRUE(SaveQuestions().empty());
  EXPECT_FALSE(form().isVisible());
}

TEST_F(UnsavedChangesTest, AChangeLeftAfterTheUndoStillAsks) {
  Dab();
  view().Layers()[1].PosX += 4;  // a layer moved with the mouse records no undo entry
  form().Undo1Click();
  // The undo takes back the dab but not the shift of 4 in PosX, and a layer's position is part of
  // the content, so the document still differs from its starting state.
  EXPECT_TRUE(form().HasUnsavedChanges());
  Run(Command::CloseBox);
  EXPECT_EQ(SaveQuestions().size(), 1u);
  EXPECT_TRUE(form().isVisible());
}

}  // namespace
