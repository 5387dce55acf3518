#pragma once
// What the document knows about its file: the name, the file type (numbers of the file-type
// table), the colour depth it is written in, and per-format options.
#include <QString>

struct IOParams {
  QString FileName;
  int FileType = 8;  // 8: Portable Network Graphics
  int BitsPerSample = 8;
  int SamplesPerPixel = 4;
  bool BMP_HandleTransparency = true;
  bool PSD_LoadLayers = false;
  bool PSD_ReplaceLayers = false;
  int JPEG_Quality = 80;    // 1..100
  int PNG_Compression = 5;  // 0..9

  // Written at 32 bits: colour and an 8-bit alpha channel.
  bool IsAlpha32() const { return BitsPerSample == 8 && SamplesPerPixel == 4; }

  // The descriptive name of FileType ("Portable Network Graphics", "Jpeg bitmap", ...).
  QString FileTypeStr() const;
};
