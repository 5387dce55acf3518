// The item handlers of the four owner-drawn menus, one pair per item as the items are named, and
// their assignment to the items built with the window. The handlers of one kind differ only in
// the item they serve; the recent-files drop-down assigns its own as it is built.
#include <QAction>
#include <QMenu>

#include "app/uMain.h"
#include "menus/menu_look.h"
#include "menus/owner_drawn_menu.h"

namespace {
// These sizes do not follow the caption. DrawItemCaption starts the text at x = 40, so a width of
// 150 leaves 110 pixels for it. The common item size in owner_drawn_menu.cpp is also 150 by 32;
// changing only one of the two makes items with and without handlers of their own differ.
constexpr QSize kItemSize(150, 32);
constexpr QSize kConversionItemSize(200, 32);
// Leaves 750 - 40 = 710 pixels for the caption. A longer text does not widen the item, since the
// measure handlers do not look at it.
constexpr QSize kRecentItemSize(750, 32);
constexpr QSize kTallSeparatorSize(150, 16);  // the Select drop-down's and the pop-up's last
// The depth of the line depends on the item's height and the font's. With a font 14 pixels high,
// an item of 15 has its line (15 - 14) / 2 + 8 = 8 pixels below its top, and one of 16 has it at
// 9.
constexpr QSize kSeparatorSize(150, 15);
constexpr QSize kRecentSeparatorSize(250, 15);

// Overwrites both values, whatever they held. The style passes in zeros and takes what comes back
// as the item's size, so a handler that set only one of them would leave the item with no extent
// the other way.
void SetSize(const QSize& size, int& width, int& height) {
  width = size.width();
  height = size.height();
}

// Bulleted items read their own check mark each time they are drawn.
constexpr bool kPlain = false;
constexpr bool kBulleted = true;

using DrawItemMethod = TForm1::DrawItemEvent TForm1::*;
using MeasureItemMethod = TForm1::MeasureItemEvent TForm1::*;

// Ties an item to its two handlers. All three are pointers to members, not to objects, so the
// table can be constant and needs no form to exist; AssignMenuItemHandlers supplies the form when
// it applies a row.
struct ItemBinding {
  QAction* TForm1::*item;
  DrawItemMethod draw;
  MeasureItemMethod measure;
};

// The items built with the window, menu by menu in menu order.
constexpr ItemBinding kItemBindings[] = {
    {&TForm1::SelectNone1, &TForm1::SelectNone1DrawItem, &TForm1::SelectNone1MeasureItem},
    {&TForm1::Seperator1, &TForm1::Seperator1DrawItem, &TForm1::Seperator1MeasureItem},
    {&TForm1::SelectRectangle1, &TForm1::SelectRectangle1DrawItem,
     &TForm1::SelectRectangle1MeasureItem},
    {&TForm1::SelectLayers1, &TForm1::SelectLayers1DrawItem, &TForm1::SelectLayers1MeasureItem},
    {&TForm1::SelectPanZoom1, &TForm1::SelectPanZoom1DrawItem, &TForm1::SelectPanZoom1MeasureItem},
    {&TForm1::SelectRotate1, &TForm1::SelectRotate1DrawItem, &TForm1::SelectRotate1MeasureItem},
    {&TForm1::Undo3, &TForm1::Undo3DrawItem, &TForm1::Undo3MeasureItem},
    {&TForm1::Redo3, &TForm1::Redo3DrawItem, &TForm1::Redo3MeasureItem},
    {&TForm1::New3, &TForm1::New3DrawItem, &TForm1::New3MeasureItem},
    {&TForm1::Clear2, &TForm1::Clear2DrawItem, &TForm1::Clear2MeasureItem},
    {&TForm1::Open3, &TForm1::Open3DrawItem, &TForm1::Open3MeasureItem},
    {&TForm1::Save3, &TForm1::Save3DrawItem, &TForm1::Save3MeasureItem},
    {&TForm1::SaveAs3, &TForm1::SaveAs3DrawItem, &TForm1::SaveAs3MeasureItem},
    {&TForm1::N4, &TForm1::SeperatorDrawItem, &TForm1::N1MeasureItem},
    {&TForm1::None1, &TForm1::None1DrawItem, &TForm1::None1MeasureItem},
    {&TForm1::N1, &TForm1::SeperatorDrawItem, &TForm1::N1MeasureItem},
    {&TForm1::Rectangle2, &TForm1::Rectangle2DrawItem, &TForm1::Rectangle2MeasureItem},
    {&TForm1::Layers1, &TForm1::Layers1DrawItem, &TForm1::Layers1MeasureItem},
    {&TForm1::PanZoom1, &TForm1::PanZoom1DrawItem, &TForm1::PanZoom1MeasureItem},
    {&TForm1::Rotate1, &TForm1::Rotate1DrawItem, &TForm1::Rotate1MeasureItem},
    {&TForm1::N3, &TForm1::SeperatorDrawItem, &TForm1::N3MeasureItem},
    {&TForm1::Draw2, &TForm1::Draw2DrawItem, &TForm1::Draw2MeasureItem},
    {&TForm1::Erase2, &TForm1::Erase2DrawItem, &TForm1::Erase2MeasureItem},
    {&TForm1::ConvertTo32Bit1, &TForm1::ConvertTo32Bit1DrawItem,
     &TForm1::ConvertTo32Bit1MeasureItem},
    {&TForm1::ConvertTo24Bit1, &TForm1::ConvertTo24Bit1DrawItem,
     &TForm1::ConvertTo24Bit1MeasureItem},
    {&TForm1::ConvertTo8Bit1, &TForm1::ConvertTo8Bit1DrawItem, &TForm1::ConvertTo8Bit1MeasureItem},
    {&TForm1::ConvertTo4Bit1, &TForm1::ConvertTo4Bit1DrawItem, &TForm1::ConvertTo4Bit1MeasureItem},
};

// Turns two member pointers into the callables an item stores. The lambdas copy the form's address
// and the member pointer, so nothing local to this call is needed later, but the form itself must
// live as long as an item can still be measured or drawn through them. The order in the braces is
// that of ItemHandlers: draw, then measure.
ItemHandlers BoundHandlers(TForm1* form, DrawItemMethod draw, MeasureItemMethod measure) {
  return {[form, draw](QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
            (form->*draw)(sender, canvas, rect, selected);
          },
          [form, measure](QAction* sender, int& width, int& height) {
            (form->*measure)(sender, width, height);
          }};
}
}  // namespace

