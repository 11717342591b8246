#pragma once
// Keeps every bus signal it is connected to.
#include <QDBusMessage>
#include <QObject>
#include <vector>

class TSignalRecorder : public QObject {
  Q_OBJECT

 public:
  std::vector<QDBusMessage> Received;

 public slots:
  void Take(const QDBusMessage& Message) { Received.push_back(Message); }
};
