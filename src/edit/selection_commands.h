#pragma once
// The commands on the view's rectangle selection: Select All, Deselect, Delete (the selected
// area of the current layer becomes transparent) and Crop to Selection (every layer and the
// picture cut to it).
#include "documents/command_context.h"

class SelectionCommands {
 public:
  explicit SelectionCommands(CommandContext context);

  void SelectAll();
  void Deselect();
  void Delete();
  void CropToSelection();

 private:
  CommandContext context_;
};
