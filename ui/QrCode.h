// A QR code of a text, for a handset's camera: QrImage encodes it with
// libqrencode into an image of one pixel per module (dark modules black)
// with the four-module quiet zone a reader needs; QrCodeView shows the code
// of a text scaled to its size in whole pixels per module.
//
// Threading: QrImage may be called on any thread; QrCodeView is a widget of
// the main thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

namespace ui {

// The code at error correction level M; a null image for an empty text or
// one too long for any QR code.
QImage QrImage(const QByteArray& text);

class QrCodeView : public QWidget {
 public:
  explicit QrCodeView(QWidget* parent);

  // Shows the code of text; an empty text shows nothing.
  void SetText(const QString& text);
  QString Text() const { return Shown; }
  const QImage& Image() const { return Code; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString Shown;
  QImage Code;
};

}  // namespace ui
