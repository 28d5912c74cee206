// The main window's log as the window tests read it: each line's message,
// without the time stamp in front of it.
#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>

#include "ui/TForm1.h"

namespace testsupport {

// "12:00:00 - Midlet removed" -> "Midlet removed".
inline QString LogMessage(const QString& logLine) {
  return logLine.mid(logLine.indexOf(" - ") + 3);
}

inline QStringList LogMessages(const ui::TForm1& form) {
  QStringList messages;
  for (int i = 0; i < form.logbox->count(); ++i) {
    messages << LogMessage(form.logbox->itemText(i));
  }
  return messages;
}

}  // namespace testsupport
