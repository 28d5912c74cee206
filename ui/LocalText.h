// The program's texts (file names, log lines, reasons, header values) are
// bytes in the user's locale encoding; Qt's are QStrings. These convert
// between the two, the one way the windows and the command line do it.
//
// Threading: plain functions; any thread.
#pragma once

#include <QString>

#include <string>

namespace ui {

QString FromBytes(const std::string& text);
std::string ToBytes(const QString& text);

}  // namespace ui
