#pragma once
// A bare document and view with a context that records which steps the commands record: a
// 60 x 40 opaque background and over it, at (10, 5), a 30 x 20 layer in which every pixel has
// its own colour and alpha. The clipboard starts empty.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <vector>

#include "documents/command_context.h"
#include "platform/imageview/image_view.h"
#include "support/scripted_dialogs.h"

class EditTest : public ::testing::Test {
 protected:
  static constexpr QRgb kBackground = 0xFF336699;

  void SetUp() override {
    BuildDocument();
    view_.SetCenter(false);
    view_.resize(300, 200);
    view_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
  }

  // The document as described above, nothing selected, the upper layer current, nothing
  // recorded; the clipboard empty.
  void BuildDocument() {
    LayerStack& layers = view_.Layers();
    layers.Clear();
    layers[0].Image = Bitmap(60, 40, kBackground);
    layers[0].Width = 60;
    layers[0].Height = 40;
    Layer& upper = layers[view_.LayersAdd()];
    upper.Image = Patterned(30, 20);
    upper.PosX = 10;
    upper.PosY = 5;
    upper.Width = 30;
    upper.Height = 20;
    view_.Deselect();
    view_.Update();
    document_.Modified = false;
    steps_.clear();
    QGuiApplication::clipboard()->clear();
  }

  // Every pixel its own colour, alpha from 0 up.
  static Bitmap Patterned(int width, int height) {
    Bitmap bitmap(width, height, 0x00000000u);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        bitmap.SetPixel(x, y, qRgba(x * 8, y * 12, 200, (x * 7 + y * 13) % 256));
    }
    return bitmap;
  }

  Layer& Current() { return view_.Layers().Current(); }
  ScriptedDialogs& dialogs() { return dialogs_.Dialogs(); }

  Document document_;
  ImageView view_{document_};
  std::vector<QString> steps_;  // "document <caption>" or "layer <caption>", in order
  int refreshes_ = 0;
  CommandContext context_{
      document_, view_, [this](const QString& c) { steps_.push_back("document " + c); },
      [this](const QString& c) { steps_.push_back("layer " + c); }, [this] { ++refreshes_; }};

 private:
  ScriptedDialogsInstaller dialogs_;
};
