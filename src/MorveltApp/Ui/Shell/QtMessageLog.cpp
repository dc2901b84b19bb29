#include "MorveltApp/Ui/Shell/QtMessageLog.h"

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Log/LogField.h"
#include "MorveltApp/Core/Log/LogLine.h"
#include "Platform/Base/ThreadLedger.h"

namespace morvelt::ui {
namespace {

// How long the end after a lost display waits for work under way.
constexpr std::chrono::milliseconds displayLossWait{1000};

void toLog(QtMsgType type, const QMessageLogContext&, const QString& message) {
  using app::DiagnosticLog;
  using app::LogField;
  LogField kind = LogField::word("type", "warning");
  DiagnosticLog::Level level = DiagnosticLog::Level::info;
  switch (type) {
    case QtDebugMsg: return;
    case QtInfoMsg: kind = LogField::word("type", "info"); break;
    case QtWarningMsg: break;
    case QtCriticalMsg:
      kind = LogField::word("type", "critical");
      level = DiagnosticLog::Level::error;
      break;
    case QtFatalMsg:
      kind = LogField::word("type", "fatal");
      level = DiagnosticLog::Level::fault;
      break;
  }
  DiagnosticLog::write(app::LogLine("qt.message", {kind, LogField::shape("text", message.toStdString())}),
                       DiagnosticLog::Channel::correction, level);
  // The toolkit says this just before it calls exit on its own: the display went (the X
  // server ended, the session was logged out). Exit's teardown would run under the program's
  // threads, so the process ends here instead, once the work under way (a rules write) is done.
  if (type == QtWarningMsg && message.startsWith(QStringLiteral("The X11 connection broke"))) {
    (void)ThreadLedger::settle(displayLossWait);
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }
}

}  // namespace

void QtMessageLog::install() { qInstallMessageHandler(toLog); }

}  // namespace morvelt::ui
