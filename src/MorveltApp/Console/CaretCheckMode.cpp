#include "MorveltApp/Console/CaretCheckMode.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <thread>

#include "KeyTapCore/CaretProbe.h"
#include "KeyTapCore/ProfileTable.h"
#include "MorveltApp/Core/Caret/CaretLocator.h"
#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "Platform/Base/TextFile.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"

namespace morvelt::console {

using keytap::AppPolicyBits;

namespace CaretCheck {

std::string describe(AppPolicyBits policy) {
  std::vector<std::string> items;
  if (policy.contains(AppPolicyBits::excluded)) items.emplace_back("excluded");
  if (policy.contains(AppPolicyBits::hintOnly)) items.emplace_back("hintOnly");
  if (policy.contains(AppPolicyBits::slowTiming)) items.emplace_back("slowTiming");
  if (policy.contains(AppPolicyBits::unknownApp)) items.emplace_back("unknownApp — не в таблиці вимірів");
  if (policy.contains(AppPolicyBits::verifiedSelection)) {
    items.emplace_back("verifiedSelection — заміна лише після звірки виділення");
  }
  if (items.empty()) return "виміряна, без застережень";
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + items[i];
  return text;
}

std::string name(AXError error) {
  // By the answer of the accessibility bus (AT-SPI over D-Bus) that gives each.
  switch (error) {
    case AXError::noValue: return "без значення — обʼєкт є, значення немає";
    case AXError::apiDisabled: return "шини AT-SPI немає";
    case AXError::notImplemented: return "не реалізовано";
    case AXError::attributeUnsupported: return "UnknownMethod — обʼєкт цього не вміє";
    case AXError::cannotComplete: return "NoReply — не відповіло";
    case AXError::invalidUIElement: return "UnknownObject — обʼєкта вже немає";
    case AXError::illegalArgument: return "хибний запит";
    default: break;
  }
  return "помилка D-Bus";
}

namespace {

// A coordinate as an integer, truncated toward zero; one that is not finite as it reads.
std::string coordinate(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  if (value >= static_cast<double>(LLONG_MAX) || value <= static_cast<double>(LLONG_MIN))
    return value < 0 ? "-inf" : "inf";
  return std::to_string(static_cast<long long>(value));
}

}  // namespace

std::string report(std::string_view label, const CaretRead<AXRect>& read) {
  std::string text(label);
  if (!read) return text + "✘ " + name(read.error());
  const AXRect& r = read.value();
  if (r.isEmpty()) return text + "✘ порожній прямокутник — відповіло, але нічим";
  return text + "✔ " + coordinate(r.x) + "," + coordinate(r.y) + " " + coordinate(r.width) + "×" + coordinate(r.height);
}

std::string seconds(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace CaretCheck

namespace {

using namespace CaretCheck;

// Every read at most this long, as the caret locator reads.
constexpr float kTimeout = 0.2f;
// The roles the caret probe reads (a search field is not among them).
constexpr std::string_view kProbeGate[] = {"AXTextField", "AXTextArea", "AXComboBox"};

std::string tierName(app::CaretLocator::Tier tier) {
  switch (tier) {
    case app::CaretLocator::Tier::native: return "native";
    case app::CaretLocator::Tier::needsEnhancedFlag: return "needsEnhancedFlag";
    case app::CaretLocator::Tier::unsupported: return "unsupported";
  }
  return "?";
}

// Whether a text is made of the same half twice (a field that reports its text twice).
bool doubled(std::string_view text) {
  const auto characters = unicode::graphemes(text);
  if (characters.size() < 2 || characters.size() % 2 != 0) return false;
  const std::size_t half = characters.size() / 2;
  for (std::size_t i = 0; i < half; ++i) {
    if (characters[i] != characters[half + i]) return false;
  }
  return true;
}

class Check {
 public:
  Check(ConsoleOutput& out, const CaretCheckEnvironment& environment) : out_(out), environment_(environment) {}

  int run(std::span<const std::string> arguments) {
    const ConsoleArguments args(arguments);
    outPath_ = args.value("--out");
    if (const auto after = args.value("--after")) {
      double value = 0;
      const char* end = after->data() + after->size();
      const auto [ptr, ec] = std::from_chars(after->data(), end, value);
      // A wait is a finite, non-negative number of seconds; anything else is not read.
      if (ec == std::errc() && ptr == end && std::isfinite(value) && value >= 0) {
        say("через " + seconds(value) + " с читаю те, що буде попереду. Перемкніться зараз.");
        environment_.sleep(std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(value * 1000.0))));
      }
    }
    AccessibilityReader& ax = *environment_.accessibility;
    if (!ax.isProcessTrusted()) {
      say("шина доступності AT-SPI не відповідає — читати нічого не можна.");
      say("її дає пакет at-spi2-core у сеансі D-Bus, коли допоміжні технології ввімкнено");
      return stop(1);
    }

    std::optional<RunningApplication> target;
    if (const auto bundle = args.value("--bundle")) {
      for (const auto& app : environment_.running()) {
        if (app.bundleID == *bundle) {
          target = app;
          break;
        }
      }
      if (!target) {
        say("не запущено: " + *bundle);
        return stop(1);
      }
    } else {
      target = environment_.front->frontmost();
      if (!target) {
        say("немає фронтової програми");
        return stop(1);
      }
    }
    const std::int32_t pid = target->pid;
    const std::string bundleID = target->bundleID.value_or("?");
    say("фронт: " + (target->name.empty() ? std::string("?") : target->name) + "  " + bundleID + "  pid " +
        std::to_string(pid));

    const keytap::ProfileTable table(keytap::ProfileTable::shippedDefaults(), {});
    const AppPolicyBits policy = table.policy(bundleID);
    const keytap::InjectionConfidence needed = keytap::InjectionConfidence::required(policy);
    say("політика: " + describe(policy));
    say("потрібна впевненість для НЕПРОШЕНОГО виправлення: " + std::string(needed.name()));
    say("клас доступності за CaretLocator.tier: " + tierName(app::CaretLocator::tier(bundleID)));
    say("фокусований елемент: " + role(pid));
    say("");

    const auto first = ax.focusedElement(std::nullopt, kTimeout);
    environment_.sleep(std::chrono::milliseconds(600));
    const auto second = ax.focusedElement(std::nullopt, kTimeout);
    const auto own = ax.focusedElement(pid, kTimeout);
    say("  системний focusedElement  " + mark(first));
    say("  системний після run loop  " + mark(second));
    say("  застосунковий focusedElement " + mark(own));
    say("");

    if (args.has("--enable-ax")) {
      say("  ── до прапорця ──");
      probe(pid);
      // AT-SPI has no per-application switch: an application joins the bus on its own, and the
      // bus as a whole is never switched on from here.
      say("");
      say("  прапорця для одного застосунку AT-SPI не має: застосунок приєднується до шини сам");
      environment_.sleep(std::chrono::milliseconds(1000));
      say("");
      say("  ── після прапорця ──");
    }
    probe(pid);
    say("");
    verdict(policy, needed, pid);
    return stop(0);
  }

 private:
  void say(const std::string& text) {
    out_.line(text);
    transcript_ += text;
    transcript_ += '\n';
  }

  int stop(int status) {
    if (outPath_) (void)files::replace(*outPath_, transcript_);  // a failed write is not reported
    return status;
  }

  template <class T>
  static std::string mark(const AXResult<T>& read) {
    return read ? std::string("✔") : "✘ " + name(read.error());
  }

  // The focused element of the application: its role, whether the probe reads it, and its text
  // by its length only.
  std::string role(std::int32_t pid) {
    AccessibilityReader& ax = *environment_.accessibility;
    const auto element = ax.focusedElement(pid, kTimeout);
    if (!element) return "фокусованого елемента немає";
    // The probe's gate judges the role in the engine's terms; people read the desktop's name.
    const auto roleName = ax.role(element.value(), kTimeout);
    const auto shown = ax.desktopRole(element.value(), kTimeout);
    std::string text = shown ? shown.value() : std::string("?");
    bool gate = false;
    if (roleName) {
      for (const auto g : kProbeGate) gate = gate || roleName.value() == g;
    }
    text += gate ? " ✔ гейт зонда пропускає" : " ✘ гейт зонда ВІДМОВИТЬ";
    // The whole text as far as the toolkit gives it; a password field's text is never read.
    const auto value = ax.stringForRange(element.value(), AXRange{0, INT32_MAX}, kTimeout);
    if (!value) return text + " · текст не читається";
    text += " · текст читається, " + std::to_string(unicode::graphemeCount(value.value())) + " симв.";
    if (doubled(value.value())) text += " · ПОДВОЄНО: перша половина дорівнює другій";
    return text;
  }

  void probe(std::int32_t pid) {
    CaretReading& reader = *environment_.caret;
    const auto range = reader.selectedRange(pid);
    if (!range) {
      say("  selectedRange   ✘ " + name(range.error()));
      say("  boundsForRange  — не питаю без діапазону");
    } else {
      const CaretRange r = range.value();
      if (r.location == 0 && r.length == 0) {
        say("  selectedRange   ✘ {0, 0} — заглушка, не каретка");
      } else {
        say("  selectedRange   ✔ location " + std::to_string(r.location) + ", length " + std::to_string(r.length));
      }
      say(report("  boundsForRange  ", reader.boundsForRange(pid, r.location, 1)));
    }
    say(report("  lineBounds      ", reader.lineBounds(pid)));
    say(report("  elementFrame    ", reader.focusedElementFrame(pid)));
    say(report("  windowFrame     ", reader.focusedWindowFrame(pid)));
  }

  void verdict(AppPolicyBits policy, keytap::InjectionConfidence needed, std::int32_t pid) {
    const auto range = environment_.caret->selectedRange(pid);
    const bool caret = range && !(range.value().location == 0 && range.value().length == 0);
    const std::string chord = app::HotkeyID::correct.defaultBinding().globalDisplay();
    if (policy.contains(AppPolicyBits::excluded)) {
      say("ВИСНОВОК: програма у списку виключень — нічого не читається і");
      say("          нічого не вставляється, навмисно.");
      return;
    }
    if (policy.contains(AppPolicyBits::hintOnly)) {
      say("ВИСНОВОК: лише підказка. Автоматична заміна тут вимкнена навмисно.");
      return;
    }
    if (!caret && !policy.contains(AppPolicyBits::verifiedSelection)) {
      say("ВИСНОВОК: шина доступності не дає справжньої каретки, тож");
      say("          впевненість не підніметься вище `.medium` — так каже");
      say("          CaretProbe про {0,0} і про мовчання однаково.");
      if (needed == keytap::InjectionConfidence::high) {
        for (const char* line :
             {"", "          А потрібна `.high`, бо програми немає у виміряній",
              "          таблиці. Отже автоматичне виправлення тут не",
              "          спрацює ЖОДНОГО разу — і --enable-ax цього не",
              "          змінює: окремого прапорця AT-SPI не має.", "",
              "          Два шляхи. Зміряти цю поверхню зондом інʼєкції",
              "          (`morvelt --chord-probe`) і внести у виміряну",
              "          таблицю, як Telegram (org.telegram.desktop) —",
              "          тоді вистачить `.medium`, яку дає дворівневий",
              "          годинник. Або, якщо виділення вона повідомляє",
              "          чесно (`morvelt --selection-check`), — рядок", "          із бітом verifiedSelection."}) {
          say(line);
        }
      }
      say("");
      say("          " + chord + " тут не виміряно: чи лягає заміна рівно один раз — не перевірено.");
      return;
    }
    if (!caret) {
      say("ВИСНОВОК: каретки шина доступності не дає, але цей застосунок іде");
      say("          перевіреним виділенням: набране виділяється назад, виділення");
      say("          читається через AT-SPI, і лише збіг рівно з набраним дозволяє заміну.");
      say("          Не збіглося — одна стрілка праворуч, нічого не надруковано.");
      say("");
      say("          " + chord + " без виділення тут відмовить і далі: {0, 0} не дає слова,");
      say("          яке можна було б виділити.");
      return;
    }
    say("ВИСНОВОК: каретка читається. Потрібна " + std::string(needed.name()) + "; чи буде вона");
    say("          досягнута, вирішує збіг хвоста тексту в момент правки.");
  }

  ConsoleOutput& out_;
  const CaretCheckEnvironment& environment_;
  std::optional<std::string> outPath_;
  std::string transcript_;
};

}  // namespace

CaretCheckEnvironment CaretCheckEnvironment::system() {
  auto desktop = std::make_shared<linux_desktop::LinuxDesktop>();
  CaretCheckEnvironment environment;
  environment.accessibility = std::shared_ptr<AccessibilityReader>(desktop, &desktop->accessibility());
  environment.caret = std::shared_ptr<CaretReading>(desktop, &desktop->caretReader());
  environment.front = std::shared_ptr<FrontApplication>(desktop, &desktop->front());
  environment.running = [desktop] { return desktop->front().runningApplications(); };
  environment.sleep = [](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); };
  return environment;
}

int runCaretCheck(std::span<const std::string> arguments, ConsoleOutput& out,
                  const CaretCheckEnvironment& environment) {
  return Check(out, environment).run(arguments);
}

}  // namespace morvelt::console
