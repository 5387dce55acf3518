#pragma once
// Errors raised by handlers and the one place that shows them.
//
// A handler throws AppError with the message text; the dispatch point (Guarded around every
// connected handler, and TarnwickApplication::notify for widget events) catches it, shows it
// in the standard error box titled "Tarnwick" and abandons the rest of that handler.
#include <QString>
#include <stdexcept>
#include <utility>

class AppError : public std::runtime_error {
 public:
  explicit AppError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

// "'<text>' is not a valid integer value" for a text that is not a decimal integer.
int StrToInt(const QString& text);
// The value, or fallback when the text is not a valid integer.
int StrToIntDef(const QString& text, int fallback);
// Throws "Range check error" unless low <= value <= high.
void RangeCheck(long long value, long long low, long long high);

// Shows message in the standard error box.
void ShowError(const QString& message);

// Runs f, showing any AppError (or other std::exception) it throws.
template <class F>
void RunGuarded(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const AppError& e) {
    ShowError(e.Message());
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// Wraps a handler so that it can be connected to any signal: the signal's arguments are
// passed on when the handler takes them.
template <class F>
auto Guarded(F f) {
  return [f = std::move(f)](auto&&... args) mutable {
    RunGuarded([&] {
      if constexpr (std::is_invocable_v<F&, decltype(args)...>)
        f(std::forward<decltype(args)>(args)...);
      else
        f();
    });
  };
}
