#include "ui/QrCode.h"

#include <qrencode.h>

#include <QPainter>

#include <algorithm>
#include <memory>

namespace ui {

namespace {
constexpr int kQuietZone = 4;  // modules of white around the code
}

QImage QrImage(const QByteArray& text) {
  if (text.isEmpty()) {
    return {};
  }
  // Eight-bit mode takes the bytes as they are; URLs need no other mode.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M), QRcode_free);
  if (!code) {
    return {};
  }
  const int side = code->width + 2 * kQuietZone;
  QImage image(side, side, QImage::Format_Mono);
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  image.fill(0);
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // Bit 0 of each module's byte says whether it is dark.
      if (code->data[y * code->width + x] & 1) {
        image.setPixel(x + kQuietZone, y + kQuietZone, 1);
      }
    }
  }
  return image;
}

QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent) {
  setMinimumSize(120, 120);
}

void QrCodeView::SetText(const QString& text) {
  Shown = text;
  Code = QrImage(text.toUtf8());
  update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
  if (Code.isNull()) {
    return;
  }
  // Whole pixels per module keep every module the same size, which readers
  // need; the code sits in the middle of the widget.
  const int scale = std::max(1, std::min(width(), height()) / Code.width());
  const int side = Code.width() * scale;
  QPainter painter(this);
  painter.drawImage(QRect((width() - side) / 2, (height() - side) / 2, side, side), Code);
}

}  // namespace ui
