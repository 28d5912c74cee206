#include "ui/Startup.h"

#include <QApplication>

#include <memory>

#include "ui/ErrorBox.h"
#include "ui/TForm1.h"
#include "ui/TForm2.h"

namespace ui {

int RunUploader(QApplication& application) {
  std::unique_ptr<TForm1> form1;
  std::unique_ptr<TForm2> form2;
  try {
    form1 = std::make_unique<TForm1>();
    form2 = std::make_unique<TForm2>();
  } catch (const std::exception& error) {
    form1.reset();
    ShowStartupError(error);
    return 1;
  }
  form1->SetAboutWindow(form2.get());
  // Closing the main window ends the program even while About is shown: the
  // About window does not keep the event loop alive (WA_QuitOnClose is off).
  form1->show();
  return application.exec();
}

}  // namespace ui
