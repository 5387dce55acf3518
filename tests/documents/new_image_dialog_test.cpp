// The New Image dialog driven as a user would, without showing it: controls set, OK pressed,
// results read.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <functional>

#include "documents/uNewImage.h"
#include "platform/controls/radio_group.h"
#include "platform/controls/swatch.h"
#include "support/scripted_dialogs.h"

namespace {

// Positions in the FileType1 list, which differ from the file type numbers the dialog returns: row
// 1 gives type 2, row 18 type 4, row 26 type 27 and row 29 type 10000. Row 30 has no type of its
// own and leaves the earlier one in place.
enum FileTypeIndex {
  kGif = 1,
  kMultipagePcx = 18,
  kCombined = 26,
  kExternalPlugins = 29,
  kUserRegistered = 30,
};

// A snapshot of what the dialog returns, so that a case can compare it all at once. ResultsOf and
// kDefaults fill it by position, and several neighbours are plain ints, so swapping two of them
// here would still compile and mix up the values.
struct Results {
  int width;
  int height;
  TPixelFormat format;
  int bitsPerSample;
  int samplesPerPixel;
  int fileType;
  QString fileTypeString;
  QString extension;
};

Results ResultsOf(const TFormNewImage& d) {
  return {d.ImageWidth(),      d.ImageHeight(), d.PixelFormat(),    d.BitsPerSample(),
          d.SamplesPerPixel(), d.FileType(),    d.FileTypeString(), d.Extension()};
}

// GoogleTest finds this by its name and argument type and uses it in failure messages; without it
// a mismatch would print as raw bytes.
void PrintTo(const Results& r, std::ostream* os) {
  *os << r.width << "x" << r.height << " format " << static_cast<int>(r.format) << " "
      << r.bitsPerSample << "x" << r.samplesPerPixel << " type " << r.fileType << " \""
      << r.fileTypeString.toStdString() << "\" \"" << r.extension.toStdString() << "\"";
}

// Needed by EXPECT_EQ. A field added to Results has to be added here too, or a difference in it
// goes unnoticed.
bool operator==(const Results& a, const Results& b) {
  return a.width == b.width && a.height == b.height && a.format == b.format &&
         a.bitsPerSample == b.bitsPerSample && a.samplesPerPixel == b.samplesPerPixel &&
         a.fileType == b.fileType && a.fileTypeString == b.fileTypeString &&
         a.extension == b.extension;
}

// The boxes are filled before Other is checked because checking it refreshes the dialog, and that
// refresh reads them. If Other is already checked, setChecked changes nothing and the new text
// waits for the next choice or for OK.
void Other(TFormNewImage& d, const QString& width, const QString& height) {
  d.Width1->setText(width);
  d.Height1->setText(height);
  d.SizeOther->setChecked(true);
}

// QScreen gives its size in device-independent pixels, so it is multiplied by the ratio: 1280 x
// 720 at a ratio of 1.5 is 1920 x 1080. There must be a primary screen, as the pointer is used
// directly.
QSize ScreenPixels() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen->size() * screen->devicePixelRatio();
}

// What a fresh dialog returns after OK alone: 3 samples of 8 bits make the 24-bit format, and type
// 8 is PNG.
const Results kDefaults{16, 16, TPixelFormat::pf24bit,       8,
                        3,  8,  "Portable Network Graphics", ".png"};

// Changes a copy of the defaults, so each case lists only the fields its choice affects, and the
// comparison still checks that the others stayed put.
Results With(std::function<void(Results&)> change) {
  Results r = kDefaults;
  change(r);
  return r;
}

// One row of the table: choose acts on a fresh dialog before OK, and expected and summary are what
// the dialog must hold after it.
struct DialogCase {
  const char* name;
  std::function<void(TFormNewImage&)> choose;
  Results expected;
  QString summary;
};

// Installs the scripted dialogs for each test, so that an error raised by the dialog is recorded
// and not put on the screen. The installer is a fixture member and therefore outlives the dialog,
// which is local to the test body.
class NewImageDialogTest : public ::testing::TestWithParam<DialogCase> {
 protected:
  ScriptedDialogs& dialogs() { return installer_.Dialogs(); }

 private:
  ScriptedDialogsInstaller installer_;
};

