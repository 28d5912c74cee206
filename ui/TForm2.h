// The About window: a fixed text with the steps a handset user follows, and
// an OK button that hides the window. It is created hidden, never destroyed
// before the process ends, and cannot be closed from its title bar, so text
// typed into the memo stays.
//
// Threading: main thread only.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

namespace ui {

class TForm2 : public QWidget {
 public:
  explicit TForm2(QWidget* parent = nullptr);

  void Button1Click(QObject* sender);

  QPushButton* Button1;
  QPlainTextEdit* Memo1;
};

}  // namespace ui
