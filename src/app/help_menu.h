#pragma once
// The Help menu: the list of every keyboard shortcut, read from the window's own menu items so
// that it never disagrees with them, and the About box (version, licence, libraries).
#include <QList>
#include <QObject>
#include <QString>
#include <utility>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class HelpMenu : public QObject {
  Q_OBJECT

 public:
  // Fills menu; the shortcuts are gathered from bar's menus and the window's other items.
  HelpMenu(QMenu* menu, QMenuBar* bar, QWidget* window);

  // Every item with keys: its place ("File > Open...") and its keys as shown to the user, in
  // menu order, the window's items outside the menus last.
  QList<std::pair<QString, QString>> Shortcuts() const;
  // The About box's text.
  static QString AboutText();

  void KeyboardShortcuts();
  void About();

  QAction* KeyboardShortcuts1 = nullptr;
  QAction* About1 = nullptr;

 private:
  QMenuBar* bar_;
  QWidget* window_;
};