TEST_P(NewImageDialogTest, OkReturnsTheChoice) {
  const DialogCase& c = GetParam();
  TFormNewImage dialog;
  c.choose(dialog);
  // OK does more than close: it reads the size boxes again when Other is chosen and works out the
  // extension, so the results are taken only after it.
  dialog.OKBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // An error box or colour dialog would be counted here; if there was one, its text is added to
  // the failure.
  EXPECT_EQ(dialogs().Count(), 0) << dialogs().LastText().toStdString();
  EXPECT_EQ(ResultsOf(dialog), c.expected);
  EXPECT_EQ(dialog.Label2->text(), c.summary);
}

// Tests are numbered by row, because GoogleTest allows only letters, digits and underscores in a
// parameter name and the case names contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Choices, NewImageDialogTest,
    ::testing::Values(
        DialogCase{"defaults", [](TFormNewImage&) {}, kDefaults,
                   "24-bit (16 million colors) Portable Network Graphics 16 x 16 pixels White"},
        DialogCase{"Multipage PCX",
                   [](TFormNewImage& d) { d.FileType1->setCurrentIndex(kMultipagePcx); },
                   With([](Results& r) {
                     // This row gives type 4 with ".pcx". Type 19, with ".dcx", is a separate
                     // entry of the type table.
                     r.fileType = 4;
                     r.fileTypeString = "PaintBrush PCX";
                     r.extension = ".pcx";
                   }),
                   "24-bit (16 million colors) PaintBrush PCX 16 x 16 pixels White"},
        DialogCase{"External plugins",
                   [](TFormNewImage& d) { d.FileType1->setCurrentIndex(kExternalPlugins); },
                   With([](Results& r) {
                     // Type 10000 has a description but no extension.
                     r.fileType = 10000;
                     r.fileTypeString = "User registered file formats";
                     r.extension = "";
                   }),
                   "24-bit (16 million colors) User registered file formats 16 x 16 pixels White"},
        DialogCase{"User registered keeps the type chosen before",
                   [](TFormNewImage& d) {
                     // The order matters: GIF sets type 2, and the user-registered row then leaves
                     // it alone, so the description and the extension are still those of GIF.
                     d.FileType1->setCurrentIndex(kGif);
                     d.FileType1->setCurrentIndex(kUserRegistered);
                   },
                   With([](Results& r) {
                     r.fileType = 2;
                     r.fileTypeString = "GIF";
                     r.extension = ".gif";
                   }),
                   "24-bit (16 million colors) GIF 16 x 16 pixels White"},
        DialogCase{"Combined layers",
                   [](TFormNewImage& d) { d.FileType1->setCurrentIndex(kCombined); },
                   With([](Results& r) {
                     r.fileType = 27;
                     r.fileTypeString = ">Combined layers and vectorial objects";
                     r.extension = ".all";
                   }),
                   "24-bit (16 million colors) >Combined layers and vectorial objects 16 x 16 "
                   "pixels White"},
        DialogCase{"64 x 64 whatever the boxes hold",
                   [](TFormNewImage& d) {
                     // Neither box may count here: 300 would give a wrong width and "not read"
                     // would raise an error if it were parsed. A fixed size has to ignore both.
                     d.Width1->setText("300");
                     d.Height1->setText("not read");
                     d.Size64->setChecked(true);
                   },
                   With([](Results& r) { r.width = r.height = 64; }),
                   "24-bit (16 million colors) Portable Network Graphics 64 x 64 pixels White"},
        DialogCase{"128 x 128", [](TFormNewImage& d) { d.Size128->setChecked(true); },
                   With([](Results& r) { r.width = r.height = 128; }),
                   "24-bit (16 million colors) Portable Network Graphics 128 x 128 pixels White"},
        DialogCase{"Other", [](TFormNewImage& d) { Other(d, "300", "+0200"); },
                   With([](Results& r) {
                     r.width = 300;
                     // Typed as "+0200": a plus sign and leading zeros are accepted, and the
                     // number is read as decimal, not as octal, which would give 128.
                     r.height = 200;
                   }),
                   "24-bit (16 million colors) Portable Network Graphics 300 x 200 pixels White"},
        DialogCase{"Other typed after the choice is read on OK",
                   [](TFormNewImage& d) {
                     // This refresh stores 300 x 200; the text typed next is picked up only by OK.
                     // The new size is the largest that passes for this width: 32768 x 8192 is
                     // 268435456 pixels, and one more row is refused in the test of bad sizes.
                     Other(d, "300", "200");
                     d.Width1->setText("32768");
                     d.Height1->setText("8192");
                   },
                   With([](Results& r) {
                     r.width = 32768;
                     r.height = 8192;
                   }),
                   "24-bit (16 million colors) Portable Network Graphics 32768 x 8192 pixels "
                   "White"},
        DialogCase{"Win XP", [](TFormNewImage& d) { d.RadioGroup1->SetItemIndex(0); },
                   With([](Results& r) {
                     // Four samples of 8 bits make a 32-bit format, although the summary calls it
                     // 24-bit with an alpha channel.
                     r.format = TPixelFormat::pf32bit;
                     r.samplesPerPixel = 4;
                   }),
                   "24-bit with alpha channel Portable Network Graphics 16 x 16 pixels White"},
        DialogCase{"256 Color", [](TFormNewImage& d) { d.RadioGroup1->SetItemIndex(2); },
                   With([](Results& r) {
                     // Only the sample count drops; bitsPerSample keeps the default 8, so 8 x 1
                     // gives the 8-bit format.
                     r.format = TPixelFormat::pf8bit;
                     r.samplesPerPixel = 1;
                   }),
                   "8-bit (256 colors) Portable Network Graphics 16 x 16 pixels White"},
        DialogCase{"16 Color", [](TFormNewImage& d) { d.RadioGroup1->SetItemIndex(3); },
                   With([](Results& r) {
                     // Here both factors change: one sample of 4 bits.
                     r.format = TPixelFormat::pf4bit;
                     r.bitsPerSample = 4;
                     r.samplesPerPixel = 1;
                   }),
                   "4-bit (16 colors) Portable Network Graphics 16 x 16 pixels White"},
        DialogCase{"Monochrome", [](TFormNewImage& d) { d.RadioGroup1->SetItemIndex(4); },
                   With([](Results& r) {
                     r.format = TPixelFormat::pf1bit;
                     r.bitsPerSample = 1;
                     r.samplesPerPixel = 1;
                   }),
                   "1-bit (Monochrome) Portable Network Graphics 16 x 16 pixels White"}),
    [](const ::testing::TestParamInfo<DialogCase>& row) { return std::to_string(row.index); });

