#pragma once
// Shared pieces of the window benchmarks: a fresh HOME, and a shown main window whose layers
// have a chosen size.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "app/uMain.h"
#include "large_vs_small.h"
#include "platform/imageview/image_view.h"

// A fresh HOME with its Documents folder, for the life of the object.
class BenchHome {
 public:
  BenchHome() {
    qputenv("HOME", home_.path().toUtf8());
    QDir(home_.path()).mkpath("Documents");
  }

 private:
  QTemporaryDir home_;
};

// Both layers of the default document resized to side x side; the drawing layer gets
// drawingFill (transparent by default).
class BenchWindow {
 public:
  explicit BenchWindow(int side, QRgb drawingFill = 0x00000000) {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QCoreApplication::processEvents();
    LayerStack& layers = form_->ImageEnView1->Layers();
    for (int i = 0; i < layers.LayersCount(); ++i) {
      layers[i].Image.Resize(side, side, i == 0 ? 0xFFF0F0F0 : drawingFill);
      layers[i].Width = layers[i].Height = side;
    }
    form_->ImageEnView1->Update();
    QCoreApplication::processEvents();
  }
  TForm1& form() { return *form_; }

 private:
  BenchHome home_;
  std::unique_ptr<TForm1> form_;
};
