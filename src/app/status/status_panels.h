#pragma once
// The panels of the main window's status bar, left to right, and the file-name parts the first
// two show.
#include <QString>

enum StatusPanel : int {
  kFolderPanel = 0,
  kFileNamePanel = 1,
  kFileTypePanel = 2,
  kWidthPanel = 3,
  kHeightPanel = 4,
  kRowPanel = 5,
  kColumnPanel = 6,
  kColorPanel = 7,
  kAlphaPanel = 8,
  kLayersPanel = 9,
  kLayerPanel = 10,
  kColorsPanel = 11,
  kZoomPanel = 12,
  kAlphaChannelPanel = 13,
  kUndoPanel = 14,
  kRedoPanel = 15,
  kStatusPanelCount = 16,
};

// The folder of a path without a trailing separator ("/" for a file in the root folder, empty
// for a bare name), and the name with its extension.
QString FolderPart(const QString& path);
QString NamePart(const QString& path);
