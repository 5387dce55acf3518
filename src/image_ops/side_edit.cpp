/*
 * Makes a line edit owned by its parent, its hint doubling as accessible description.
 */
#include "image_ops/side_edit.h"

#include <QLineEdit>

QLineEdit* SideEdit(QWidget* parent, const QString& name, const QString& hint) {
  auto* edit = new QLineEdit(parent);
  edit->setAccessibleName(name);
  edit->setToolTip(hint);
  edit->setAccessibleDescription(hint);
  return edit;
}
