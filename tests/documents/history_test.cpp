// Every command that changes the document is one step of the history: Undo gives back the whole
// document as it was before, Redo as it was after, and a save after the Undo writes what the
// view shows.
#include <QAction>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/io/image_io.h"
#include "support/form_fixture.h"
#include "support/magick_read_back.h"

namespace {

struct LayerState {
  std::uint64_t id;
  QString name;
  QRect place;
  double rotate;
  double opacity;
  bool visible;
  bool locked;
  bool alpha;
  QImage pixels;
  bool operator==(const LayerState&) const = default;
};

// The whole document as the user can see it, and the window's view of it.
struct WholeDocument {
  std::vector<LayerState> layers;
  int current;
  int bitsPerSample;
  int samplesPerPixel;
  // Name, width and height of each row (the number column follows its own rules: after an
  // undo the rows count from 0).
  std::vector<std::string> rows;
  int selectedRow;
  bool undoEnabled;
  QString undoHint;
  bool operator==(const WholeDocument&) const = default;
};

class HistoryTest;

struct Command {
  const char* name;
  int row;  // the layer list row the user selects before the command
  std::function<void(HistoryTest&)> run;
  QString caption;  // of the step it records
};

class HistoryTest : public FormTest, public ::testing::WithParamInterface<Command> {
 public:
  using FormTest::dialogs;
  using FormTest::form;
  using FormTest::home;

  // A press at one document point, moves through the others, the release at the last.
  void Drag(const std::vector<QPoint>& points) {
    Press(ScreenOf(points.front().x(), points.front().y()));
    for (const QPoint& p : points) MoveTo(ScreenOf(p.x(), p.y()));
    Release(ScreenOf(points.back().x(), points.back().y()));
  }

 protected:
  // A 32-bit document of four layers: a patterned background, the drawing layer with recorded
  // strokes, a hidden layer off the origin and a smaller visible one, all of opaque and clear
  // pixels only, so that a composite of our own is exact.
  void SetUp() override {
    FormTest::SetUp();
    QImage pattern(48, 32, QImage::Format_ARGB32);
    for (int y = 0; y < pattern.height(); ++y)
      for (int x = 0; x < pattern.width(); ++x) pattern.setPixel(x, y, qRgb(x * 5, y * 7, 90));
    LoadResult loaded;
    loaded.Ok = true;
    loaded.Image = Bitmap::FromImage(pattern);
    loaded.BitsPerSample = 8;
    loaded.SamplesPerPixel = 4;
    form().SetUpDocument(std::move(loaded), QString(), "Drawing Layer 1");
    LayerStack& layers = view().Layers();
    form().RecordUndo("Draw ");
    layers[1].Image.FillRect(QRect(4, 4, 10, 6), qRgba(255, 0, 0, 255));
    form().AddLayer1Click();
    Layer& hidden = layers.Current();
    hidden.Image = Bitmap(16, 12, qRgba(0, 200, 0, 255));
    hidden.PosX = 20;
    hidden.PosY = 10;
    hidden.Width = 16;
    hidden.Height = 12;
    hidden.Visible = false;
    form().AddLayer1Click();
    Layer& placed = layers.Current();
    placed.Image = Bitmap(8, 8, qRgba(0, 0, 0, 0));
    placed.Image.FillRect(QRect(2, 2, 4, 4), qRgba(0, 0, 255, 255));
    placed.PosX = 30;
    placed.PosY = 3;
    placed.Width = 8;
    placed.Height = 8;
    form().RecordUndo("Draw ");
    layers[1].Image.SetPixel(20, 20, qRgba(10, 10, 10, 255));
    form().SelectLayerRow(1);
    // Taken as saved, so that the Save buttons have a change to show and an Undo to take away.
    form().ADocument.MarkSaved();
    form().RefreshAfterChange();
    form().UpdateUndoButton();  // the hint as after any refresh: "Undo " + the newest caption
  }

  WholeDocument Capture() {
    WholeDocument d;
    const LayerStack& layers = view().Layers();
    for (int i = 0; i < layers.LayersCount(); ++i) {
      const Layer& l = layers[i];
      d.layers.push_back({l.Id, l.Name, QRect(l.PosX, l.PosY, l.Width, l.Height), l.Rotate,
                          l.Opacity, l.Visible, l.Locked, l.Image.HasAlphaChannel(),
                          l.Image.ToImage()});
    }
    d.current = layers.LayersCurrent();
    d.bitsPerSample = view().Params().BitsPerSample;
    d.samplesPerPixel = view().Params().SamplesPerPixel;
    QTreeWidget* list = form().ListView1;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
      const QTreeWidgetItem* item = list->topLevelItem(row);
      d.rows.push_back(
          QStringList{item->text(1), item->text(2), item->text(3)}.join('|').toStdString());
    }
    d.selectedRow = form().SelectedLayer();
    d.undoEnabled = form().Undo1->isEnabled() && form().Undo2->isEnabled();
    d.undoHint = form().Undo1->toolTip();
    return d;
  }

  // What the view shows, composed here without the program's own merge: the visible layers
  // placed at their positions (none is scaled or turned here) over the background.
  QImage Shown() {
    const LayerStack& layers = view().Layers();
    QImage shown = layers[0].Image.ToImage().convertToFormat(QImage::Format_ARGB32);
    QPainter painter(&shown);
    for (int i = 1; i < layers.LayersCount(); ++i) {
      const Layer& l = layers[i];
      if (l.Visible) painter.drawImage(QPoint(l.PosX, l.PosY), l.Image.ToImage());
    }
    return shown;
  }

  void ExpectSaveButtonsFollowTheChangeState() {
    EXPECT_EQ(form().Save1->isEnabled(), form().HasUnsavedChanges());
    EXPECT_EQ(form().SaveAs1->isEnabled(), form().HasUnsavedChanges());
  }
};

