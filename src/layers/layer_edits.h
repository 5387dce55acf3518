#pragma once
// The layer commands beyond Add, Delete and Merge: duplicate, reorder, merge down, rename and
// a layer's opacity. Each works on the current layer and is one undo step captioned as its
// button. Layer 0 is the background that gives the canvas its size: it is never moved, and
// nothing is moved or merged below it.
#include <QString>

#include "documents/command_context.h"

class LayerEdits {
 public:
  explicit LayerEdits(const CommandContext& context) : context_(context) {}

  void DuplicateLayer();
  void MoveLayerUp();
  void MoveLayerDown();
  void MergeDown();
  // Raises "A layer needs a name." for a name that is empty or only blanks; the name is kept
  // as typed otherwise.
  void RenameLayer(int index, const QString& name);
  // percent 0 to 100 (a range check error otherwise); nothing when it is the opacity already.
  void SetLayerOpacity(int percent);
  // The current layer's opacity in whole percent.
  int LayerOpacity() const;

  // Whether the command has something to do on the document as it is.
  bool CanMoveUp() const;
  bool CanMoveDown() const;
  bool CanMergeDown() const;

 private:
  void MoveCurrentTo(int index, const QString& caption);
  CommandContext context_;
};
