#pragma once
// The width and height fields of the image dialogs: a line edit a screen reader names, with
// its hint.
#include <QString>

class QLineEdit;
class QWidget;

QLineEdit* SideEdit(QWidget* parent, const QString& name, const QString& hint);
