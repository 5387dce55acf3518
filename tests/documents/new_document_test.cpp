// New through the window: the New Image dialog scripted as a user fills it in, the document
// read back.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <functional>

#include "documents/uNewImage.h"
#include "platform/controls/errors.h"
#include "platform/controls/radio_group.h"
#include "support/form_fixture.h"

namespace {

// A position in the FileType1 list, not a file type number. The row it selects has an empty
// extension.
constexpr int kExternalPlugins = 29;

// Each dialog's answer is queued before the command that opens it, because New1Click runs the
// dialog to its end before it returns. A test therefore reads as queue, click, check.
class NewDocumentTest : public FormTest {
 protected:
  // The next New Image dialog gets these choices and OK.
  void QueueChoices(std::function<void(TFormNewImage&)> choose) {
    // The callback runs only when the dialog opens, after this method has returned, so choose is
    // captured by value. The cast to a reference throws if some other modal dialog comes up,
    // instead of pressing a button in it.
    dialogs().QueueModal([choose](QDialog& shown) {
      auto& dialog = dynamic_cast<TFormNewImage&>(shown);
      choose(dialog);
      dialog.OKBtn->click();
    });
  }
  void QueueCancel() {
    dialogs().QueueModal([](QDialog& shown) {
      auto& dialog = dynamic_cast<TFormNewImage&>(shown);
      // A size is picked first so that a cancelled choice has something to leak: a document 128
      // pixels wide would show that Cancel had applied it.
      dialog.Size128->setChecked(true);
      dialog.CancelBtn->click();
    });
  }

  // A recorded stroke: one undo entry and changed pixels, as drawing leaves them.
  void Draw() {
    form().RecordUndo("Draw ");
    view().IEBitmap().SetPixel(1, 1, qRgba(9, 9, 9, 255));
    form().UpdateUndoButton();
  }

  // Joins the first four columns, so "1|Background|16|16" is the one-based row number, the layer
  // name, the width and the height. A row that is not there gives "missing", which fails the
  // comparison without touching a null item.
  QString Row(int row) {
    const QTreeWidgetItem* item = form().ListView1->topLevelItem(row);
    if (!item) return "missing";
    return item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" + item->text(3);
  }

  // Counts modal dialogs only. Message boxes add to dialogs().Count() but not to this, which is
  // how the tests tell the unsaved-changes question from the New Image dialog.
  int ModalsShown() { return static_cast<int>(dialogs().Asked(DialogKind::Modal).size()); }

  // An image without pixels passes too, so the callers check the size as well.
  static bool AllAlpha(const Bitmap& image, int alpha) {
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x)
        if (image.Alpha(x, y) != alpha) return false;
    return true;
  }
};

TEST_F(NewDocumentTest, DefaultsGiveASixteenPixelWhiteBackgroundUnderLayerTwo) {
  // Two strokes and one undo leave an entry on both the undo and the redo stack, so the zero
  // counts at the end mean that both were emptied.
  Draw();
  Draw();
  form().Undo1Click();
  ASSERT_EQ(view().Proc().RedoCount(), 1);
  // Taken before New because the same value is expected after it. The type picked in the dialog
  // shows in the extension of the document's name instead.
  const int fileType = view().Params().FileType;
  dialogs().QueueButton(MessageButton::No);  // the drawing may go
  QueueChoices([](TFormNewImage&) {});
  form().New1Click();
  // An assertion that ends the test, since layers 0 and 1 are indexed below.
  ASSERT_EQ(view().LayersCount(), 2);
  const Layer& background = view().Layers()[0];
  EXPECT_EQ(background.Name, "Background");
  EXPECT_EQ(background.Image.Width(), 16);
  EXPECT_EQ(background.Image.Height(), 16);
  EXPECT_EQ(background.Image.Pixel(0, 15), qRgba(255, 255, 255, 255));
  EXPECT_TRUE(AllAlpha(background.Image, 255));
  EXPECT_TRUE(background.Locked);
  EXPECT_TRUE(background.VisibleBox);
  EXPECT_TRUE(background.Selectable);
  const Layer& drawing = view().Layers()[1];
  EXPECT_EQ(drawing.Name, "Layer 2");
  EXPECT_EQ(QSize(drawing.Image.Width(), drawing.Image.Height()), QSize(16, 16));
  EXPECT_TRUE(AllAlpha(drawing.Image, 0));
  // Layer indexes count from 0, so this is the upper layer, the same one that is current in
  // ListView1.
  EXPECT_EQ(view().LayersCurrent(), 1);
  EXPECT_EQ(Row(0), "1|Background|16|16");
  EXPECT_EQ(Row(1), "2|Layer 2|16|16");
  EXPECT_EQ(form().ListView1->topLevelItemCount(), 2);
  EXPECT_EQ(form().ListView1->currentItem(), form().ListView1->topLevelItem(1));
  const QString name = home() + "/Documents/Untitled.png";
  EXPECT_EQ(form().AFileName, name);
  EXPECT_EQ(form().windowTitle(), form().CaptionFor(name));
  EXPECT_EQ(view().Params().BitsPerSample, 8);
  EXPECT_EQ(view().Params().SamplesPerPixel, 3);
  EXPECT_EQ(view().Params().FileType, fileType);
  EXPECT_EQ(form().StartX, -1);
  EXPECT_EQ(form().StartY, -1);
  EXPECT_TRUE(view().LayersDrawBox());
  EXPECT_EQ(view().Zoom(), 100.0);
  // Both stacks emptied, and the Undo controls say so.
  EXPECT_EQ(view().Proc().UndoCount(), 0);
  EXPECT_EQ(view().Proc().RedoCount(), 0);
  EXPECT_FALSE(form().Undo1->isEnabled());
  EXPECT_FALSE(form().Undo2->isEnabled());
  EXPECT_FALSE(form().HasUnsavedChanges());
  // Nothing is on disk yet, so Save does nothing until a Save As.
  form().Save1Click();
  EXPECT_FALSE(QFileInfo::exists(name));
}

