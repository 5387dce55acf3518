// The window at widths from 800 pixels up: no control covers another, and the toolbar's
// buttons that do not fit are offered, in their order, by the overflow menu at its end.
#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <string>
#include <vector>

#include "app/toolbar_overflow.h"
#include "support/form_fixture.h"

namespace {
class NarrowWindowTest : public FormTest {
 protected:
  std::vector<QAbstractButton*> ToolbarButtons() {
    TForm1& f = form();
    return {f.New1,    f.Clear1,  f.Open1,     f.Save1,        f.SaveAs1,     f.Undo1,
            f.Colors2, f.Select2, f.AddLayer2, f.DeleteLayer2, f.MergeLayers2};
  }
  QToolButton* More() {
    return form().Panel2->findChild<QToolButton*>(ToolbarOverflow::kButtonName);
  }
  // The overflow menu as it is when opened.
  QList<QAction*> MoreItems() {
    QMenu* menu = More()->menu();
    menu->popup(More()->mapToGlobal(QPoint(0, More()->height())));
    QCoreApplication::processEvents();
    const QList<QAction*> items = menu->actions();
    menu->hide();
    return items;
  }
  void ResizeTo(int width) {
    form().resize(width, form().height());
    QCoreApplication::processEvents();
  }
};

// Every two visible children of parent lie apart.
void ExpectApart(const QWidget* parent) {
  std::vector<const QWidget*> shown;
  for (const QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w->isVisible() && !w->isWindow()) shown.push_back(w);
  }
  const auto name = [](const QWidget* w) {
    return std::string(w->metaObject()->className()) + " " + w->accessibleName().toStdString();
  };
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
          << name(shown[i]) << " / " << name(shown[j]);
    }
  }
}

TEST_F(NarrowWindowTest, FromEightHundredPixelsUpNoControlCoversAnotherAndTheRestOverflow) {
  TForm1& f = form();
  struct Case {
    int width;
    bool mergeShown;
  };
  // Narrowing and widening again: the buttons go into the menu and come back.
  const Case cases[] = {{1200, true},  {1024, false}, {900, false}, {800, false},
                        {1100, false}, {1150, true},  {1200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ResizeTo(c.width);
    ASSERT_EQ(f.width(), c.width);
    for (const QWidget* area : {static_cast<QWidget*>(f.Panel2), f.Panel1, f.centralWidget()})
      ExpectApart(area);
    for (QWidget* part : {f.Panel2, f.Panel1, static_cast<QWidget*>(f.PageControl1)})
      EXPECT_TRUE(f.rect().contains(QRect(part->mapTo(&f, QPoint(0, 0)), part->size())));
    EXPECT_EQ(f.MergeLayers2->isVisible(), c.mergeShown);

    // The hidden buttons are the last ones, offered in order as they are on the toolbar.
    std::vector<QAbstractButton*> hidden;
    for (QAbstractButton* b : ToolbarButtons()) {
      if (!hidden.empty()) {
        EXPECT_FALSE(b->isVisible()) << b->text().toStdString();
      }
      if (b->isVisible()) {
        EXPECT_TRUE(f.Panel2->rect().contains(b->geometry()));
      } else {
        hidden.push_back(b);
      }
    }
    EXPECT_EQ(More()->isVisible(), !hidden.empty());
    if (hidden.empty()) continue;
    const QList<QAction*> items = MoreItems();
    ASSERT_EQ(items.size(), qsizetype(hidden.size()));
    for (std::size_t i = 0; i < hidden.size(); ++i) {
      EXPECT_EQ(items[qsizetype(i)]->text(), hidden[i]->text());
      EXPECT_EQ(items[qsizetype(i)]->toolTip(), hidden[i]->toolTip());
      EXPECT_EQ(items[qsizetype(i)]->shortcut(), hidden[i]->shortcut());
      EXPECT_EQ(items[qsizetype(i)]->isEnabled(), hidden[i]->isEnabled());
    }
  }
}

// An item of the overflow menu does what its button does.
TEST_F(NarrowWindowTest, AnOverflowItemRunsItsButtonsCommand) {
  ResizeTo(800);
  ASSERT_FALSE(form().AddLayer2->isVisible());
  QAction* addLayer = nullptr;
  for (QAction* item : MoreItems())
    if (item->text() == form().AddLayer2->text()) addLayer = item;
  ASSERT_NE(addLayer, nullptr);
  const int layers = view().LayersCount();
  addLayer->trigger();
  EXPECT_EQ(view().LayersCount(), layers + 1);
}
}  // namespace
