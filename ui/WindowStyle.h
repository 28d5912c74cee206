// The look both windows share: a sans-serif font of 11 pixels in the window
// text colour on the button-face colour.
//
// Threading: main thread only.
#pragma once

class QWidget;

namespace ui {

void ApplyClassicLook(QWidget& window);

}  // namespace ui