TEST_F(NewDocumentTest, WinXpGivesATransparentBackgroundThatSavesWithAlpha) {
  // Queued first although it is used second: Button1 opens the colour dialog from inside the
  // choices, while the New Image dialog is still running.
  dialogs().QueueColor(RGBToColor(200, 30, 60));
  QueueChoices([](TFormNewImage& d) {
    d.RadioGroup1->SetItemIndex(0);
    d.Button1->click();
    // The boxes still hold valid numbers when Other is checked, so that refresh succeeds. The 40
    // and 30 typed afterwards are read on OK.
    d.SizeOther->setChecked(true);
    d.Width1->setText("40");
    d.Height1->setText("30");
  });
  form().New1Click();
  const Bitmap& background = view().Layers()[0].Image;
  ASSERT_EQ(QSize(background.Width(), background.Height()), QSize(40, 30));
  EXPECT_TRUE(AllAlpha(background, 0));
  EXPECT_EQ(background.Pixel(39, 0), qRgba(200, 30, 60, 0));  // the colour stays under alpha 0
  EXPECT_EQ(view().Params().BitsPerSample, 8);
  EXPECT_EQ(view().Params().SamplesPerPixel, 4);
  const QString saved = home() + "/new.png";
  dialogs().QueueFileName(saved);
  form().SaveAs1Click();
  // Read back with QImage and not through the form, so the checks see what reached the disk.
  const QImage read(saved);
  ASSERT_FALSE(read.isNull());
  EXPECT_TRUE(read.hasAlphaChannel());
  EXPECT_EQ(read.size(), QSize(40, 30));
  EXPECT_EQ(qAlpha(read.pixel(20, 15)), 0);
}

TEST_F(NewDocumentTest, AnEmptyExtensionNamesTheDocumentUntitledAlone) {
  // With ".png" the name would be "Untitled.png"; with an empty extension no dot is left behind
  // either.
  QueueChoices([](TFormNewImage& d) { d.FileType1->setCurrentIndex(kExternalPlugins); });
  form().New1Click();
  EXPECT_EQ(form().AFileName, home() + "/Documents/Untitled");
  EXPECT_EQ(form().windowTitle(), form().CaptionFor(home() + "/Documents/Untitled"));
}

