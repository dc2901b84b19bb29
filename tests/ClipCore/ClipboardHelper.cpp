// Another application for the clipboard tests, on the desktop's display:
//   clipboard_helper copy MIME=VALUE...   copies the values under their MIME types and keeps
//                                         serving them; prints "ready" once the copy is made
//   clipboard_helper line-edit            shows a window with a focused line edit; prints
//                                         "ready <pid>" once it has the focus and
//                                         "text:<text>" after every change of its text
// Ends when it is terminated.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string mode = argv[1];
  QApplication app(argc, argv);
  QApplication::setApplicationName("clipboard-helper");

  if (mode == "copy") {
    auto* data = new QMimeData;
    for (int i = 2; i < argc; ++i) {
      const char* eq = std::strchr(argv[i], '=');
      if (eq == nullptr) return 2;
      data->setData(QString::fromUtf8(argv[i], static_cast<qsizetype>(eq - argv[i])), QByteArray(eq + 1));
    }
    QApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    QTimer::singleShot(0, [] { say("ready"); });
    return QApplication::exec();
  }
  if (mode == "line-edit") {
    QWidget window;
    window.setWindowTitle("Paste target");
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(edit);
    QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) { say("text:" + text.toStdString()); });
    window.resize(320, 80);
    window.show();
    window.activateWindow();
    edit->setFocus();
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, [&window, edit, poll] {
      if (window.isActiveWindow() && edit->hasFocus()) {
        poll->stop();
        say("ready " + std::to_string(::getpid()));
      }
    });
    poll->start(20);
    return QApplication::exec();
  }
  return 2;
}
