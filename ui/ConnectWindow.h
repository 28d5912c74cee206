// The "Connect a handset" window: this computer's addresses, each with the
// URL a handset opens to fetch the next suite, a QR code of the selected
// URL for the handset's camera, and a button that copies the URL. It says
// when the server is not listening, since no URL can work then. The
// handset's own steps stay in the About window.
//
// The addresses are read again each time the window is shown (a laptop may
// have joined another network meanwhile).
//
// Threading: main thread only, like every widget.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "ui/NetworkAddresses.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace ui {

class QrCodeView;

class ConnectWindow : public QWidget {
 public:
  // The port handsets ask on, and whether the server listens on it now.
  struct ServerState {
    int Port = 0;
    bool Listening = false;
  };
  using StateSource = std::function<ServerState()>;

  ConnectWindow(QWidget* parent, StateSource server, AddressSource addresses = SystemAddresses);

  // Reads the addresses and the server's state again.
  void Refresh();
  // The URL of the selected address; empty when there is none.
  QString SelectedUrl() const;

  QLabel* Status;
  QListWidget* Addresses;
  QrCodeView* Code;
  QPushButton* CopyButton;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Build();
  void ShowSelected();

  StateSource Server;
  AddressSource Source;
};

}  // namespace ui
