/*
 * Builds the About window once: a fixed-size window at a fixed place, its memo filled from
 * kAboutLines joined with newlines, and an OK button whose click only hides the window, so the
 * same instance can be shown again with whatever the memo then holds.
 */
#include "ui/TForm2.h"

#include "ui/WindowStyle.h"

namespace ui {

namespace {

const char* const kAboutLines[] = {
    "Quorvane XXXX Java Uploader",
    "",
    "Some instructions:",
    "",
    "1. First you need to enable Serial Java download - #*481207#",
    "2. Select midlets to install",
    "3. Enter Serial Java menu #*2604918# and select second option  - \"2.Serial Download\"",
    "4. Repeat step 3 until all java is loaded :)",
    "",
    "For more information please view the README file",
};

}  // namespace

TForm2::TForm2(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("Form2");
  setWindowTitle("About");
  ApplyClassicLook(*this);
  move(278, 195);
  setFixedSize(452, 320);
  // Closing this window never counts toward quitting the application, even when it is the last
  // window open.
  setAttribute(Qt::WA_QuitOnClose, false);

  Button1 = new QPushButton("OK", this);  // owned by the window
  Button1->setObjectName("Button1");
  Button1->setGeometry(200, 288, 75, 25);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(Button1); });

  Memo1 = new QPlainTextEdit(this);  // owned by the window
  Memo1->setObjectName("Memo1");
  Memo1->setGeometry(8, 8, 433, 273);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette memoColours = Memo1->palette();
  // The memo takes the button colour as its background, so it reads as a panel rather than an
  // input field.
  memoColours.setColor(QPalette::Base, memoColours.color(QPalette::Button));
  Memo1->setPalette(memoColours);
  QStringList lines;
  for (const char* line : kAboutLines) {
    lines << QString::fromUtf8(line);
  }
  Memo1->setPlainText(lines.join('\n'));

  setTabOrder(Button1, Memo1);
}

void TForm2::Button1Click(QObject*) {
  hide();
}

}  // namespace ui