// Has no parameter, so each rule below runs once and not once for every DialogCase.
class NewImageDialogRulesTest : public ::testing::Test {
 protected:
  ScriptedDialogs& dialogs() { return installer_.Dialogs(); }

 private:
  ScriptedDialogsInstaller installer_;
};

TEST_F(NewImageDialogRulesTest, ScreenWidthTakesThePrimaryScreenInDevicePixelsNotTheBoxes) {
  TFormNewImage dialog;
  Other(dialog, "300", "200");
  // Typing does not refresh, so the bad text raises no error yet. If the screen choice read the
  // boxes, this would fail the refresh or OK, and the count of dialogs at the end would not be 0.
  dialog.Width1->setText("junk");
  dialog.SizeScreen->setChecked(true);
  dialog.OKBtn->click();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  const QSize screen = ScreenPixels();
  EXPECT_EQ(QSize(dialog.ImageWidth(), dialog.ImageHeight()), screen);
  EXPECT_EQ(dialog.Label2->text(), QString("24-bit (16 million colors) Portable Network Graphics "
                                           "%1 x %2 pixels White")
                                       .arg(screen.width())
                                       .arg(screen.height()));
  EXPECT_EQ(dialogs().Count(), 0);
}

TEST_F(NewImageDialogRulesTest, OkRefusesASizeThatCannotBeMadeAndStaysOpen) {
  struct Case {
    const char* width;
    const char* height;
    const char* error;
  };
  // The rows try the limits one at a time. 32769 x 1 has few pixels but is too wide; 32768 x 8193
  // keeps within the width but exceeds 268435456 pixels in all. A negative number is a valid
  // integer and is refused as a size, while 99999999999 does not fit an int and is refused as a
  // number.
  const Case cases[] = {
      {"0", "16", "An image of 0 x 16 pixels cannot be made"},
      {"16", "-3", "An image of 16 x -3 pixels cannot be made"},
      {"32769", "1", "An image of 32769 x 1 pixels cannot be made"},
      {"32768", "8193", "An image of 32768 x 8193 pixels cannot be made"},
      {"12a", "16", "'12a' is not a valid integer value"},
      {"16", "", "'' is not a valid integer value"},
      {"99999999999", "16", "'99999999999' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    // A new dialog for each row, since the accepted result and the corrected size of the row
    // before would otherwise carry over.
    TFormNewImage dialog;
    // Checked while the boxes still hold their initial 1024 and 768, so this refresh succeeds and
    // the only error comes from OK.
    dialog.SizeOther->setChecked(true);
    dialog.Width1->setText(c.width);
    dialog.Height1->setText(c.height);
    const int before = dialogs().Count();
    dialog.OKBtn->click();
    EXPECT_NE(dialog.result(), QDialog::Accepted) << c.width << " x " << c.height;
    ASSERT_EQ(dialogs().Count(), before + 1);
    EXPECT_EQ(dialogs().Questions().back().Kind, DialogKind::Error);
    // Only the start of the message is compared, so text that follows it does not matter.
    EXPECT_TRUE(dialogs().LastText().startsWith(c.error)) << dialogs().LastText().toStdString();
    // Corrected, the same dialog closes with OK.
    dialog.Width1->setText("20");
    dialog.Height1->setText("10");
    dialog.OKBtn->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ImageWidth(), 20);
    EXPECT_EQ(dialog.ImageHeight(), 10);
  }
}

