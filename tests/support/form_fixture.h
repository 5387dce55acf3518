#pragma once
// A shown main window on the offscreen platform, with a fresh HOME (so settings and the
// Documents folder are the test's own) and scripted dialogs (so no test blocks on a modal box).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <memory>

#include "app/uMain.h"
#include "platform/imageview/image_view.h"
#include "support/scripted_dialogs.h"

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    saved_home_ = qgetenv("HOME");
    qputenv("HOME", home_.path().toUtf8());
    qunsetenv("XDG_STATE_HOME");
    QDir(home_.path()).mkpath("Documents");
    StartForm();
  }

  void TearDown() override {
    form_.reset();
    qputenv("HOME", saved_home_);
  }

  // A new window in the same HOME: its creation step reads what the last one's shutdown wrote.
  void StartForm() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QCoreApplication::processEvents();
  }
  // Ends the window; its shutdown step writes the settings.
  void CloseForm() { form_.reset(); }

  TForm1& form() { return *form_; }
  ImageView& view() { return *form_->ImageEnView1; }
  QString home() const { return home_.path(); }

  // Every layer of the document made a grey width x height picture, shown at that size.
  void ResizeDocument(int width, int height) {
    LayerStack& layers = view().Layers();
    for (int i = 0; i < layers.LayersCount(); ++i) {
      layers[i].Image = Bitmap(width, height, 0xFF808080);
      layers[i].Width = width;
      layers[i].Height = height;
    }
    view().Update();
  }

  // The view client position of a document pixel's centre.
  QPoint ScreenOf(int bx, int by) {
    const double half = view().Zoom() / 200.0;
    return {view().XBmp2Scr(bx) + int(half), view().YBmp2Scr(by) + int(half)};
  }

  void Mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QWidget* target = view().viewport();
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
  }
  void Press(const QPoint& p, Qt::MouseButton b = Qt::LeftButton, Qt::MouseButtons held = {}) {
    Mouse(QEvent::MouseButtonPress, p, b, held | b);
  }
  void MoveTo(const QPoint& p, Qt::MouseButtons held = Qt::LeftButton) {
    Mouse(QEvent::MouseMove, p, Qt::NoButton, held);
  }
  void Release(const QPoint& p, Qt::MouseButton b = Qt::LeftButton, Qt::MouseButtons held = {}) {
    Mouse(QEvent::MouseButtonRelease, p, b, held);
  }

  ScriptedDialogs& dialogs() { return dialogs_.Dialogs(); }

 private:
  QTemporaryDir home_;
  QByteArray saved_home_;
  ScriptedDialogsInstaller dialogs_;
  std::unique_ptr<TForm1> form_;
};
