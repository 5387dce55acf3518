#pragma once
// A drop-down list of named colours: the "Custom..." entry (which asks for a colour through
// the dialogs seam), the custom colours chosen so far, then the standard, extended and system
// colours under readable names, each with a swatch.
//
// Change is raised only for a user's choice; SetSelected from code raises nothing.
#include <QComboBox>

#include "platform/imaging/color.h"

class ColorBox : public QComboBox {
  Q_OBJECT

 public:
  explicit ColorBox(QWidget* parent = nullptr);

  TColor Selected() const;
  // Selects the entry of that exact value (a system colour selects its system entry); an
  // unlisted colour is added as the newest custom colour.
  void SetSelected(TColor color);

  static constexpr int kMaxCustomColors = 16;
  int CustomColorCount() const { return custom_count_; }

 signals:
  void Change();

 private:
  void userChose(int index);
  int indexOf(TColor color) const;
  int addCustomColor(TColor color);
  void addColor(TColor color, const QString& name);
  void select(int index);

  int selected_ = -1;
  int custom_count_ = 0;
};
