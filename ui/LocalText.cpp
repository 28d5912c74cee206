/*
 * Converts between locale-encoded byte strings and QStrings through Qt's local 8-bit conversion.
 */
#include "ui/LocalText.h"

namespace ui {

QString FromBytes(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToBytes(const QString& text) {
  return text.toLocal8Bit().toStdString();
}

}  // namespace ui
