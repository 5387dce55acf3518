#pragma once
// A group box that keeps its own painting (frame and title) in a pixmap, so that a child which
// repaints often (a pointer readout) costs a copy of the box's pixels behind it rather than a
// new run of the style's frame and title drawing. The pixmap is painted again whenever anything
// the style draws from changes: size, title, font, palette, style, state or pixel ratio.
#include <QFont>
#include <QGroupBox>
#include <QPixmap>
#include <QString>

class CachedGroupBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit CachedGroupBox(const QString& title, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // What the style's painting of the box depends on.
  struct Look {
    QSize size;
    QString title;
    QFont font;
    qint64 palette = 0;
    const void* style = nullptr;
    int state = 0;
    qreal ratio = 1.0;
    bool operator==(const Look&) const = default;
  };
  Look currentLook() const;
  void paintLook(qreal ratio);

  QPixmap painted_;
  Look look_;
};
