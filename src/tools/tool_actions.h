#pragma once
// What the tools of the tool table do when they are chosen and on the pointer events. Each
// action is the table's row for one kind of tool; the row supplies what differs (the undo word,
// the cursor, the shape or the routine at the point).
#include "tools/tool_table.h"

namespace tool_actions {

// Choosing: the brush and the eraser switch the view's own interactions off and on; the other
// tools only set their cursor.
void BrushChosen(TForm1& form, const Tool& tool, bool down);
void EraserChosen(TForm1& form, const Tool& tool, bool down);
void OtherChosen(TForm1& form, const Tool& tool, bool down);

void BrushPress(TForm1& form, const Tool& tool, int x, int y);
void BrushMove(TForm1& form, const Tool& tool, int x, int y);
void BrushRelease(TForm1& form, const Tool& tool, int x, int y);
void EraserPress(TForm1& form, const Tool& tool, int x, int y);
void EraserMove(TForm1& form, const Tool& tool, int x, int y);
// The press records the snapshot the shape is redrawn over on every move.
void ShapePress(TForm1& form, const Tool& tool, int x, int y);
void ShapeMove(TForm1& form, const Tool& tool, int x, int y);
// Fills run under the hourglass; picks take a colour.
void FillPress(TForm1& form, const Tool& tool, int x, int y);
void PickPress(TForm1& form, const Tool& tool, int x, int y);
// The text tool opens its box where the view was clicked, or commits the open one.
void TextPress(TForm1& form, const Tool& tool, int x, int y);

}  // namespace tool_actions