const Command kCommands[] = {
    {"MergeLayers", 1, [](HistoryTest& t) { t.form().MergeLayers1Click(); }, "Merge Layers"},
    {"DeleteTheDrawingLayer", 1, [](HistoryTest& t) { t.form().DeleteLayer1Click(); },
     "Delete Layer"},
    {"DeleteTheBackground", 0,
     [](HistoryTest& t) {
       t.dialogs().QueueButton(MessageButton::Yes);
       t.form().DeleteLayer1Click();
     },
     "Delete Layer"},
    {"Clear", 1, [](HistoryTest& t) { t.form().Clear1Click(); }, "Clear"},
    {"AddLayer", 1, [](HistoryTest& t) { t.form().AddLayer1Click(); }, "Add Layer"},
    {"ConvertTo32Bit", 1, [](HistoryTest& t) { t.form().ConvertTo32Bit1->trigger(); },
     "Convert To 32-Bit"},
    {"ConvertTo24Bit", 1, [](HistoryTest& t) { t.form().ConvertTo24Bit1->trigger(); },
     "Convert To 24-Bit"},
    {"ConvertTo8Bit", 1, [](HistoryTest& t) { t.form().ConvertTo8Bit1->trigger(); },
     "Convert To 8-Bit"},
    {"ConvertTo4Bit", 1, [](HistoryTest& t) { t.form().ConvertTo4Bit1->trigger(); },
     "Convert To 4-Bit"},
    {"SaveFlattens", 1,
     [](HistoryTest& t) {
       t.dialogs().QueueFileName(t.home() + "/flattened.png");
       t.form().SaveAs1Click();
     },
     "Flatten"},
    {"SoftShadow", 1, [](HistoryTest& t) { t.form().SoftShadow1Click(); }, "Soft Shadow 5"},
    // Each drag moves through several places and is still one step.
    {"MoveLayerByMouse", 1,
     [](HistoryTest& t) {
       t.form().SelectLayers1->trigger();
       t.Drag({{10, 20}, {14, 22}, {20, 25}});
     },
     "Move Layer"},
    {"ResizeLayerByItsGrip", 1,
     [](HistoryTest& t) {
       t.form().SelectLayers1->trigger();
       t.Drag({{47, 31}, {40, 28}, {30, 20}});
     },
     "Resize Layer"},
    {"RotateLayerByMouse", 1,
     [](HistoryTest& t) {
       t.form().SelectRotate1->trigger();
       t.Drag({{40, 16}, {36, 8}, {24, 2}});
     },
     "Rotate Layer"},
};

void ExpectSame(const WholeDocument& actual, const WholeDocument& expected) {
  ASSERT_EQ(actual.layers.size(), expected.layers.size());
  for (std::size_t i = 0; i < actual.layers.size(); ++i) {
    SCOPED_TRACE("layer " + std::to_string(i));
    const LayerState& a = actual.layers[i];
    const LayerState& e = expected.layers[i];
    EXPECT_EQ(a.id, e.id);
    EXPECT_EQ(a.name.toStdString(), e.name.toStdString());
    EXPECT_EQ(a.place, e.place);
    EXPECT_EQ(a.rotate, e.rotate);
    EXPECT_EQ(a.opacity, e.opacity);
    EXPECT_EQ(a.visible, e.visible);
    EXPECT_EQ(a.locked, e.locked);
    EXPECT_EQ(a.alpha, e.alpha);
    EXPECT_TRUE(a.pixels == e.pixels) << "pixels differ";
  }
  EXPECT_EQ(actual.current, expected.current);
  EXPECT_EQ(actual.bitsPerSample, expected.bitsPerSample);
  EXPECT_EQ(actual.samplesPerPixel, expected.samplesPerPixel);
  EXPECT_EQ(actual.rows, expected.rows);
  EXPECT_EQ(actual.selectedRow, expected.selectedRow);
  EXPECT_EQ(actual.undoEnabled, expected.undoEnabled);
  EXPECT_EQ(actual.undoHint.toStdString(), expected.undoHint.toStdString());
}

TEST_P(HistoryTest, UndoGivesTheWholeDocumentBackAndRedoTheCommandsResult) {
  const Command& command = GetParam();
  form().SelectLayerRow(command.row);
  const WholeDocument before = Capture();
  const int entries = view().Proc().UndoCount();
  command.run(*this);
  ASSERT_EQ(view().Proc().UndoCount(), entries + 1);
  EXPECT_EQ(view().Proc().UndoCaptions(0), command.caption);
  ExpectSaveButtonsFollowTheChangeState();
  form().UpdateUndoButton();
  const WholeDocument after = Capture();
  EXPECT_FALSE(after == before) << "the command changed nothing";

  form().Undo1Click();
  {
    SCOPED_TRACE("after Undo");
    ExpectSame(Capture(), before);
  }
  ExpectSaveButtonsFollowTheChangeState();
  EXPECT_EQ(view().Proc().RedoCaptions(0), command.caption);
  form().Redo1Click();
  {
    SCOPED_TRACE("after Redo");
    ExpectSame(Capture(), after);
  }
  ExpectSaveButtonsFollowTheChangeState();

  // Back to before the command, a save writes what the view shows.
  form().Undo1Click();
  const QImage shown = Shown();
  dialogs().QueueFileName(home() + "/after_undo.png");
  form().SaveAs1Click();
  const QImage saved = ReadBackWithImageMagick(home() + "/after_undo.png");
  ASSERT_FALSE(saved.isNull());
  EXPECT_TRUE(saved == shown) << "the file differs from the view";
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, HistoryTest, ::testing::ValuesIn(kCommands),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