// Gives an item its pair, bound to this form. The pair is kept in a property of the item, so a
// second call for the same item replaces the first pair, and the item needs no row in the table
// above.
void TForm1::AssignItemHandlers(QAction* item, DrawItemEvent TForm1::*draw,
                                MeasureItemEvent TForm1::*measure) {
  OwnerDrawnMenu::SetItemHandlers(item, BoundHandlers(this, draw, measure));
}

// Reads each item's pointer from the form at the time of the call, so the items must already
// exist: SetItemHandlers dereferences it at once. An item left out of the table gets the menu's
// common look instead, 150 by 32 with a bullet while it is checked.
void TForm1::AssignMenuItemHandlers() {
  for (const ItemBinding& b : kItemBindings) AssignItemHandlers(this->*b.item, b.draw, b.measure);
}

// ---- Draw handlers ----------------------------------------------------------------------------

void TForm1::Undo3DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  // No test for a disabled item is needed here or in the other caption handlers: DrawItemCaption
  // asks the sender itself, then draws the caption grey and leaves the bar white even if selected
  // is true.
  DrawItemCaption(sender, canvas, rect, selected, kPlain);
}
void TForm1::Redo3DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kPlain);
}
void TForm1::New3DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kPlain);
}
void TForm1::Clear2DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kPlain);
}
void TForm1::Open3DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kPlain);
}
void TForm1::Save3DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kPlain);
}
void TForm1::SaveAs3DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kPlain);
}
// The caption is drawn with each "&&" turned into "&", so a text stored as "R&&D" appears as
// "R&D". To show two of them side by side, the item's text must hold four.
void TForm1::RecentFileDrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kPlain);
}
void TForm1::ClearRecentDrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                 bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kPlain);
}

