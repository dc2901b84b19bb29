// "--a11y-check" on the offscreen stage: the whole report on the program's windows as they are
// built today, and the walk and the names it judges them by, on a window made for it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "MorveltApp/Console/AccessibilityCheckMode.h"
#include "MorveltApp/Ui/Screens/OffscreenStage.h"
#include "Platform/Base/Localization.h"

namespace morvelt::console {
namespace {

// The environment handed to the mode: the program path that the report prints on its first line,
// and a function that names the front application. The function gives the same answer at each
// call, so the report's line about the front application reads "org.example.editor →
// org.example.editor" and holds.
AccessibilityCheckEnvironment desk() {
  return {"/opt/morvelt/bin/morvelt", []() -> std::optional<std::string> { return "org.example.editor"; }};
}

// The report on the windows of this tree: every check holds, from the plate to the last tab.
TEST(AccessibilityCheck, ReportsOnEveryWindowOfTheProgram) {
  // Output goes into a buffer instead of the terminal, because the report is compared below as one
  // text.
  CapturedOutput out;
  const int status = runAccessibilityCheck(out, desk());
  // Status and text are checked separately: 0 goes with the closing line "доступність: у порядку",
  // and a failure here still lets the text comparison run and show which line differs.
  EXPECT_EQ(status, 0);
  // The windows were built in Ukrainian; the process reads English again after.
  EXPECT_EQ(l10n::interfaceLanguage(), "en");
  // The report is compared whole, so indentation, blank lines, order and the last newline all
  // count. An arrow line is one stop of the Tab walk, by class name. A numbered line is one
  // control of that tab, counted from №1 within the tab, so "general" has three QCheckBox stops
  // and №1 to №3. The numbered list can be shorter than the walk: "transforms" stops at two
  // QPlainTextEdit but numbers one. The six QToolButton stops end the walk of each tab. Adding,
  // removing or reordering a control in these windows means changing this text too.
  const std::string expected =
      "програма: /opt/morvelt/bin/morvelt\n"
      "\n"
      "плашка виправлення\n"
      "  ✔ не бере клавіатуру\n"
      "  ✔ не стає головним вікном\n"
      "  ✔ запит на активацію не віддає їй клавіатуру\n"
      "  ✔ не в дереві доступності\n"
      "  ✔ прозора для миші на старті\n"
      "  ✔ не ховається при деактивації\n"
      "  ✔ без анімації\n"
      "\n"
      "панель історії\n"
      "  ✔ бере клавіатуру\n"
      "  ✔ не стає головним вікном\n"
      "  ✔ бере клавіатуру, щойно показана\n"
      "  ✔ не ховається при деактивації\n"
      "\n"
      "обхід по Tab\n"
      "    → QLineEdit\n"
      "    → QPushButton\n"
      "    → QPushButton\n"
      "    → QPushButton\n"
      "    → QPushButton\n"
      "    → QPushButton\n"
      "    → QListView\n"
      "  ✔ цикл замикається\n"
      "  ✔ поле пошуку в обході\n"
      "  ✔ список у обході\n"
      "\n"
      "пігулки джерела в обході\n"
      "  ✔ пігулка «Усе» у ланцюгу\n"
      "  ✔ пігулка «Термінал» у ланцюгу\n"
      "  ✔ пігулка «Firefox» у ланцюгу\n"
      "  ✔ пігулка «Пошта» у ланцюгу\n"
      "  ✔ пігулка «Telegram» у ланцюгу\n"
      "  ✔ ланцюг замикається на полі пошуку\n"
      "\n"
      "вікно налаштувань\n"
      "  вкладка «general»\n"
      "    → QCheckBox\n"
      "    → QCheckBox\n"
      "    → QCheckBox\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "  ✔ «general»: вкладки — сторінки (page tab) списку вкладок, відкрита вибрана\n"
      "  ✔ «general»: щонайменше один вʼюх у обході\n"
      "  ✔ «general»: кожен вʼюх обходу має роль та імʼя для читача екрана\n"
      "  ✔ «general»: QCheckBox «Виправлення розкладки» (№1) у обході\n"
      "  ✔ «general»: QCheckBox «Історія буфера обміну» (№2) у обході\n"
      "  ✔ «general»: QCheckBox «Відкривати під час входу в систему» (№3) у обході\n"
      "  вкладка «shortcuts»\n"
      "    → HotkeyField\n"
      "    → HotkeyField\n"
      "    → HotkeyField\n"
      "    → HotkeyField\n"
      "    → HotkeyField\n"
      "    → HotkeyField\n"
      "    → HotkeyField\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "  ✔ «shortcuts»: вкладки — сторінки (page tab) списку вкладок, відкрита вибрана\n"
      "  ✔ «shortcuts»: щонайменше один вʼюх у обході\n"
      "  ✔ «shortcuts»: кожен вʼюх обходу має роль та імʼя для читача екрана\n"
      "  ✔ усі поля акордів побудовано — 7 з 7\n"
      "  ✔ «shortcuts»: HotkeyField «Показати історію буфера обміну» (№1) у обході\n"
      "  ✔ «shortcuts»: HotkeyField «Вставити наступне з черги» (№2) у обході\n"
      "  ✔ «shortcuts»: HotkeyField «Виправити розкладку» (№3) у обході\n"
      "  ✔ «shortcuts»: HotkeyField «Конвертувати все виділене» (№4) у обході\n"
      "  ✔ «shortcuts»: HotkeyField «Перетворити текст» (№5) у обході\n"
      "  ✔ «shortcuts»: HotkeyField «Скасувати виправлення» (№6) у обході\n"
      "  ✔ «shortcuts»: HotkeyField «Ніколи не виправляти це слово» (№7) у обході\n"
      "  вкладка «clipboard»\n"
      "    → QLineEdit\n"
      "    → QLineEdit\n"
      "    → QLineEdit\n"
      "    → QLineEdit\n"
      "    → QPushButton\n"
      "    → QComboBox\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "  ✔ «clipboard»: вкладки — сторінки (page tab) списку вкладок, відкрита вибрана\n"
      "  ✔ «clipboard»: щонайменше один вʼюх у обході\n"
      "  ✔ «clipboard»: кожен вʼюх обходу має роль та імʼя для читача екрана\n"
      "  ✔ «clipboard»: QLineEdit «Зберігати днів» (№1) у обході\n"
      "  ✔ «clipboard»: QLineEdit «Найбільше записів» (№2) у обході\n"
      "  ✔ «clipboard»: QLineEdit «Найбільше МБ» (№3) у обході\n"
      "  ✔ «clipboard»: QLineEdit «Зберігати зображення днів» (№4) у обході\n"
      "  ✔ «clipboard»: QPushButton «Застосувати» (№5) у обході\n"
      "  ✔ «clipboard»: QComboBox «Google» (№6) у обході\n"
      "  вкладка «exceptions»\n"
      "    → QLineEdit\n"
      "    → QPushButton\n"
      "    → QPushButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "  ✔ «exceptions»: вкладки — сторінки (page tab) списку вкладок, відкрита вибрана\n"
      "  ✔ «exceptions»: щонайменше один вʼюх у обході\n"
      "  ✔ «exceptions»: кожен вʼюх обходу має роль та імʼя для читача екрана\n"
      "  ✔ «exceptions»: QLineEdit «слово, яке ніколи не виправляти» (№1) у обході\n"
      "  ✔ «exceptions»: QPushButton «Додати» (№2) у обході\n"
      "  ✔ «exceptions»: QPushButton «Правила застосунків…» (№3) у обході\n"
      "  вкладка «transforms»\n"
      "    → QPushButton\n"
      "    → QPlainTextEdit\n"
      "    → QPlainTextEdit\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "  ✔ «transforms»: вкладки — сторінки (page tab) списку вкладок, відкрита вибрана\n"
      "  ✔ «transforms»: щонайменше один вʼюх у обході\n"
      "  ✔ «transforms»: кожен вʼюх обходу має роль та імʼя для читача екрана\n"
      "  ✔ «transforms»: QPushButton «Новий ланцюжок» (№1) у обході\n"
      "  ✔ «transforms»: QPlainTextEdit «вставте щось, щоб спробувати» (№2) у обході\n"
      "  вкладка «snippets»\n"
      "    → QListWidget\n"
      "    → QPushButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "    → QToolButton\n"
      "  ✔ «snippets»: вкладки — сторінки (page tab) списку вкладок, відкрита вибрана\n"
      "  ✔ «snippets»: щонайменше один вʼюх у обході\n"
      "  ✔ «snippets»: кожен вʼюх обходу має роль та імʼя для читача екрана\n"
      "  ✔ «snippets»: QPushButton «+» (№1) у обході\n"
      "\n"
      "  ✔ передній застосунок не змінився — org.example.editor → org.example.editor\n"
      "  ✔ жодне вікно програми не активне\n"
      "\n"
      "доступність: у порядку\n";
  // Both sides hold many lines, so on a mismatch GoogleTest prints a line diff, which points at
  // the check that changed.
  EXPECT_EQ(out.text(), expected);
}

// Builds one window in which each control stands for a different case: named, hidden, labelled by
// its own text, disabled, focusable but nameless, and multi-line. The first half checks which of
// them the walk visits, the second what role and name are given for them.
TEST(AccessibilityCheck, TheTabWalkAndWhatAScreenReaderIsTold) {
  // Qt ends the process when a QWidget is built without a QApplication, so the stage's application
  // is asked for before the window below. ASSERT rather than EXPECT leaves the test at this point
  // if there is none.
  ASSERT_NE(ui::OffscreenStage::application(), nullptr);
  // The window lives on the stack and is the parent of the layout and of each control, so it
  // deletes them when the test ends. The raw pointers below stay valid until then and need no
  // delete.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // Qt's Tab order follows the order in which children are created, unless it is set otherwise.
  // The order of these declarations is therefore the order expected from the walk; moving one
  // changes the lists compared below.
  auto* named = new QLineEdit(&window);
  // A line edit has no label of its own to take a name from, so the name is set by hand and read
  // back below.
  named->setAccessibleName(QStringLiteral("Word"));
  auto* hidden = new QLineEdit(&window);
  // An explicit hide() before the window is shown keeps the child hidden: showing a parent shows
  // only those children that were not hidden explicitly, and adding it to the layout does not
  // bring it back either.
  hidden->hide();
  auto* button = new QPushButton(QStringLiteral("Add"), &window);
  auto* disabled = new QPushButton(QStringLiteral("Remove"), &window);
  // Visible but disabled, a different reason for Tab to pass a control by than the hidden field
  // above.
  disabled->setEnabled(false);
  auto* blank = new QWidget(&window);
  // A plain QWidget takes no focus by default. StrongFocus lets Tab stop at it, which gives the
  // walk a stop that has neither a name nor a role of its own.
  blank->setFocusPolicy(Qt::StrongFocus);
  auto* area = new QPlainTextEdit(&window);
  // A braced list needs one element type, and these pointers have several, hence the casts to
  // QWidget*; "blank" is one already.
  for (QWidget* w : {static_cast<QWidget*>(named), static_cast<QWidget*>(hidden), static_cast<QWidget*>(button),
                     static_cast<QWidget*>(disabled), blank, static_cast<QWidget*>(area)}) {
    layout->addWidget(w);
  }
  // Showing the window comes before setting the focus, and the events both leave in the queue are
  // delivered before the walk, so that it meets a settled window. Children of a window that is not
  // shown do not count as visible.
  window.show();
  // The focus is put on the first control in Tab order, which is also the first one expected in
  // the walk.
  named->setFocus();
  QCoreApplication::processEvents();

  const auto loop = AccessibilityCheck::keyViewLoop(window);
  // Six controls give four stops: the hidden field and the disabled button are left out, and the
  // rest keep their order. The nameless widget stays in, since being a stop depends on focus and
  // not on having a name.
  EXPECT_EQ(loop.views, (std::vector<QWidget*>{named, button, blank, area}));
  // Closing means that following Tab from the last stop leads back into the loop instead of
  // running out.
  EXPECT_TRUE(loop.closes);
  // Starting from a control Tab never stops at, the walk starts at the first stop.
  disabled->setFocus();
  // Without a focus policy the button drops out although it is visible and enabled, so the four
  // stops become three, still in the order of creation.
  button->setFocusPolicy(Qt::NoFocus);
  EXPECT_EQ(AccessibilityCheck::keyViewLoop(window).views, (std::vector<QWidget*>{named, blank, area}));

  // A single-line and a multi-line editor both answer "text", so the role alone does not tell them
  // apart.
  EXPECT_EQ(AccessibilityCheck::role(*named), "text");
  EXPECT_EQ(AccessibilityCheck::accessibleName(*named), "Word");
  // No accessible name was set on the button: its name comes from the caption, "Add".
  EXPECT_EQ(AccessibilityCheck::role(*button), "push button");
  EXPECT_EQ(AccessibilityCheck::accessibleName(*button), "Add");
  EXPECT_EQ(AccessibilityCheck::role(*area), "text");
  // A widget that offers nothing still gets an answer, the role "unknown" and an empty name. The
  // walk above does stop here, so this is what a reader would be told at that stop.
  EXPECT_EQ(AccessibilityCheck::role(*blank), "unknown");
  EXPECT_EQ(AccessibilityCheck::accessibleName(*blank), "");
}

}  // namespace
}  // namespace morvelt::console
