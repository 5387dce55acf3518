#pragma once
// The drawing tools, one row each: the button and its look, the cursor while the tool
// is chosen, the word its undo entries start with, and what it does on a press, a move and a
// release. The button set-up, the click handlers, the pointer handlers and the cursor choice
// all read this table; adding a tool means adding a row and its action functions.
//
// Points handed to the actions are bitmap pixels of the current layer, its turn included; they
// may lie outside the bitmap.
#include <QRect>
#include <span>

class QAction;
class QPainter;
class SpeedButton;
class TForm1;
struct Tool;

using ToolGlyph = void (*)(QPainter& painter);  // draws the 16 x 16 glyph
using ToolChoice = void (*)(TForm1& form, const Tool& tool, bool down);
using ToolAction = void (*)(TForm1& form, const Tool& tool, int x, int y);

// The cursor column's "unchanged": choosing the tool leaves the view's cursor as it was.
constexpr int kKeepCursor = -1000;

struct Tool {
  SpeedButton* TForm1::*button;
  QAction* TForm1::*mirror;  // the pop-up menu item that mirrors the button; null: none
  const char* caption;
  const char* hint;
  QRect geometry;  // in the "Drawing Tools" group box
  ToolGlyph glyph;
  int cursor;            // the view's cursor while the tool is chosen, or kKeepCursor
  const char* undoWord;  // what the undo captions of its changes start with; null: none
  ToolChoice chosen;     // runs after a click changed the button's state
  ToolAction press;      // null: nothing happens on a press
  ToolAction move;       // null: nothing happens on a move
  ToolAction release;    // null: nothing happens on a release
  // Shape tools: the shape drawn from the press point to the pointer, on every move and, with
  // drawsOnPress, also at the press. Fills and picks: the routine run at the pressed point.
  void (TForm1::*shape)() = nullptr;
  bool drawsOnPress = false;
  void (TForm1::*atPoint)(int x, int y) = nullptr;
};

// The tools in their design order.
std::span<const Tool> Tools();
