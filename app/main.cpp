// The program: one player per user, its windows, and the Qt loop that also serves the message
// queue the audio components post to.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <vector>

#include "app/PlayListCDReader.h"
#include "app/PlayListLink.h"
#include "app/MusicPlayer.h"
#include "app/PlayerChain.h"
#include "app/ProgramExit.h"
#include "app/SingleInstance.h"
#include "platform/msgloop/MessageBox.h"
#include "platform/msgloop/MessageQueue.h"

namespace {

int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char Byte = 1;
  [[maybe_unused]] const ssize_t Written = ::write(SignalPipe[1], &Byte, 1);
}

// Termination requests close the player the way its close button does, so settings are saved.
void CloseOnSignals(TMusicPlayer& Player) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) return;
  auto* Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &Player);
  QObject::connect(Notifier, &QSocketNotifier::activated, &Player, [&Player] {
    char Byte;
    [[maybe_unused]] const ssize_t Read = ::read(SignalPipe[0], &Byte, 1);
    Player.KillForm();
  });
  struct sigaction Action {};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &Action, nullptr);
  sigaction(SIGINT, &Action, nullptr);
}

// The command line as one name, exactly as given (arguments joined by single blanks).
std::string CommandLineOf(int Argc, char** Argv) {
  std::string Text;
  for (int i = 1; i < Argc; ++i) Text += (i > 1 ? " " : "") + std::string(Argv[i]);
  return Text;
}

// Serves the components' message queue from the Qt loop. Any thread wakes it by posting it an
// event, which it never looks at: the queue itself carries everything between the threads.
class TQueuePump : public QObject {
 public:
  void Wake() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

 protected:
  bool event(QEvent*) override {
    PumpMessages();
    return true;
  }
};

int RunFirstCopy(QApplication& App, TSingleInstance& Instance, const std::string& CommandLine) {
  App.setApplicationName("Tarq Player");
  TQueuePump Pump;
  SetWakeupHook([&Pump] { Pump.Wake(); });
  SetMessageBoxHandler([](const std::string& Text, const std::string& Caption, uint32_t) {
    QMessageBox::warning(nullptr, QString::fromStdString(Caption), QString::fromStdString(Text));
  });
  TPlayerChain Chain;
  TDetailForm Detail;
  TDetailLink DetailLink(Detail);
  TPlayListLink PlayListLink(Detail);
  TMusicPlayer Player(Chain, PlayListLink);
  TPlayList PlayList(Player, DetailLink, MakePlayListCDReader());
  PlayListLink.Attach(PlayList);
  Player.SetMessage([&Player](const std::string& Text) {
    QMessageBox::information(&Player, "Tarq Player", QString::fromStdString(Text));
  });
  Player.SetQuestion([&Player](const std::string& Text) {
    return QMessageBox::question(&Player, "Tarq Player", QString::fromStdString(Text)) == QMessageBox::Yes;
  });
  Player.SetCommandLine(CommandLine);
  Instance.OnHandOver = [&Player](const std::string& Text) {
    Player.BringBack();
    if (!Text.empty()) Player.WMCopyData(Text);
  };
  CloseOnSignals(Player);
  Player.show();
  const int Result = App.exec();
  SetWakeupHook(nullptr);
  return Result;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string CommandLine = CommandLineOf(argc, argv);
  // Taken before Qt removes the arguments it understands, so a file named "-style" stays a file.
  const std::vector<std::string> Arguments(argv + 1, argv + argc);
  return RunProgram("tarq-player", [&] {
    QApplication App(argc, argv);
    TSingleInstance Instance;
    if (!Instance.Acquire()) {
      App.setApplicationName("Second Music Player");
      // Without a running first copy to answer, this copy ends quietly.
      Instance.HandOver(Arguments);
      return 0;
    }
    return RunFirstCopy(App, Instance, CommandLine);
  });
}