TEST_F(NewImageDialogRulesTest, ABadBoxFailsTheRefreshAndKeepsTheSizeAndSummary) {
  TFormNewImage dialog;
  // Gives the dialog a good size of 32 x 32 to fall back on.
  dialog.Size32->setChecked(true);
  const QString summary = dialog.Label2->text();
  dialog.Width1->setText("wide");
  // Checking Other refreshes at once, so the error comes without OK. The radio button has moved to
  // Other by then, but the size and the summary stay those of the last good refresh.
  dialog.SizeOther->setChecked(true);
  ASSERT_EQ(dialogs().Count(), 1);
  EXPECT_EQ(dialogs().LastText(), "'wide' is not a valid integer value");
  EXPECT_EQ(dialog.ImageWidth(), 32);
  EXPECT_EQ(dialog.ImageHeight(), 32);
  EXPECT_EQ(dialog.Label2->text(), summary);
}

// A screen reader reads the summary line as it is shown, after every choice.
TEST_F(NewImageDialogRulesTest, TheSummaryLineReadsToAScreenReaderAsItIsShown) {
  TFormNewImage dialog;
  // Asks for the accessible name afresh on every call, so a name set once and never updated would
  // be caught. Without an accessible interface it returns an empty string, and the comparison
  // fails instead of crashing.
  const auto spoken = [&] {
    QAccessibleInterface* summary = QAccessible::queryAccessibleInterface(dialog.Label2);
    return summary ? summary->text(QAccessible::Name) : QString();
  };
  EXPECT_EQ(spoken(), dialog.Label2->text());
  Other(dialog, "300", "200");
  ASSERT_TRUE(dialog.Label2->text().contains("300 x 200"));
  EXPECT_EQ(spoken(), dialog.Label2->text());
  dialog.Size64->click();
  ASSERT_TRUE(dialog.Label2->text().contains("64 x 64"));
  EXPECT_EQ(spoken(), dialog.Label2->text());
}

TEST_F(NewImageDialogRulesTest, TheSizeBoxesFollowTheSizeChoice) {
  TFormNewImage dialog;
  EXPECT_TRUE(dialog.Width1->isEnabled());  // until the first refresh
  EXPECT_EQ(dialog.Width1->text(), "1024");
  EXPECT_EQ(dialog.Height1->text(), "768");
  // The text the dialog starts with: the colour stands before the file type and the word "pixels"
  // is missing. The first refresh replaces it, so finding it later means that no refresh has run.
  EXPECT_EQ(dialog.Label2->text(),
            "24-bit (16 million colors) White Portable Network Graphics 16 x 16");
  struct Case {
    QRadioButton* TFormNewImage::*button;
    bool enabled;
  };
  // The boxes are enabled for Size64 and SizeScreen as well as for Other, though those two take no
  // size from them. Disabled and enabled rows alternate, so every click after the first has to
  // switch the state.
  const Case cases[] = {{&TFormNewImage::Size32, false},  {&TFormNewImage::Size64, true},
                        {&TFormNewImage::Size40, false},  {&TFormNewImage::SizeOther, true},
                        {&TFormNewImage::Size128, false}, {&TFormNewImage::SizeScreen, true},
                        {&TFormNewImage::Size16, false}};
  for (const Case& c : cases) {
    (dialog.*c.button)->click();
    EXPECT_EQ(dialog.Width1->isEnabled(), c.enabled) << (dialog.*c.button)->text().toStdString();
    EXPECT_EQ(dialog.Height1->isEnabled(), c.enabled);
  }
}