TEST_F(NewDocumentTest, CancelKeepsTheDocumentAndItsUndoHistory) {
  // Three strokes less one undo give the 2 undo entries and 1 redo entry expected after the
  // cancel.
  Draw();
  Draw();
  Draw();
  form().Undo1Click();
  const QString name = form().AFileName;
  const QSize size(view().Layers()[0].Image.Width(), view().Layers()[0].Image.Height());
  const QRgb drawn = view().IEBitmap().Pixel(1, 1);
  dialogs().QueueButton(MessageButton::No);  // the unsaved-changes question
  QueueCancel();
  form().New1Click();
  // Shows that the dialog was reached and cancelled, and that the command did not already end at
  // the question.
  EXPECT_EQ(ModalsShown(), 1);
  EXPECT_EQ(view().Proc().UndoCount(), 2);
  EXPECT_EQ(view().Proc().RedoCount(), 1);
  EXPECT_TRUE(form().Undo1->isEnabled());
  EXPECT_EQ(form().AFileName, name);
  EXPECT_EQ(QSize(view().Layers()[0].Image.Width(), view().Layers()[0].Image.Height()), size);
  EXPECT_EQ(view().IEBitmap().Pixel(1, 1), drawn);
  // New would have named this layer "Layer 2", so the old name shows that the layers were not
  // rebuilt.
  EXPECT_EQ(view().Layers()[1].Name, "Drawing Layer 1");
}

TEST_F(NewDocumentTest, UnsavedWorkIsAskedAboutBeforeTheDialog) {
  Draw();
  dialogs().QueueButton(MessageButton::Cancel);
  form().New1Click();
  ASSERT_EQ(dialogs().Count(), 1);
  EXPECT_EQ(dialogs().Questions()[0].Kind, DialogKind::Message);
  EXPECT_EQ(dialogs().Questions()[0].Text, "Save changes to untitled.png?");
  EXPECT_EQ(ModalsShown(), 0);
  EXPECT_EQ(view().Proc().UndoCount(), 1);
  dialogs().QueueButton(MessageButton::No);
  QueueChoices([](TFormNewImage&) {});
  form().New1Click();
  // Count() runs on through the test: 1 for the cancelled question, then a question and a dialog
  // make 3, and the last New adds only its dialog, making 4.
  EXPECT_EQ(dialogs().Count(), 3);
  EXPECT_EQ(ModalsShown(), 1);
  // The new document has nothing to lose: no question.
  QueueChoices([](TFormNewImage& d) { d.Size32->setChecked(true); });
  form().New1Click();
  EXPECT_EQ(dialogs().Count(), 4);
  EXPECT_EQ(view().Layers()[0].Image.Width(), 32);
}

TEST_F(NewDocumentTest, AMissingDocumentsFolderLeavesTheOldDocumentAndSaysSo) {
  const QString name = form().AFileName;
  const int width = view().Layers()[0].Image.Width();
  QueueChoices([](TFormNewImage&) {});
  // Nothing has been drawn, so no unsaved-changes question comes up and only the dialog needs an
  // answer.
  qputenv("HOME", (home() + "/missing").toUtf8());
  RunGuarded([&] { form().New1Click(); });
  // The environment belongs to the whole process, so HOME is put back at once for whatever runs
  // next.
  qputenv("HOME", home().toUtf8());
  EXPECT_EQ(dialogs().Questions().back().Kind, DialogKind::Error);
  EXPECT_EQ(dialogs().LastText(), "Could not find Documents folder location.");
  EXPECT_EQ(form().AFileName, name);
  EXPECT_EQ(view().Layers()[0].Image.Width(), width);
  EXPECT_EQ(view().LayersCount(), 2);
}

TEST_F(NewDocumentTest, TheButtonAndBothMenuItemsRunNewAndCtrlNIsItsShortcut) {
  struct Command {
    std::function<void()> run;
    // A pointer to member, because the dialog whose button it picks does not exist until the
    // command runs.
    QRadioButton* TFormNewImage::*size;
    int width;
  };
  // Each command asks for a size of its own, so a width left over from the command before cannot
  // pass for its result.
  const Command commands[] = {
      {[this] { form().New1->click(); }, &TFormNewImage::Size48, 48},
      {[this] { form().New2->trigger(); }, &TFormNewImage::Size72, 72},
      {[this] { form().New3->trigger(); }, &TFormNewImage::Size40, 40},
  };
  int expected = 0;
  for (const Command& command : commands) {
    // Capturing the loop variable by reference is enough here, because run() shows and closes the
    // dialog within the same pass.
    QueueChoices([&command](TFormNewImage& d) { (d.*command.size)->setChecked(true); });
    command.run();
    EXPECT_EQ(ModalsShown(), ++expected);
    EXPECT_EQ(dialogs().Questions().back().Title,
              "New Image Color Depth, Background Color, File Type and Dimensions");
    EXPECT_EQ(view().Layers()[0].Image.Width(), command.width);
  }
  EXPECT_EQ(form().New2->shortcut(), QKeySequence(QKeySequence::New));
}

}  // namespace
