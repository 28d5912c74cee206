/*
 * Builds the window's widgets once, then fills them from the two sources on each Refresh. The
 * server state sets the status line. Each address becomes a list item that keeps its URL under a
 * data role. The selected item's URL drives the QR code and the copy button. Refresh runs at
 * construction and again from showEvent; ShowSelected runs whenever the current row changes.
 */
#include "ui/ConnectWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/QrCode.h"
#include "ui/WindowStyle.h"

namespace ui {

namespace {
// Items keep their URL under this role, apart from their two-line display text; the placeholder
// item has none.
constexpr int kUrlRole = Qt::UserRole;
}

ConnectWindow::ConnectWindow(QWidget* parent, StateSource server, AddressSource addresses)
    : QWidget(parent, Qt::Window), Server(std::move(server)), Source(std::move(addresses)) {
  Build();
  Refresh();
}

void ConnectWindow::Build() {
  setObjectName("ConnectWindow");
  setWindowTitle("Connect a handset");
  ApplyClassicLook(*this);
  resize(470, 250);

  auto* intro = new QLabel(
      "Open one of these addresses on the handset, or scan its code; the first is "
      "usually the one to use. The handset's own steps are in About.",
      this);  // owned by the window
  intro->setWordWrap(true);
  Status = new QLabel(this);  // owned by the window
  Status->setObjectName("Status");
  Status->setWordWrap(true);
  Addresses = new QListWidget(this);  // owned by the window
  Addresses->setObjectName("Addresses");
  Code = new QrCodeView(this);  // owned by the window
  Code->setObjectName("Code");
  Code->setFixedSize(150, 150);
  CopyButton = new QPushButton("Copy URL", this);  // owned by the window
  CopyButton->setObjectName("CopyButton");
  auto* closeButton = new QPushButton("Close", this);  // owned by the window

  auto* body = new QHBoxLayout;  // the layouts belong to the window
  body->addWidget(Addresses, 1);
  body->addWidget(Code, 0, Qt::AlignTop);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(CopyButton);
  buttons->addWidget(closeButton);
  auto* page = new QVBoxLayout(this);
  page->addWidget(intro);
  page->addWidget(Status);
  page->addLayout(body, 1);
  page->addLayout(buttons);

  // Any change of the current row, whether by the user or by Refresh, points the code and the copy
  // button at the new item.
  connect(Addresses, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
  connect(CopyButton, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(SelectedUrl()); });
  connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void ConnectWindow::Refresh() {
  const ServerState server = Server();
  if (server.Listening) {
    Status->setText(QStringLiteral("The uploader answers on port %1.").arg(server.Port));
    Status->setStyleSheet(QString());
  } else {
    Status->setText(QStringLiteral("The server is not listening on port %1: no handset can "
                                   "connect now.")
                        .arg(server.Port));
    // The same label is reused across refreshes, so the listening branch clears this sheet again.
    Status->setStyleSheet("color: #a00000; font-weight: bold");
  }
  Addresses->clear();
  for (const HostAddress& address : ForHandsets(Source())) {
    const QString url = NextSuiteUrl(address.Address, server.Port);
    auto* item = new QListWidgetItem(  // the list owns it
        address.Address + "  (" + address.Interface +
            (address.Loopback ? ", this computer only)" : ")") + "\n" + url,
        Addresses);
    item->setData(kUrlRole, url);
  }
  // With no address the placeholder is the only item. It has no URL role, so SelectedUrl is empty,
  // the code is blank and Copy is disabled.
  if (Addresses->count() == 0) {
    Addresses->addItem("No network address found: connect this computer to a network.");
  }
  // ShowSelected is also called directly, so the code and the button follow this refresh whatever
  // signal the list sends.
  Addresses->setCurrentRow(0);
  ShowSelected();
}

QString ConnectWindow::SelectedUrl() const {
  const QListWidgetItem* item = Addresses->currentItem();
  return item ? item->data(kUrlRole).toString() : QString();
}

void ConnectWindow::ShowSelected() {
  Code->SetText(SelectedUrl());
  CopyButton->setEnabled(!SelectedUrl().isEmpty());
}

// Refreshing before the base handler shows the addresses read now, not those read at construction.
void ConnectWindow::showEvent(QShowEvent* event) {
  Refresh();
  QWidget::showEvent(event);
}

}  // namespace ui
