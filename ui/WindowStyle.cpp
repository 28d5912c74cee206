/*
 * Sets a window's font to 11-pixel sans-serif and paints its background in the palette's button
 * colour.
 */
#include "ui/WindowStyle.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace ui {

void ApplyClassicLook(QWidget& window) {
  QFont font(QStringLiteral("Sans Serif"));
  // If no family named "Sans Serif" exists, the hint lets Qt fall back to any sans-serif font.
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  window.setFont(font);
  QPalette colours = window.palette();
  colours.setColor(QPalette::Window, colours.color(QPalette::Button));
  window.setPalette(colours);
  window.setAutoFillBackground(true);
}

}  // namespace ui
