// The outcome texts of the correction actions, in English and Ukrainian.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MorveltApp/Core/Corrections/OutcomeText.h"
#include "MorveltApp/Core/Shell/ExclusionRow.h"
#include "MorveltApp/Core/UkrainianMessages.h"

namespace morvelt::app {
namespace {

using keytap::AbortReason;
using keytap::CaretReadFailure;
using keytap::PlanError;
using keytap::PostInterruption;
using keytap::RefusalReason;
using keytap::SelectionReadFailure;
using transform::TransformFailure;

// One expected outcome in both languages. A row keeps the call that makes the text, not the text
// itself, so one table can serve the English and the Ukrainian test. A row must fill the three
// members in this order, because the table uses aggregate initialisation.
struct Row {
  // Called anew by each test, so the string is built under the messages in force at that moment.
  // Holding a finished std::string here would freeze the language that was active when the table
  // was first built, and one of the two tests would then compare against the wrong language.
  std::function<std::string()> text;
  // Compared for exact equality, so punctuation, dashes, quotation marks and spaces count. It also
  // labels a failure in the Ukrainian test.
  const char* english;
  // Must hold the same bytes that the call returns, including the typographic apostrophe in words
  // such as “запам’ятано”. A plain ASCII apostrophe looks much the same but fails the comparison.
  const char* ukrainian;
};

// Builds the table on the first call and hands out the same one afterwards. It does not matter
// which test runs first, or whether Ukrainian messages are loaded at that time, since building the
// table calls none of the lambdas. A new row needs both translations, because both tests walk the
// whole table. Its lambda should capture nothing that dies with this function: the table outlives
// the call that fills it.
const std::vector<Row>& rows() {
  using K = RefusalReason::Kind;
  // The numbers in the failures reach the text only in some rows. selectionTooLong(65) and
  // replacementTooLong(900) give sentences without a number, while frontmostChanged(4711) appears
  // in full as “not sent: frontmostChanged(4711)”. In the “not sent” rows only the prefix is
  // translated; the reason's name stays the same in both languages. Password entry reads the same
  // whether it arrives directly as a refusal kind or wrapped in posted(), so both routes have a
  // row.
  static const std::vector<Row> table{
      {[] { return OutcomeText::describe(RefusalReason::planFailed(PlanError::selectionTooLong(65))); },
       "the selection is longer than a word", "виділення довше за слово"},
      {[] { return OutcomeText::describe(RefusalReason::posted(AbortReason::of(AbortReason::Kind::secureInput))); },
       "leaving it alone — password entry", "не чіпаю — це введення пароля"},
      {[] { return OutcomeText::describe(RefusalReason::of(K::secureInput)); }, "leaving it alone — password entry",
       "не чіпаю — це введення пароля"},
      {[] { return OutcomeText::describe(RefusalReason::posted(AbortReason::frontmostChanged(4711))); },
       "not sent: frontmostChanged(4711)", "не надіслано: frontmostChanged(4711)"},
      {[] { return OutcomeText::describe(RefusalReason::posted(AbortReason::of(AbortReason::Kind::notArmed))); },
       "not sent: notArmed", "не надіслано: notArmed"},
      {[] { return OutcomeText::describe(RefusalReason::posted(AbortReason::of(AbortReason::Kind::modifiersHeld))); },
       "not sent: modifiersHeld", "не надіслано: modifiersHeld"},
      {[] {
         // The interruption is wrapped twice here: in an AbortReason, then in a RefusalReason.
         // describe() has to look through both layers to reach frontUnconfirmed. The result
         // differs from the plain refusal kind of the same name further down: this one warns that
         // part of the line may still be selected, the plain one says that nothing was changed.
         // modifiersHeld depends on its route in the same way, with one text each for posted(),
         // describeStop() and the plain kind.
         return OutcomeText::describe(
             RefusalReason::posted(AbortReason::interrupted(PostInterruption::frontUnconfirmed)));
       },
       "could not check which app is in front — Morvelt typed nothing; part of the line may still be selected",
       "не вдалося перевірити, яка програма попереду, — Morvelt нічого не надрукував; частина рядка може лишатися "
       "виділеною"},
      {[] { return OutcomeText::describeStop(PostInterruption::userKeyDown); },
       "interrupted — Morvelt typed nothing; part of the line may still be selected",
       "перервано — Morvelt нічого не надрукував; частина рядка може лишатися виділеною"},
      {[] { return OutcomeText::describeStop(PostInterruption::modifiersHeld); },
       "interrupted — Morvelt typed nothing; part of the line may still be selected",
       "перервано — Morvelt нічого не надрукував; частина рядка може лишатися виділеною"},
      {[] { return OutcomeText::describe(RefusalReason::of(K::noPostEventPermission)); },
       "no permission to send events", "немає дозволу надсилати події"},
      {[] { return OutcomeText::describe(RefusalReason::of(K::modifiersHeld)); }, "keys are still held",
       "клавіші ще натиснуті"},
      {[] { return OutcomeText::describe(RefusalReason::of(K::targetChanged)); }, "the selection or the window changed",
       "виділення або вікно змінилося"},
      {[] { return OutcomeText::describe(RefusalReason::of(K::posterUnavailable)); }, "nothing to send it with",
       "нема чим це надіслати"},
      {[] { return OutcomeText::describe(RefusalReason::of(K::selectionUnverified)); },
       "could not confirm the text before replacing it — nothing was changed",
       "не вдалося перевірити текст перед заміною — нічого не змінено"},
      {[] { return OutcomeText::describe(RefusalReason::of(K::selectionInterrupted)); },
       "typing interrupted the check — nothing more was typed",
       "введення перервало перевірку — більше нічого не надруковано"},
      {[] { return OutcomeText::describe(RefusalReason::of(K::frontUnconfirmed)); },
       "could not check which app is in front — nothing was changed",
       "не вдалося перевірити, яка програма попереду, — нічого не змінено"},
      {[] { return OutcomeText::describe(PlanError::replacementTooLong(900)); }, "the result is too long to write here",
       "результат задовгий, щоб записати його тут"},
      {[] { return OutcomeText::describe(PlanError::spanNotOneToOne(3, 4)); },
       "could not select exactly what was there", "не вдалося виділити саме те, що там було"},
      {[] { return OutcomeText::describe(PlanError::replacementContainsLineBreak()); },
       "the result has more than one line", "результат має більше одного рядка"},
      {[] { return OutcomeText::describe(PlanError::emptyReplacement()); }, "there is nothing to write",
       "нема чого писати"},
      {[] { return OutcomeText::describe(CaretReadFailure::atStart, "Kate"); },
       "nothing is selected, and Kate reports the cursor at the very start of the field",
       "нічого не виділено, а Kate повідомляє, що курсор на самому початку поля"},
      {[] { return OutcomeText::describe(CaretReadFailure::notACaret, "Kate"); }, "the selection or the window changed",
       "виділення або вікно змінилося"},
      {[] { return OutcomeText::describe(CaretReadFailure::unreadable, "Kate"); },
       "nothing is selected, and Kate does not say what is before the cursor",
       "нічого не виділено, а Kate не каже, що стоїть перед курсором"},
      {[] { return OutcomeText::describe(SelectionReadFailure::notTrusted); },
       "the accessibility bus is off — switch on assistive technologies",
       "шина доступності вимкнена — увімкніть допоміжні технології"},
      {[] { return OutcomeText::describe(SelectionReadFailure::noFocus); }, "nothing is focused", "ніщо не у фокусі"},
      {[] { return OutcomeText::describe(SelectionReadFailure::notText); }, "the selection is not text",
       "виділене — не текст"},
      {[] { return OutcomeText::describe(SelectionReadFailure::emptySelection); }, "nothing is selected",
       "нічого не виділено"},
      {[] { return OutcomeText::describe(SelectionReadFailure::targetChanged); }, "the target application changed",
       "цільова програма змінилася"},
      {[] { return OutcomeText::describe(SelectionReadFailure::unverifiableSelection); },
       "cannot confirm the selection", "не вдається підтвердити виділення"},
      {[] { return OutcomeText::describe(SelectionReadFailure::timedOut); }, "the application did not answer",
       "програма не відповіла"},
      {[] { return OutcomeText::lineTooLong("Ctrl+Alt+L"); },
       "the line is too long — select what you need and press Ctrl+Alt+L",
       "рядок задовгий — виділіть потрібне й натисніть Ctrl+Alt+L"},
      {[] { return OutcomeText::lineHasComposedCharacters("Ctrl+Alt+L"); },
       "the line has emoji or composed characters — select the text and press Ctrl+Alt+L",
       "у рядку є емодзі або складені символи — виділіть текст і натисніть Ctrl+Alt+L"},
      {[] { return OutcomeText::chordStillHeld(); }, "let go of the keys and press again",
       "відпустіть клавіші й натисніть ще раз"},
      {[] { return OutcomeText::clipboardNotWorking(); }, "the clipboard is not working", "буфер обміну не працює"},
      // Why an action did not start.
      {[] { return OutcomeText::engineNotReady(); }, "the engine is not ready", "рушій ще не готовий"},
      {[] { return OutcomeText::noTarget(); }, "no target application", "немає цільової програми"},
      {[] { return OutcomeText::excluded("Kate"); }, "not correcting in Kate", "не виправляю в Kate"},
      {[] { return OutcomeText::hintOnly("Kate"); },
       "replacing the selection does not work in Kate — you can turn it on in the menu",
       "заміна виділеного не працює в Kate — її можна ввімкнути в меню"},
      {[] { return OutcomeText::secureInput(std::nullopt); }, "paused — password entry mode",
       "призупинено — режим введення пароля"},
      {[] { return OutcomeText::secureInput(std::string()); }, "paused — another application entered password mode",
       "призупинено — інша програма перейшла в режим введення пароля"},
      {[] { return OutcomeText::secureInput(std::string("KeePassXC")); }, "paused — KeePassXC entered password mode",
       "призупинено — KeePassXC перейшла в режим введення пароля"},
      {[] { return OutcomeText::suggestionExpired(); }, "the suggestion expired", "пропозиція застаріла"},
      {[] { return OutcomeText::noActiveLayout(); }, "no active layout", "немає активної розкладки"},
      {[] { return OutcomeText::unchanged(true, true); }, "not correcting — your rule", "не виправляю — ваше правило"},
      {[] { return OutcomeText::unchanged(false, true); }, "nothing here to convert", "тут нічого перетворювати"},
      {[] { return OutcomeText::unchanged(false, false); }, "nothing to correct", "нічого виправляти"},
      {[] { return OutcomeText::thisApplication(); }, "this application", "ця програма"},
      {[] { return ExclusionRow::caretStatus("Kate"); },
       "not correcting in “Kate” while you type: it does not report where the cursor is",
       "не виправляю в «Kate» під час набору: програма не повідомляє, де курсор"},
      // What an action did.
      {[] { return OutcomeText::correctedWords(3, "Ctrl+Alt+Z"); }, "corrected 3 words · Ctrl+Alt+Z to undo",
       "виправлено 3 слова · Ctrl+Alt+Z — скасувати"},
      {[] { return OutcomeText::correctedWord("привіт", "Ctrl+Alt+Z"); }, "corrected “привіт” · Ctrl+Alt+Z to undo",
       "виправлено «привіт» · Ctrl+Alt+Z — скасувати"},
      {[] { return OutcomeText::offering("привіт ", "Ctrl+Alt+K"); }, "offering “привіт ” · Ctrl+Alt+K to correct",
       "пропоную «привіт » · Ctrl+Alt+K — виправити"},
      {[] { return OutcomeText::transformed("Base64"); }, "transformed with “Base64”", "перетворено: «Base64»"},
      {[] { return OutcomeText::resultTooLong(); },
       "this result is too long to write over a selection — the clipboard panel can paste it",
       "цей результат задовгий, щоб написати його замість виділеного, — його може вставити панель буфера обміну"},
      {[] { return OutcomeText::resultHasLineBreak(); },
       "this result has more than one line — the clipboard panel can paste it",
       "цей результат має більше одного рядка — його може вставити панель буфера обміну"},
      // Undo and never-correct.
      {[] { return OutcomeText::nothingToUndo(); }, "nothing to undo", "нічого скасовувати"},
      {[] { return OutcomeText::undoWrongApplication(); }, "a different application — the undo was not applied",
       "інша програма — скасування не застосовано"},
      {[] { return OutcomeText::undoTooLate(); }, "cannot verify the text — undo works only immediately",
       "не вдається перевірити текст — скасувати можна лише одразу"},
      {[] { return OutcomeText::undoTextChanged(); }, "the text changed — the undo was not applied",
       "текст змінився — скасування не застосовано"},
      {[] { return OutcomeText::undoRefused(RefusalReason::planFailed(PlanError::selectionTooLong(100))); },
       "undo — the selection is longer than a word", "скасування — виділення довше за слово"},
      {[] { return OutcomeText::undone(true, false, false); }, "undone", "скасовано"},
      {[] { return OutcomeText::undone(false, false, false); }, "undone · remembered", "скасовано · запам’ятано"},
      {[] { return OutcomeText::undone(false, true, true); }, "undone a third time · rule in the menu",
       "скасовано втретє · правило в меню"},
      {[] { return OutcomeText::undone(false, true, false); }, "undone · remembered · rule in the menu",
       "скасовано · запам’ятано · правило в меню"},
      {[] { return OutcomeText::unknownApplication(); },
       "I do not know which application this is — no rule was written",
       "Не знаю, що це за програма, — правило не записано"},
      {[] { return OutcomeText::neverCorrect("ghbdsn", true); }, "«ghbdsn» — never correct here",
       "«ghbdsn» — ніколи не виправляти тут"},
      {[] { return OutcomeText::neverCorrect("ghbdsn", false); }, "«ghbdsn» — never correct anywhere",
       "«ghbdsn» — ніколи не виправляти ніде"},
  };
  // Returning a reference is sound because the table has static storage and lives until the
  // program ends. The const type keeps one test from altering the rows that the other reads.
  return table;
}

// Runs without a UkrainianMessages object, so it expects English as the language in force when
// none has been set up. Rows with flags fix which flag wins: unchanged(true, true) gives “not
// correcting — your rule”, so the first flag outranks the second, and unchanged(false, true) gives
// “nothing here to convert”.
TEST(OutcomeText, EveryOutcomeHasItsEnglishText) {
  // EXPECT_EQ compares a std::string with a C string by content, not by address. It does not stop
  // the loop, so a single run reports all the rows that differ.
  for (const Row& row : rows()) EXPECT_EQ(row.text(), row.english);
}

// Repeats the same calls with Ukrainian messages in place. This also checks word order and grammar
// that English does not show: correctedWords(3, …) must give “3 слова”, the form Ukrainian uses
// after three, and the shortcut moves in front of a dash, as in “Ctrl+Alt+Z — скасувати”.
TEST(OutcomeText, EveryOutcomeHasItsUkrainianText) {
  // Must be created before the loop and stay alive through it, since the texts are produced inside
  // the loop. As a named local it lasts until the test ends; an unnamed temporary would be
  // destroyed at the end of its own statement.
  const test::UkrainianMessages ukrainian;
  // ASSERT leaves the test at once. Going on without the messages would bury the real cause under
  // a mismatch for row after row.
  ASSERT_TRUE(ukrainian.ok());
  // The English text is added to the failure output so that a reader without Ukrainian can tell
  // which row failed.
  for (const Row& row : rows()) EXPECT_EQ(row.text(), row.ukrainian) << row.english;
}

// The refusals after which part of the text may still be selected in the application.
TEST(OutcomeText, OnlyAStoppedTypingOrAnUnconfirmedFrontMayLeaveASelection) {
  using K = RefusalReason::Kind;
  // The answer does not follow from the wording: this refusal reads “nothing was changed”, yet a
  // selection may remain.
  EXPECT_TRUE(OutcomeText::mayLeaveSelection(RefusalReason::of(K::frontUnconfirmed)));
  EXPECT_TRUE(
      OutcomeText::mayLeaveSelection(RefusalReason::posted(AbortReason::interrupted(PostInterruption::userKeyDown))));
  // Also a posted() refusal, like the interrupted one above, but with the opposite answer. The
  // outer kind alone is therefore not enough, and mayLeaveSelection() has to take the AbortReason
  // inside into account.
  EXPECT_FALSE(OutcomeText::mayLeaveSelection(RefusalReason::posted(AbortReason::of(AbortReason::Kind::notArmed))));
  EXPECT_FALSE(OutcomeText::mayLeaveSelection(RefusalReason::of(K::secureInput)));
  // A plan that failed is answered with false, whatever length it carries as its detail.
  EXPECT_FALSE(OutcomeText::mayLeaveSelection(RefusalReason::planFailed(PlanError::selectionTooLong(65))));
}

// The failure carries a step index that starts at zero, while the user reads a number that starts
// at one: badPattern(0) becomes “Step 1”. Changing the base on one side only would point the user
// to the neighbouring step.
TEST(OutcomeText, TransformationStepsCountFromOne) {
  EXPECT_EQ(OutcomeText::describe(TransformFailure::badPattern(0)), "Step 1 has an invalid pattern.");
}

}  // namespace
}  // namespace morvelt::app
