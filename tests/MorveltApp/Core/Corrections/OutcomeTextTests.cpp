// The outcome texts of the correction actions, in English and Ukrainian.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MorveltApp/Core/Corrections/OutcomeText.h"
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

struct Row {
  std::function<std::string()> text;
  const char* english;
  const char* ukrainian;
};

const std::vector<Row>& rows() {
  using K = RefusalReason::Kind;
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
      {[] { return OutcomeText::describe(SelectionReadFailure::notTrusted); }, "Accessibility access is needed",
       "Потрібен доступ до спеціальних можливостей"},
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
  };
  return table;
}

TEST(OutcomeText, EveryOutcomeHasItsEnglishText) {
  for (const Row& row : rows()) EXPECT_EQ(row.text(), row.english);
}

TEST(OutcomeText, EveryOutcomeHasItsUkrainianText) {
  const test::UkrainianMessages ukrainian;
  ASSERT_TRUE(ukrainian.ok());
  for (const Row& row : rows()) EXPECT_EQ(row.text(), row.ukrainian) << row.english;
}

TEST(OutcomeText, TransformationStepsCountFromOne) {
  EXPECT_EQ(OutcomeText::describe(TransformFailure::badPattern(0)), "Step 1 has an invalid pattern.");
}

}  // namespace
}  // namespace morvelt::app
