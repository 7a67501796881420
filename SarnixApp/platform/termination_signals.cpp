#include "SarnixApp/platform/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
int receivedSignal = 0;  // read and written on the event loop's thread only

void OnSignal(int signal) {
  const auto byte = static_cast<char>(signal);
  // Nothing else is safe in a signal handler; a full pipe already holds a pending quit.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

bool QuitOnTerminationSignals() {
  if (signalPipe[0] >= 0) return true;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) return false;

  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
    char byte = 0;
    while (::read(signalPipe[0], &byte, 1) > 0) {
      if (receivedSignal == 0) receivedSignal = byte;
    }
    // Not quit(): that first asks every window to close, and a window may ask the user a question
    // (save changes?) that nobody is there to answer at a logout.
    QCoreApplication::exit(0);
  });

  struct sigaction action = {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (::sigaction(signal, &action, nullptr) != 0) return false;
  }
  return true;
}

int TerminationSignal() { return receivedSignal; }
