/*
 * Turns text into integers under one strict parser, with a throwing and a non-throwing form on
 * top, and raises or shows the errors that handlers report.
 */
#include "platform/controls/errors.h"

#include <QApplication>
#include <limits>
#include <optional>

#include "platform/controls/dialogs.h"

namespace {
// Optional sign, then decimal digits only: no blanks, no hexadecimal, nothing after.
std::optional<int> ParseStrictInt(const QString& text) {
  const bool negative = text.startsWith('-');
  const qsizetype start = negative || text.startsWith('+') ? 1 : 0;
  // Catches an empty text and a lone sign, which have no digits.
  if (start == text.size()) return std::nullopt;
  // The negative side reaches one further, 2147483648 against 2147483647. Multiplying by -1LL
  // works in long long, where negating the smallest int does not overflow.
  const long long limit =
      negative ? -1LL * std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  long long value = 0;
  for (qsizetype i = start; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    // Testing after each digit keeps value small enough that the next multiplication by ten cannot
    // overflow, however long the text is.
    if (value > limit) return std::nullopt;
  }
  return static_cast<int>(negative ? -value : value);
}
}  // namespace

int StrToInt(const QString& text) {
  const std::optional<int> value = ParseStrictInt(text);
  if (!value) throw AppError("'" + text + "' is not a valid integer value");
  return *value;
}

int StrToIntDef(const QString& text, int fallback) {
  return ParseStrictInt(text).value_or(fallback);
}

void RangeCheck(long long value, long long low, long long high) {
  if (value < low || value > high) throw AppError("Range check error");
}

void ShowError(const QString& message) {
  // With no active window the parent is null and the box stands on its own.
  TheDialogs().Error(QApplication::activeWindow(), message);
}
