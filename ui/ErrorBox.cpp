/*
 * Builds the texts of the two error boxes from the exception and the running executable's path,
 * and shows them as modal Qt message boxes. Both boxes pass their text through ForDisplay, which
 * turns each CRLF into LF and converts the locale bytes to a QString.
 */
#include "ui/ErrorBox.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cctype>
#include <cstdio>

#include "base/Exception.h"
#include "ui/LocalText.h"

namespace ui {

namespace {

std::string ExecutablePath() {
  return ToBytes(QCoreApplication::applicationFilePath());
}

std::string FileNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only the CR is erased and the search resumes at that position, so "a\r\n\r\nb" becomes "a\n\nb".
QString ForDisplay(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return FromBytes(text);
}

}  // namespace

std::string ModuleName() {
  return FileNameOf(ExecutablePath());
}

std::string WithFullStop(const std::string& message) {
  // The byte is compared as unsigned, so bytes above 127 also get a full stop; an empty message
  // stays empty.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

std::string ApplicationTitle(const std::string& executablePath) {
  std::string name = FileNameOf(executablePath);
  // "UPLOADER.bin" becomes "UPLOADER" and then "Uploader"; a name without a dot is kept whole,
  // since find returns npos.
  name = name.substr(0, name.find('.'));
  for (std::size_t i = 1; i < name.size(); ++i) {
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  }
  return name;
}

std::string StartupErrorText(const std::exception& error, const std::string& moduleName) {
  const void* address = nullptr;
  // Only the program's own exceptions carry a code address; any other prints as zero.
  if (const auto* own = dynamic_cast<const base::Exception*>(&error)) {
    address = own->CodeAddress();
  }
  char addressText[32];
  // Sixteen upper-case hex digits, zero padded, so a null address prints as 0000000000000000.
  std::snprintf(addressText, sizeof addressText, "%016llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return "Exception " + base::ErrorClassName(error) + " in module " + moduleName + " at " +
         addressText + ".\r\n" + WithFullStop(error.what()) + "\r\n";
}

void ShowHandlerError(QWidget* parent, const std::exception& error) {
  QMessageBox box(QMessageBox::Critical, ForDisplay(ApplicationTitle(ExecutablePath())),
                  ForDisplay(WithFullStop(error.what())), QMessageBox::Ok, parent);
  box.exec();
}

void ShowStartupError(const std::exception& error) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                  ForDisplay(StartupErrorText(error, FileNameOf(ExecutablePath()))),
                  QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

}  // namespace ui
