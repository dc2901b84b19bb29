#include "MorveltApp/Ui/Shell/QtMessageLog.h"

#include <QString>
#include <QtGlobal>

#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Log/LogField.h"
#include "MorveltApp/Core/Log/LogLine.h"

namespace morvelt::ui {
namespace {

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
}

}  // namespace

void QtMessageLog::install() { qInstallMessageHandler(toLog); }

}  // namespace morvelt::ui
