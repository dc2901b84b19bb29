#include "MorveltApp/Console/SelectionCheckMode.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <thread>

#include "KeyTapCore/ApplyPlan.h"
#include "KeyTapCore/CGEventPoster.h"
#include "LayoutCore/LastWord.h"
#include "MorveltApp/Console/UserProfiles.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Base/TextFile.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"

namespace morvelt::console {

using keytap::AppPolicyBits;
using keytap::SelectionWait::Outcome;

namespace SelectionCheck {
namespace {

constexpr std::int64_t kSelectionLimit = 64;
constexpr float kTimeout = keytap::SelectionReader::messagingTimeout;

// "%.1f мс" below 10 ms, "%.0f мс" from there on.
std::string duration(std::uint64_t ns) {
  const double ms = static_cast<double>(ns) / 1e6;
  return ms < 10.0 ? fmt::format("{:.1f} мс", ms) : fmt::format("{:.0f} мс", ms);
}

// A fixed number of milliseconds: "%.0f мс".
std::string fixed(double ms) { return fmt::format("{:.0f} мс", ms); }

bool isLineBreak(std::string_view character) {
  return character == "\n" || character == "\v" || character == "\f" || character == "\r" || character == "\r\n" ||
         character == "\u0085" || character == "\u2028" || character == "\u2029";
}

}  // namespace

Result<std::string, ExpectationFailure> expected(std::string_view value, std::optional<std::int64_t> length) {
  using Kind = ExpectationFailure::Kind;
  const auto characters = unicode::graphemes(value);
  if (!characters.empty() && isLineBreak(characters.back())) return fail(ExpectationFailure{Kind::endsWithLineBreak});
  std::string text;
  if (!length) {
    const auto found = layout::LastWord::scan(value);
    if (!found) return fail(ExpectationFailure{Kind::noWordAtEnd});
    text = std::string(found->word.text) + std::string(found->tail.text);
  } else {
    const auto count = static_cast<std::int64_t>(characters.size());
    if (count < *length) return fail(ExpectationFailure{Kind::fewerCharacters, count});
    for (auto it = characters.end() - *length; it != characters.end(); ++it) text += *it;
  }
  const auto count = static_cast<std::int64_t>(unicode::graphemeCount(text));
  if (count > kSelectionLimit) return fail(ExpectationFailure{Kind::longerThanLimit, count});
  if (count != static_cast<std::int64_t>(unicode::utf16Length(text))) return fail(ExpectationFailure{Kind::notOneUnit});
  return text;
}

std::string describe(const ExpectationFailure& failure) {
  using Kind = ExpectationFailure::Kind;
  switch (failure.kind) {
    case Kind::fewerCharacters:
      return "у полі лише " + std::to_string(failure.count) + " символів — менше, ніж просив --length";
    case Kind::longerThanLimit:
      return "виділення з " + std::to_string(failure.count) + " символів — довше за слово, яке продукт виділяє";
    case Kind::endsWithLineBreak:
      return "текст поля закінчується переносом рядка — постав курсор одразу після слова в кінці поля";
    case Kind::noWordAtEnd: return "у кінці поля немає слова — постав курсор одразу після слова в кінці поля";
    case Kind::notOneUnit: return "у кінці поля символ, який ⇧← і лічильник рахують по-різному — візьми інше слово";
  }
  return {};
}

std::string describe(const Reason& reason) {
  using Kind = Reason::Kind;
  const std::string run = "прогін " + std::to_string(reason.number);
  switch (reason.kind) {
    case Kind::tooFewRuns:
      return "прогонів " + std::to_string(reason.number) + ", а доказом є " + std::to_string(minimumRuns) + " поспіль";
    case Kind::didNotMatch: return run + ": виділене не збіглося з тим, що було перед курсором";
    case Kind::timedOut: return run + ": виділення не зʼявилося в AX за " + fixed(2000);
    case Kind::tooSlow:
      return run + ": AX відповів за " + duration(reason.elapsedNS) + ", а продукт чекає " + fixed(250);
    case Kind::notStable:
      return run + ": за " + fixed(50) + " після збігу виділення вже інше — клавіша могла лягти двічі";
  }
  return {};
}

std::string line(const Run& run, std::size_t index, std::size_t of) {
  std::string text = "прогін " + std::to_string(index) + "/" + std::to_string(of) + " · виділено " +
                     std::to_string(run.selected) + " · прочитано ";
  switch (run.outcome.kind) {
    case Outcome::Kind::matched:
      text += std::to_string(run.selected) + " · збіг ✔ · AX " + duration(run.outcome.elapsedNS) + " · ";
      text += run.stillMatched.value_or(false) ? "стабільно ✔" : "НЕ стабільно ✘ (за " + fixed(50) + " прочитано інше)";
      break;
    case Outcome::Kind::mismatched:
      text += std::to_string(run.outcome.length) + " · НЕ збіг ✘ · за " + duration(run.outcome.elapsedNS);
      break;
    case Outcome::Kind::timedOut:
      text += (run.outcome.lastShorter ? std::to_string(*run.outcome.lastShorter) : std::string("—")) +
              " · не дочекався виділення ✘ · " + fixed(2000);
      break;
  }
  return text;
}

Verdict verdict(const std::vector<Run>& runs) {
  using Kind = Reason::Kind;
  if (static_cast<std::int64_t>(runs.size()) < minimumRuns) {
    return Reason{Kind::tooFewRuns, static_cast<std::int64_t>(runs.size()), 0};
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const auto number = static_cast<std::int64_t>(i + 1);
    const Run& run = runs[i];
    if (run.outcome.kind == Outcome::Kind::mismatched) return Reason{Kind::didNotMatch, number, 0};
    if (run.outcome.kind == Outcome::Kind::timedOut) return Reason{Kind::timedOut, number, 0};
    if (run.stillMatched != true) return Reason{Kind::notStable, number, 0};
    if (run.outcome.elapsedNS > productCeilingNS) return Reason{Kind::tooSlow, number, run.outcome.elapsedNS};
  }
  return std::nullopt;
}

std::string verdictLine(std::string_view bundleID, const std::vector<Run>& runs) {
  std::vector<std::string> parts;
  parts.push_back("ВЕРДИКТ: " + std::string(bundleID));
  const bool same = !runs.empty() && std::all_of(runs.begin(), runs.end(),
                                                 [&](const Run& r) { return r.selected == runs.front().selected; });
  parts.push_back("виділено " + (same ? std::to_string(runs.front().selected) : std::string("різне")));
  std::size_t matched = 0;
  std::uint64_t longest = 0;
  for (const auto& r : runs) {
    if (r.outcome.kind != Outcome::Kind::matched) continue;
    ++matched;
    longest = std::max(longest, r.outcome.elapsedNS);
  }
  parts.push_back("збігів " + std::to_string(matched) + "/" + std::to_string(runs.size()));
  if (matched > 0) parts.push_back("AX найдовше " + duration(longest) + " (стеля продукту " + fixed(250) + ")");
  const Verdict v = verdict(runs);
  parts.push_back(v ? "НЕ ПІДХОДИТЬ: " + describe(*v) : std::string("ПІДХОДИТЬ для verifiedSelection"));
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : " · ") + parts[i];
  return text;
}

}  // namespace SelectionCheck

