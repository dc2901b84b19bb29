// A small window for end-to-end tests: one line edit per field named on the command line
// ("plain" or "password:<name>" for a password-echo field), the first one focused. It prints
// "ready <pid>" once shown, then "text <name> <text>" whenever a field's text changes and
// "focus <name>" whenever a field takes the focus, one line each, flushed at once.
//
//   morvelt_test_window plain secret=password

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <unistd.h>
#include <cstdio>
#include <string>

namespace {

void say(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class Field : public QLineEdit {
 public:
  explicit Field(const QString& name) {
    setObjectName(name);
    setAccessibleName(name);
  }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    say(QStringLiteral("focus ") + objectName());
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Morvelt test window"));
  auto* layout = new QVBoxLayout(&window);
  QLineEdit* first = nullptr;
  for (int i = 1; i < argc; ++i) {
    const QString request = QString::fromUtf8(argv[i]);
    const bool password = request.endsWith(QStringLiteral("=password"));
    const QString name = password ? request.left(request.size() - 9) : request;
    auto* field = new Field(name);
    if (password) field->setEchoMode(QLineEdit::Password);
    QObject::connect(field, &QLineEdit::textChanged,
                     [name](const QString& text) { say(QStringLiteral("text ") + name + QStringLiteral(" ") + text); });
    layout->addWidget(field);
    if (first == nullptr) first = field;
  }
  window.resize(400, 60 * (argc > 1 ? argc - 1 : 1));
  window.show();
  window.activateWindow();
  if (first != nullptr) first->setFocus();
  QTimer::singleShot(0, [] { say(QStringLiteral("ready ") + QString::number(getpid())); });
  return QApplication::exec();
}
