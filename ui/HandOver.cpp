/*
 * Connects a starting process to the window already serving a port, over a local socket named
 * after that port. The sender blocks: it connects, writes the paths as one serialized list of byte
 * arrays, and waits for one acknowledgement byte. The receiver is event driven: it reads each
 * connection on every readyRead until a whole list has arrived. It then acknowledges, disconnects
 * and passes the paths to its handler. Both sides set the same stream version and use the same
 * acknowledgement byte.
 */
#include "ui/HandOver.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace ui {

namespace {

constexpr int kConnectWaitMs = 2000;
constexpr int kAnswerWaitMs = 10000;
// No list of descriptor paths comes near this; a peer sending more is cut off.
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;
constexpr char kTaken = '1';

QString SocketName(int port) {
  return QString::fromStdString(HandOverSocketPath(port));
}

}  // namespace

std::string HandOverSocketPath(int port) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QFile::encodeName(QDir(folder).filePath("java-uploader-" + QString::number(port)))
      .toStdString();
}

bool HandOverToRunningWindow(int port, const std::vector<std::string>& descriptors) {
  QLocalSocket socket;
  socket.connectToServer(SocketName(port));
  if (!socket.waitForConnected(kConnectWaitMs)) {
    return false;
  }
  QList<QByteArray> paths;
  for (const std::string& descriptor : descriptors) {
    paths << QByteArray::fromStdString(descriptor);
  }
  QByteArray message;
  QDataStream out(&message, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << paths;
  socket.write(message);
  if (!socket.waitForBytesWritten(kAnswerWaitMs)) {
    return false;
  }
  // Waits in steps of up to kAnswerWaitMs until a byte is there; a wait that times out or meets a
  // closed socket gives false.
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(kAnswerWaitMs)) {
      return false;
    }
  }
  return socket.read(1) == QByteArray(1, kTaken);
}

HandOverReceiver::HandOverReceiver(int port, Handler onDescriptors)
    : OnDescriptors(std::move(onDescriptors)), Server(std::make_unique<QLocalServer>()) {
  const QString name = SocketName(port);
  // Removes a stale socket file first, since listen fails on a name that is still taken.
  QLocalServer::removeServer(name);
  Server->setSocketOptions(QLocalServer::UserAccessOption);
  QObject::connect(Server.get(), &QLocalServer::newConnection, [this] { Accept(); });
  Server->listen(name);
}

HandOverReceiver::~HandOverReceiver() {
  // Closing removes the socket file, so a later start does not try it.
  Server->close();
}

bool HandOverReceiver::Listening() const {
  return Server->isListening();
}

void HandOverReceiver::Accept() {
  while (QLocalSocket* socket = Server->nextPendingConnection()) {
    // The server owns the socket until it is done with.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket,
                     [this, socket] { ReadFrom(socket); });
    ReadFrom(socket);
  }
}

void HandOverReceiver::ReadFrom(QLocalSocket* socket) {
  // An uncommitted transaction leaves its bytes in the socket, so this counts everything the peer
  // has sent so far.
  if (socket->bytesAvailable() > kMaxMessageBytes) {
    socket->abort();
    return;
  }
  QDataStream in(socket);
  in.setVersion(QDataStream::Qt_6_0);
  in.startTransaction();
  QList<QByteArray> paths;
  in >> paths;
  // On a short read the transaction rolls back to its start, and the next readyRead retries with
  // more bytes.
  if (!in.commitTransaction()) {
    return;  // the rest is still on its way
  }
  socket->write(QByteArray(1, kTaken));
  socket->flush();
  socket->disconnectFromServer();
  std::vector<std::string> descriptors;
  for (const QByteArray& path : paths) {
    descriptors.push_back(path.toStdString());
  }
  OnDescriptors(descriptors);
}

}  // namespace ui
