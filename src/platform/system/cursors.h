#pragma once
// The cursor table: numbered cursors as the drawing code names them. 0 and the negative
// numbers are the standard shapes; positive numbers are registered images (the paint pot,
// pipette and pencil of the program, the thin cross-hair 1784 and the eraser 1781).
#include <QCursor>
#include <QString>

constexpr int crDefault = 0;
constexpr int crArrow = -2;
constexpr int crCross = -3;
constexpr int crIBeam = -4;
constexpr int crHourGlass = -11;
constexpr int crSizeAll = -22;
constexpr int crPaintPot = 1;
constexpr int crPickColor = 2;
constexpr int crDraw = 3;
constexpr int crThinCross = 1784;
constexpr int crEraser = 1781;

// Registers number for a cursor image from a resource path (hot spot given); false when the
// image cannot be read.
bool RegisterCursor(int number, const QString& imagePath, int hotX, int hotY);
// Registers the platform's own cursors (1784 and 1781), drawn in code.
void RegisterPlatformCursors();
// The cursor for a number; unknown numbers give the arrow.
QCursor CursorFor(int number);

// The application-wide cursor override (Screen->Cursor): crDefault removes it.
void SetScreenCursor(int number);
int ScreenCursor();
