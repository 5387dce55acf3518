#pragma once
// Alpha (0 transparent .. 255 opaque) and opacity (0 .. 100 %) are one quantity in two scales.
// The edits accept any string of digits, so values beyond the scales reach these functions;
// they are computed in 64 bits so that no typed number wraps.

// The nearest integer to alpha / 255 * 100.
long long OpacityFromAlpha(long long alpha);
// The brush's alpha of an opacity: the nearest integer to opacity * 255 / 100, a half to even.
long long BrushAlphaFromOpacity(long long opacity);
// The pen's and the fill's alpha of an opacity: opacity * 255 / 100, the remainder dropped.
long long PenAlphaFromOpacity(long long opacity);
// The alpha a drawing routine paints with when the user typed alpha: clamped into 0..255.
int ClampAlpha(long long alpha);

class QLineEdit;
// An alpha edit as the drawing, fill and pick routines read it: the strict integer conversion
// (raising its error), then clamped, so that a grey above 255 can never be taken for a system
// colour nor wrap round in the 8-bit channel.
int AlphaFromEdit(const QLineEdit* edit);