TEST_F(NewImageDialogRulesTest, TypingInTheBoxesRefreshesNothingUntilTheNextChoice) {
  TFormNewImage dialog;
  // The refresh reads 30 x 20. The 40 typed next stays unread until the colour depth changes,
  // which reads the boxes again.
  Other(dialog, "30", "20");
  dialog.Width1->setText("40");
  EXPECT_EQ(dialog.ImageWidth(), 30);
  EXPECT_TRUE(dialog.Label2->text().contains(" 30 x 20 pixels "));
  dialog.RadioGroup1->SetItemIndex(2);
  EXPECT_EQ(dialog.ImageWidth(), 40);
  EXPECT_EQ(dialog.Label2->text(),
            "8-bit (256 colors) Portable Network Graphics 40 x 20 pixels White");
  // The extension is computed on OK only.
  dialog.FileType1->setCurrentIndex(kGif);
  // The type follows the list at once, while the extension still belongs to PNG.
  EXPECT_EQ(dialog.FileType(), 2);
  EXPECT_EQ(dialog.Extension(), ".png");
}

TEST_F(NewImageDialogRulesTest, TheColourDialogSetsTheBackgroundUnlessCancelled) {
  TFormNewImage dialog;
  // An empty optional stands for Cancel in the colour dialog. Afterwards the summary is still the
  // initial text, so cancelling does not even refresh.
  dialogs().QueueColor(std::nullopt);
  dialog.Button1->click();
  EXPECT_EQ(dialog.Shape1->BrushColor(), clWhite);
  EXPECT_EQ(dialog.Color(), clWhite);
  EXPECT_EQ(dialog.Label2->text(),
            "24-bit (16 million colors) White Portable Network Graphics 16 x 16");
  // TColor keeps blue in the high byte and red in the low one, so these components come out as
  // $00563412 in the summary.
  const TColor custom = RGBToColor(0x12, 0x34, 0x56);
  dialogs().QueueColor(clRed);
  dialog.Button1->click();
  dialogs().QueueColor(custom);
  dialog.Button1->click();
  ASSERT_EQ(dialogs().Count(), 3);
  // Index 2 is the third time the dialog was opened. It records the colour it started from, in
  // hexadecimal, which is the red accepted the time before.
  EXPECT_EQ(dialogs().Questions()[2].Text, QString::number(clRed, 16));  // starts from the swatch
  EXPECT_EQ(dialog.Shape1->BrushColor(), custom);
  EXPECT_EQ(dialog.Color(), custom);
  EXPECT_EQ(dialog.Label2->text(),
            "24-bit (16 million colors) Portable Network Graphics 16 x 16 pixels $00563412");
  dialogs().QueueColor(clRed);
  dialog.Button1->click();
  // A colour with a name is shown by that name; the custom one above had none and was shown as a
  // number.
  EXPECT_TRUE(dialog.Label2->text().endsWith(" pixels Red"));
  dialog.OKBtn->click();
  EXPECT_EQ(dialog.Color(), clRed);
}

TEST_F(NewImageDialogRulesTest, TheFileTypeTableGivesDescriptionsAndExtensions) {
  struct Case {
    int type;
    const char* description;
    const char* extension;
  };
  // These are file type numbers, not rows of the list. 0 and 30 are not in the table and give
  // empty strings for both, while 10000 has only its extension empty.
  const Case cases[] = {{1, "TIFF Bitmap", ".tif"},
                        {8, "Portable Network Graphics", ".png"},
                        {19, "Multipage PCX", ".dcx"},
                        {24, "Adobe Photoshop PSD", ".psd"},
                        {10000, "User registered file formats", ""},
                        {0, "", ""},
                        {30, "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileTypeToDescription(c.type), c.description) << c.type;
    EXPECT_EQ(FileTypeToExtension(c.type), c.extension) << c.type;
  }
  TFormNewImage dialog;
  // Rows 0 to 30, which makes kUserRegistered the last one. An entry added or removed before a row
  // shifts the FileTypeIndex values after it.
  EXPECT_EQ(dialog.FileType1->count(), 31);
  EXPECT_EQ(dialog.FileType1->currentText(), "Portable Network Graphics");
}

TEST_F(NewImageDialogRulesTest, CancelClosesWithoutOk) {
  TFormNewImage dialog;
  dialog.Size128->setChecked(true);
  dialog.CancelBtn->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.windowTitle(),
            "New Image Color Depth, Background Color, File Type and Dimensions");
}

}  // namespace