// Take a checked item 32 high whose top is 64, with text 20 high. The caption starts at 64 + (32 -
// 20) / 2 = 70 and the bullet box at 60. The box is 32 by 42, so the dot is 32 / 4 = 8 pixels
// across, centred at x = 16, y = 81.
void TForm1::ConvertTo32Bit1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                     bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::ConvertTo24Bit1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                     bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::ConvertTo8Bit1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                    bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::ConvertTo4Bit1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                    bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::SelectNone1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                 bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::SelectRectangle1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                      bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::SelectLayers1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                   bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::SelectPanZoom1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                    bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::SelectRotate1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                   bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::None1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::Rectangle2DrawItem(QAction* sender, QPainter& canvas, const QRect& rect,
                                bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::Layers1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::PanZoom1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::Rotate1DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::Draw2DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}
void TForm1::Erase2DrawItem(QAction* sender, QPainter& canvas, const QRect& rect, bool selected) {
  DrawItemCaption(sender, canvas, rect, selected, kBulleted);
}

// Separators leave selected alone: they are never highlighted.
void TForm1::Seperator1DrawItem(QAction*, QPainter& canvas, const QRect& rect, bool) {
  DrawSeparatorItem(canvas, rect);
}
// Serves N4, N1 and N3 in the table, which works because drawing a separator needs only the canvas
// and the rectangle. The line runs to the rectangle's right edge, so it follows the width the menu
// lays out, not the one measured.
void TForm1::SeperatorDrawItem(QAction*, QPainter& canvas, const QRect& rect, bool) {
  DrawSeparatorItem(canvas, rect);
}

// ---- Measure handlers: they fix the size and look at nothing else -----------------------------

void TForm1::SelectNone1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::SelectRectangle1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::SelectLayers1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::SelectPanZoom1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::SelectRotate1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Undo3MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Redo3MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::New3MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Clear2MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Open3MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Save3MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::SaveAs3MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::None1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Rectangle2MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Layers1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::PanZoom1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Rotate1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Draw2MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
void TForm1::Erase2MeasureItem(QAction*, int& width, int& height) {
  SetSize(kItemSize, width, height);
}
// QMenu makes the items of a column as wide as the widest one, so a single item of 200 widens its
// whole column, and 150-pixel items in it are drawn 200 wide.
void TForm1::ConvertTo32Bit1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kConversionItemSize, width, height);
}
void TForm1::ConvertTo24Bit1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kConversionItemSize, width, height);
}
void TForm1::ConvertTo8Bit1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kConversionItemSize, width, height);
}
void TForm1::ConvertTo4Bit1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kConversionItemSize, width, height);
}
void TForm1::RecentFileMeasureItem(QAction*, int& width, int& height) {
  SetSize(kRecentItemSize, width, height);
}
void TForm1::ClearRecentMeasureItem(QAction*, int& width, int& height) {
  SetSize(kRecentItemSize, width, height);
}
void TForm1::Seperator1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kTallSeparatorSize, width, height);
}
// N3 shares its draw handler with N1 and N4 but is measured on its own, which is what makes it 16
// pixels high instead of 15.
void TForm1::N3MeasureItem(QAction*, int& width, int& height) {
  SetSize(kTallSeparatorSize, width, height);
}
// Bound to N4 as well as N1, so a change here resizes both separators.
void TForm1::N1MeasureItem(QAction*, int& width, int& height) {
  SetSize(kSeparatorSize, width, height);
}
// With a font 20 pixels high the halving gives (15 - 20) / 2 = -2, so the line lies -2 + 8 = 6
// pixels below the item's top.
void TForm1::SeperatorMeasureItem(QAction*, int& width, int& height) {
  SetSize(kRecentSeparatorSize, width, height);
}
