/*
 * Steps the number in a line edit from two arrow buttons and from the Up and Down keys. Both
 * routes meet in step, which reads through Position and writes back through SetPosition. The
 * edit's text is the live value; position_ is the fallback while that text is no number.
 */
#include "platform/controls/up_down.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kWidth = 17;
}  // namespace

UpDown::UpDown(QLineEdit* edit) : QWidget(edit->parentWidget()), edit_(edit) {
  const QString name = edit->accessibleName();
  up_ = newArrow(Qt::UpArrow, name + " up");
  down_ = newArrow(Qt::DownArrow, name + " down");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(up_);
  layout->addWidget(down_);
  const QRect g = edit->geometry();
  // QRect::right() is left + width - 1, so the + 1 sets the arrows flush against the edit.
  setGeometry(g.right() + 1, g.top(), kWidth, g.height());
  connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
  edit->installEventFilter(this);
}

QToolButton* UpDown::newArrow(Qt::ArrowType arrow, const QString& name) {
  auto* button = new QToolButton(this);
  button->setArrowType(arrow);
  button->setAutoRepeat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAccessibleName(name);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return button;
}

// A max below min shrinks the range to min alone. The edit's text is left as it is until the next
// write.
void UpDown::SetRange(int min, int max) {
  min_ = min;
  max_ = std::max(min, max);
  position_ = std::clamp(position_, min_, max_);
}

int UpDown::Position() const {
  bool ok = false;
  const int typed = edit_->text().toInt(&ok);
  return ok ? std::clamp(typed, min_, max_) : position_;
}

void UpDown::SetPosition(int position) {
  position_ = std::clamp(position, min_, max_);
  edit_->setText(QString::number(position_));
}

void UpDown::step(int direction) {
  // Summed as long long, so that a step near the int limits does not wrap before the clamp.
  const long long next = static_cast<long long>(Position()) + direction * increment_;
  SetPosition(static_cast<int>(std::clamp<long long>(next, min_, max_)));
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_ || event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Up && key != Qt::Key_Down) return false;
  step(key == Qt::Key_Up ? +1 : -1);
  return true;
}
