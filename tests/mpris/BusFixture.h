#pragma once
// A private session bus for one test, the service under test on one connection and a client
// on another, as a desktop panel would be.
#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <memory>

#include "app/mpris/MprisService.h"
#include "tests/app/QtApp.h"
#include "tests/mpris/FakeControl.h"
#include "tests/mpris/SignalRecorder.h"

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the service on the bus under a clock the test turns.
  void StartService();
  QDBusMessage Call(const QString& Interface, const QString& Member, const QVariantList& Arguments = {});
  QDBusMessage CallPlayer(const QString& Member, const QVariantList& Arguments = {}) {
    return Call("org.mpris.MediaPlayer2.Player", Member, Arguments);
  }
  QVariant Property(const QString& Interface, const QString& Name);
  QVariant PlayerProperty(const QString& Name) { return Property("org.mpris.MediaPlayer2.Player", Name); }
  QDBusMessage SetProperty(const QString& Interface, const QString& Name, const QVariant& Value);
  // Signals of that name received so far; waits up to a second for the first of them.
  std::vector<QDBusMessage> Signals(const QString& Member);
  void ForgetSignals() { Recorder.Received.clear(); }

  QProcess Daemon;
  QString Address;
  std::unique_ptr<QDBusConnection> ServiceBus, ClientBus;
  TFakeControl Player;
  int64_t Now = 100000;
  std::unique_ptr<TMprisService> Service;
  TSignalRecorder Recorder;
};

// A map that arrived inside a variant.
QVariantMap MapOf(const QVariant& Value);
