#pragma once
// A pair of arrow buttons bound to an edit, stepping the number the edit holds.
//
// Each step reads the edit's text (a text that is not a number keeps the last position),
// moves by Increment within Min..Max and writes the new position into the edit without
// thousands separators, which raises the edit's textChanged as typing would. The Up and Down
// keys in the edit step as the arrows do. The arrows are named "<edit's accessible name> up"
// and "... down", taken when the up-down is created.
#include <QWidget>

class QLineEdit;
class QToolButton;

class UpDown : public QWidget {
  Q_OBJECT

 public:
  // Created beside the edit, right of it, in the edit's parent.
  explicit UpDown(QLineEdit* edit);

  void SetRange(int min, int max);
  void SetIncrement(int increment) { increment_ = increment; }
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Increment() const { return increment_; }

  // The edit's number clamped into Min..Max, or the last position when the text is no number.
  int Position() const;
  // Clamps position into Min..Max and writes it into the edit.
  void SetPosition(int position);

  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void step(int direction);
  QToolButton* newArrow(Qt::ArrowType arrow, const QString& name);

  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
  int min_ = 0;
  int max_ = 100;
  int increment_ = 1;
  int position_ = 0;
};
