// Another application for the clipboard tests, on the desktop's display:
//   clipboard_helper MIME=VALUE...   copies the values under their MIME types, prints "ready"
//                                    once the copy is made and keeps serving it until it is
//                                    terminated.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  auto* data = new QMimeData;
  for (int i = 1; i < argc; ++i) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr) return 2;
    data->setData(QString::fromUtf8(argv[i], static_cast<qsizetype>(eq - argv[i])), QByteArray(eq + 1));
  }
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
  QTimer::singleShot(0, [] {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
  });
  return QGuiApplication::exec();
}