namespace {

using namespace SelectionCheck;

constexpr const char* kIntroduction[] = {
    "Зонд перевіреного виділення: чи повідомляє застосунок справжнє",
    "виділення, яке роблять ⇧← ×N.",
    "",
    "Постав курсор у текстове поле застосунку В САМОМУ КІНЦІ тексту,",
    "одразу після слова. Нічого не набирай і не клацай, доки зонд працює.",
    "",
    "Кожен прогін: ⇧← стільки разів, скільки символів у слові (разом із",
    "пробілами після нього), читання виділення через AX, звірка з тим,",
    "що стояло перед курсором, ще одне читання за мить після збігу — чи",
    "виділення не змінилося, — і одна стрілка праворуч, яка згортає",
    "виділення. Нічого не друкується і текст не змінюється. У виводі —",
    "лише числа, жодного символу тексту.",
};

// A decimal integer option: nothing when absent or unreadable.
std::optional<std::int64_t> integerOption(const ConsoleArguments& args, std::string_view option) {
  const auto text = args.value(option);
  if (!text) return std::nullopt;
  std::int64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

class Probe {
 public:
  Probe(ConsoleOutput& out, const SelectionCheckEnvironment& environment)
      : out_(out), environment_(environment), reader_(*environment.accessibility, *environment.clock) {}

  int run(std::span<const std::string> arguments) {
    const ConsoleArguments args(arguments);
    outPath_ = args.value("--out");
    const auto runsOption = integerOption(args, "--runs");
    const auto length = integerOption(args, "--length");
    if ((runsOption && *runsOption < 1) || (length && *length < 1)) {
      say("--runs і --length мають бути додатними числами");
      return stop(2);
    }
    const std::int64_t runs = runsOption.value_or(minimumRuns);

    if (!environment_.permissions->accessibilityTrusted()) {
      say("немає Accessibility — зонд читає виділення через AX");
      return stop(1);
    }
    if (!environment_.permissions->postEventGranted()) {
      say("немає дозволу надсилати події — зонд виділяє клавішами");
      return stop(1);
    }
    for (const char* l : kIntroduction) say(l);
    for (int n = 5; n >= 1; --n) {
      say("  " + std::to_string(n) + "…");
      environment_.idle(std::chrono::seconds(1));
      if (environment_.interrupted()) return interruptedStop();
    }

    const auto target = environment_.front->frontmost();
    if (!target) {
      say("немає фронтового застосунку");
      return stop(2);
    }
    const std::int32_t pid = target->pid;
    const std::string bundleID = target->bundleID.value_or("?");
    if (const auto refusal = refuse(*target)) {
      say("");
      say(*refusal);
      return stop(2);
    }
    say("");
    say("ціль: " + bundleID + " " + environment_.version(*target));

    auto poster = keytap::CGEventPoster::make(
        *environment_.poster, EventTapLocation::hid, keytap::Gaps::defaults(),
        [front = environment_.front] {
          const auto app = front->frontmost();
          return app ? app->pid : -1;
        },
        environment_.wait);
    if (!poster) {
      say("не вдалося створити джерело подій");
      return stop(2);
    }

    std::vector<Run> kept;
    for (std::int64_t i = 1; i <= runs; ++i) {
      if (environment_.interrupted()) return interruptedStop();
      if (const auto stopped = probeOnce(*poster, pid, length, kept)) {
        say(*stopped);
        break;
      }
      say(line(kept.back(), static_cast<std::size_t>(i), static_cast<std::size_t>(runs)));
      environment_.idle(std::chrono::milliseconds(300));
    }
    say("");
    say(verdictLine(bundleID, kept));
    return stop(verdict(kept) ? 1 : 0);
  }

 private:
  void say(const std::string& text) {
    out_.line(text);
    transcript_ += text;
    transcript_ += '\n';
  }

  // A signal asked the probe to stop: it ends without a verdict.
  int interruptedStop() {
    say("");
    say("перервано сигналом — вердикту немає");
    return stop(1);
  }

  int stop(int status) {
    if (outPath_) (void)files::replace(*outPath_, transcript_);  // a failed write is not reported
    return status;
  }

  // Nothing when the front application's focused element may be probed; else why not.
  std::optional<std::string> refuse(const RunningApplication& app) {
    const std::string bundleID = app.bundleID.value_or("");
    if (bundleID == environment_.ownApplicationID) {
      return std::string("фокус у Morvelt — постав курсор у текстове поле ІНШОГО застосунку");
    }
    // The user's own profiles count as much as the shipped ones: an application the user
    // switched off is never typed into.
    auto user = environment_.userProfiles();
    if (!user) {
      return "правила застосунків не читаються (" + user.error() +
             ") — невідомо, чи ціль виключена, тож зонд нічого не надсилає";
    }
    const keytap::ProfileTable table(keytap::ProfileTable::shippedDefaults(), user.value());
    const AppPolicyBits policy = table.policy(bundleID);
    const std::string name = app.name.empty() ? bundleID : app.name;
    if (policy.contains(AppPolicyBits::excluded)) {
      return name + (table.isOverridden(bundleID) ? " виключений у ваших правилах — сюди зонд не пише взагалі"
                                                  : " виключений за замовчуванням — сюди зонд не пише взагалі");
    }
    if (policy.contains(AppPolicyBits::hintOnly)) {
      return name + " позначений лише підказкою: стрілки тут — ввід у те, що запущено, а не виділення";
    }
    if (environment_.secureInput->isEnabled()) {
      return std::string("увімкнено режим введення пароля — зонд нічого не надсилає");
    }
    if (const auto role = reader_.focusedRole(app.pid)) {
      if (keytap::SelectionReader::textRoles().contains(*role)) return std::nullopt;
      return "фокус на " + *role + ", не на текстовому полі — постав курсор у поле";
    }
    const auto status = static_cast<std::int32_t>(reader_.focusedElementStatus(app.pid));
    return name + " не віддає фокусований елемент через AX (" + std::to_string(status) +
           ").\nЯкщо це -25204, застосунок не відповів шині доступності AT-SPI вчасно\n"
           "або не приєднався до неї: Qt-застосунок запусти з QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.";
  }

  // The text of the focused field of the process up to its caret (the field the keys go to);
  // nothing when no text field of that process has the focus, or it cannot be read. Password
  // fields are not text fields here, and the desktop's reader refuses their text anyway.
  std::optional<std::string> focusedValue(std::int32_t pid) {
    AccessibilityReader& ax = *environment_.accessibility;
    auto element = ax.focusedElement(std::nullopt, kTimeout);
    if (!element || !belongsTo(element.value(), pid)) element = ax.focusedElement(pid, kTimeout);
    if (!element) return std::nullopt;
    const auto role = ax.role(element.value(), kTimeout);
    if (!role || !keytap::SelectionReader::textRoles().contains(role.value())) return std::nullopt;
    const auto range = ax.selectedRange(element.value(), kTimeout);
    if (!range) return std::nullopt;
    const std::int64_t caret = range.value().location + range.value().length;
    if (caret == 0) return std::string();
    auto text = ax.stringForRange(element.value(), AXRange{0, caret}, kTimeout);
    if (!text) return std::nullopt;
    return std::move(text).value();
  }

  bool belongsTo(const AXElement& element, std::int32_t pid) {
    const auto owner = environment_.accessibility->pid(element);
    return owner && owner.value() == pid;
  }

  std::optional<std::string> readSelection(std::int32_t pid, std::uint64_t budget) {
    auto snapshot = reader_.selectionSnapshot(pid, true, false, budget);
    if (!snapshot) return std::nullopt;
    return std::move(snapshot).value().text;
  }

  static std::string caseName(const keytap::PlanError& error) {
    using Kind = keytap::PlanError::Kind;
    switch (error.kind) {
      case Kind::replacementTooLong: return "replacementTooLong";
      case Kind::spanNotOneToOne: return "spanNotOneToOne";
      case Kind::selectionTooLong: return "selectionTooLong";
      case Kind::replacementContainsLineBreak: return "replacementContainsLineBreak";
      case Kind::emptyReplacement: return "emptyReplacement";
    }
    return "?";
  }

  // One run, kept in `runs`; the text that stops the loop instead.
  std::optional<std::string> probeOnce(keytap::CGEventPoster& poster, std::int32_t pid,
                                       std::optional<std::int64_t> length, std::vector<Run>& runs) {
    const auto front = environment_.front->frontmost();
    if (!front || front->pid != pid) return std::string("фокус пішов із цілі — зупиняюсь");
    if (environment_.secureInput->isEnabled()) return std::string("увімкнено режим введення пароля — зупиняюсь");
    const auto value = focusedValue(pid);
    if (!value) return std::string("текст поля не читається — немає з чим звірити виділення");
    const auto wanted = expected(*value, length);
    if (!wanted) return describe(wanted.error());
    const std::string& text = wanted.value();
    const auto plan = keytap::ApplyPlanBuilder::selection(text, kSelectionLimit, keytap::Gaps::defaults(),
                                                          keytap::InjectionSubsystem::selectionProbe, pid);
    if (!plan) return "виділення не будується: " + caseName(plan.error());
    poster.arm(pid);
    if (poster.post(plan.value(), std::nullopt).kind == keytap::PostOutcome::Kind::aborted) {
      return std::string("виділення не відправилось — зупиняюсь");
    }

    const Clock& clock = *environment_.clock;
    Run run;
    run.selected = static_cast<std::int64_t>(unicode::utf16Length(text));
    run.outcome = keytap::SelectionWait::poll(
        text, ceilingNS, intervalNS, [&](std::uint64_t left) { return readSelection(pid, left); },
        [&clock] { return clock.uptimeNanoseconds(); }, environment_.wait);
    if (run.outcome.kind == Outcome::Kind::matched) {
      environment_.wait(settleNS);
      const auto again = readSelection(pid, secondReadBudgetNS);
      run.stillMatched = again && unicode::utf16Length(*again) == unicode::utf16Length(text) && *again == text;
    }
    // Collapsed whatever came of it; the outcome of this post is not used.
    poster.arm(pid);
    (void)poster.post(keytap::ApplyPlanBuilder::collapse(keytap::InjectionSubsystem::selectionProbe, pid),
                      std::nullopt);
    runs.push_back(run);
    return std::nullopt;
  }

  ConsoleOutput& out_;
  const SelectionCheckEnvironment& environment_;
  keytap::SelectionReader reader_;
  std::optional<std::string> outPath_;
  std::string transcript_;
};

}  // namespace

int runSelectionCheck(std::span<const std::string> arguments, ConsoleOutput& out,
                      const SelectionCheckEnvironment& environment) {
  return Probe(out, environment).run(arguments);
}

}  // namespace morvelt::console
