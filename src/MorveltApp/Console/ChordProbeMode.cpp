/*
 * Measures how the pause after a selection chord affects replacing text in another application's
 * field. `Probe::run` checks arguments, permissions and target, then for each pause repeats a
 * trial that types a seed, selects it, types a marker over it and reads the field back through
 * accessibility. Marker alone means replaced, seed and marker together mean inserted. Each trial
 * looks at the target again before it posts a key, and where an input method is in the key path a
 * stepped trial takes over, in which the tested pause plays no part. Every way out of `run` passes
 * through `stop`, which appends the transcript.
 */
#include "MorveltApp/Console/ChordProbeMode.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <thread>

#include "KeyTapCore/ApplyPlan.h"
#include "KeyTapCore/CGEventPoster.h"
#include "KeyTapCore/SelectionReader.h"
#include "KeyTapCore/TextApplier.h"
#include "MorveltApp/Console/UserProfiles.h"
#include "MorveltApp/Core/HotKeys/ChordRelease.h"
#include "MorveltApp/Core/Log/TextShape.h"
#include "Platform/Base/InMemoryMainLoop.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"

namespace morvelt::console {

using keytap::AppPolicyBits;

namespace ChordProbe {

// Turns comma-separated milliseconds into nanoseconds, keeping order and duplicates. A piece that
// is not wholly a number is dropped without a message: "30,,5ms,2.5" gives 30000000 and 2500000.
// The result can be empty, which the caller has to handle.
std::vector<std::uint64_t> gaps(std::string_view value) {
  std::vector<std::uint64_t> out;
  std::size_t from = 0;
  // With `<=` an empty value still makes one pass, over an empty piece. The loop ends because the
  // last piece sets `from` to one past the size.
  while (from <= value.size()) {
    std::size_t comma = value.find(',', from);
    if (comma == std::string_view::npos) comma = value.size();
    const std::string_view piece = value.substr(from, comma - from);
    from = comma + 1;
    if (piece.empty()) continue;
    double ms = 0;
    const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), ms);
    // `from_chars` stops at the first character it cannot use and still reports success, so the
    // end pointer is compared too. It skips no blanks either: in "30, 5" the second piece is
    // dropped.
    if (ec != std::errc() || end != piece.data() + piece.size()) continue;
    // Cut to whole nanoseconds before the range test. `from_chars` also accepts "inf" and "nan",
    // and the limit is 2^64, the first value that does not fit: converting such a double to the
    // integer would be undefined.
    const double ns = std::trunc(ms * 1e6);
    // A pause has to be a time: no negative, infinite or undefined one, none beyond the counter.
    if (!std::isfinite(ns) || ns < 0 || ns >= 18446744073709551616.0) continue;
    out.push_back(static_cast<std::uint64_t>(ns));
  }
  return out;
}

// Tells what the field ends with, for the reason of a failed trial. The longest ending is tested
// first: a text ending in seed and marker also ends in the marker, so another order would hide an
// insertion.
std::string readBack(std::string_view text) {
  const std::string both = std::string(seed) + std::string(marker);
  const char* end = text.ends_with(both)     ? "сід і маркер"
                    : text.ends_with(marker) ? "маркер"
                    : text.ends_with(seed)   ? "сід"
                                             : "ні сід, ні маркер";
  return "прочитано " + app::TextShape::of(text) + ", у кінці: " + end;
}

// The pause is kept in nanoseconds and shown in milliseconds: 30000000 prints as "30.0", padded to
// six characters so the lines align.
std::string resultLine(const PauseResult& result, std::int64_t trials) {
  return fmt::format("  afterChord {:6.1f} мс: {}/{} заміна, {} вставка, {} інше",
                     static_cast<double>(result.gap) / 1e6, result.passed, trials, result.inserted, result.other);
}

// Only a full score passes. Insertions and other outcomes count alike as failures: 37 replaced of
// 40 gives 3.
std::string verdictLine(const PauseResult& result, std::int64_t trials) {
  const std::string verdict = result.passed == trials
                                  ? std::string("безпечно на цій поверхні")
                                  : "НЕ безпечно — " + std::to_string(trials - result.passed) + " невдач";
  return fmt::format("  {:6.1f} мс: {}", static_cast<double>(result.gap) / 1e6, verdict);
}

// Builds one tab-separated row per pause. The values must stay in the order of the header, since
// later runs append to the same file without a header. `control` is a verdict on the whole run and
// is therefore the same in every row.
std::string rows(const std::vector<PauseResult>& results, std::int64_t trials, const Surface& surface,
                 std::string_view control, bool withHeader) {
  std::string text = withHeader ? "bundle_id\tversion\troute\tafter_chord_ns\ttrials\treplaced\tinserted\tother\t"
                                  "control\n"
                                : "";
  for (const auto& r : results) {
    text += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\t{}\n", surface.id, surface.version, surface.route, r.gap,
                        trials, r.passed, r.inserted, r.other, control);
  }
  return text;
}

std::string isoTimestamp(std::int64_t wallMilliseconds) {
  std::int64_t seconds = wallMilliseconds / 1000;
  // Division rounds towards zero, so a time before 1970 with a part of a second needs one more
  // step down: -1 ms gives 0, then -1, which is 23:59:59 of the day before. For -1000 the
  // remainder is 0 and -1 stands.
  if (wallMilliseconds % 1000 < 0) --seconds;
  const auto t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

}  // namespace ChordProbe

namespace {

using namespace ChordProbe;
using Attempt = ChordProbe::Attempt;

constexpr std::int64_t kSelectionLimit = 64;
// Time for the application to take in posted keys before its text is read back. It is the same for
// every trial and separate from the pause being measured.
constexpr auto kSettle = std::chrono::milliseconds(150);

// Printed directly after the application's name, hence the leading blank.
const char* const kHintOnly =
    " позначений hint-only за замовчуванням, і замір тут не\n"
    "має сенсу: у терміналі заміна виділеного — це не редагування\n"
    "тексту, а ввід у те, що там запущено. Візьми gedit, Firefox,\n"
    "Chromium або Telegram — це Tier-1 поверхні зі зведення матриці.";

// After "AX відмовляє ЦЬОМУ процесу: <status>": on Linux the accessibility bus is what answers.
const char* const kThisProcess =
    ".\n"
    "\n"
    "Не поверхня, і не документ. Accessibility тут — це шина AT-SPI:\n"
    "-25211 — шини немає або вона не відповідає ЦЬОМУ процесу (запущений\n"
    "не з того сеансу, без DBUS_SESSION_BUS_ADDRESS), -25204 — застосунок\n"
    "не відповів на ній вчасно. Qt-застосунок приєднується до шини лише\n"
    "з QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 або коли працює читач екрана.\n"
    "\n"
    "Доказ поруч: живе виправлення читає текст через ту саму\n"
    "шину і працює — коли Morvelt запущено в сеансі користувача.\n"
    "\n"
    "Запускай так (із термінала цього сеансу, потім клікни в поле цілі):\n"
    "  build/bin/morvelt --chord-probe \\\n"
    "       --trials 40 --out \"$PWD/docs/results\"";

// Begins with the bracket that `refuseTarget` opens before the error code; the two have to be
// changed together.
const char* const kSurface =
    ").\n"
    "\n"
    "Accessibility надано (перевірено вище), тож це сама поверхня:\n"
    "деякі застосунки не показують фокусований елемент системному\n"
    "AX-об'єкту. Замір тут неможливий — не тому, що ін'єкція не\n"
    "працює, а тому, що прочитати результат нічим. Це та сама\n"
    "причина, з якої VS Code у матриці «незміряний», а не «зламаний».";

// The pauses it names are the applier's own (`Gaps::x11`, `Gaps::defaults`).
std::string closing() {
  // Whole milliseconds only: a pause of 2500000 ns would show as 2.
  const auto ms = [](std::uint64_t ns) { return std::to_string(ns / 1'000'000); };
  return "\n"
         "Один прогін на одній поверхні нічого не вирішує. Режим збою\n"
         "ПЕРЕМІЖНИЙ. На X11 програма чекає після акорду " +
         ms(keytap::Gaps::x11().afterChord) +
         " мс: кожна клавішна\n"
         "подія X несе модифікатори, з якими її зроблено; типові " +
         ms(keytap::Gaps::defaults().afterChord) +
         " мс —\n"
         "для стільниць, що читають модифікатори окремо від клавіш.\n"
         "Потрібні Tier-1 поверхні зі зведення матриці —\n"
         "gedit (GTK), Firefox (Gecko), Chromium (Blink),\n"
         "Telegram Desktop (Qt) — і нуль невдач на кожній, перш ніж чіпати\n"
         "ці значення.";
}

std::string introduction() {
  return std::string(
             "Замір gaps.afterChord — того зазору, який ніколи не варіювався.\n"
             "\n"
             "Він постить СПРАВЖНІЙ план механізму B: flagsChanged(⇧) → зазор →\n"
             "N×⇧←  → afterChord → flagsChanged([]) → unicode. Проба цього ніколи\n"
             "не робила: усі її збережені прогони писали positioningMethod = \"ax\".\n"
             "\n"
             "Кожен трайл: набирає «") +
         std::string(seed) + "», виділяє його механізмом B і замінює\nна «" + std::string(marker) +
         "». Якщо виділення не спрацювало — заміна ВСТАВЛЯЄТЬСЯ, і\n"
         "в полі виявляється і те, і те. Саме це зазор і має відвертати.\n"
         "\n"
         "Клікни в порожнє текстове поле ЧУЖОГО застосунку. Нічого не набирай.\n"
         "\n"
         "Термінал, менеджери паролів і Morvelt відкидаються — у терміналі\n"
         "заміна виділеного це не редагування, а ввід у те, що запущено.\n"
         "\n"
         "У полі лишиться сміття: механізм B відмовляє порожню заміну, тож\n"
         "прибрати за собою проба не може. Очисти поле сам.";
}

// Appends to the file when it opens for writing, else creates it; whether every byte went out.
enum class Written : std::uint8_t { appended, created, failed };
// The first open goes without O_CREAT, so its success proves the file was there. O_EXCL makes the
// second fail if the file has appeared in between or exists but cannot be opened, so `created` is
// never reported for somebody else's file. A missing folder fails both opens.
Written appendOrCreate(const std::string& path, std::string_view text) {
  bool created = false;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    created = true;
  }
  if (fd < 0) return Written::failed;
  const char* data = text.data();
  std::size_t left = text.size();
  bool ok = true;
  // `write` may take fewer bytes than offered, so the loop goes on from where it stopped, and a
  // call interrupted by a signal is repeated. After a real error the part already written stays in
  // the file.
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);  // a failed close is not a failed write here
  // Failure comes before creation: a new file that did not get all its bytes counts as failed.
  if (!ok) return Written::failed;
  return created ? Written::created : Written::appended;
}

// Holds the state of one run: the transcript that `say` builds up, the output folder and the
// user's profiles once read. It keeps references to the output and the environment, so both must
// outlive it, and the accessibility and clock pointers must not be null when it is built.
class Probe {
 public:
  Probe(ConsoleOutput& out, const ChordProbeEnvironment& environment)
      : out_(out), environment_(environment), reader_(*environment.accessibility, *environment.clock) {}

  // Gives 0 when the rows were written; 1 when a permission is missing, a signal came or the rows
  // could not be written; 2 when there is nothing to measure, the target is refused or the control
  // pause failed.
  int run(std::span<const std::string> arguments) {
    const ConsoleArguments args(arguments);
    std::int64_t trials = defaultTrials;
    if (const auto text = args.value("--trials")) {
      std::int64_t value = 0;
      const char* end = text->data() + text->size();
      const auto [ptr, ec] = std::from_chars(text->data(), end, value);
      // A malformed count such as "12x" leaves the default in place, while "0" is a valid number
      // and is turned down below.
      if (ec == std::errc() && ptr == end) trials = value;
    }
    std::vector<std::uint64_t> pauses = defaultGaps;
    // Replaces the default pauses as a whole. If no piece of the value is usable the list is
    // empty, and the run stops below instead of falling back to the defaults.
    if (const auto text = args.value("--gaps")) pauses = gaps(*text);
    if (const auto folder = args.value("--out")) outputDirectory_ = *folder;

    if (pauses.empty() || trials < 1) {
      say("нічого міряти");
      return stop(2);
    }
    if (!environment_.permissions->accessibilityTrusted()) {
      say("немає Accessibility — цей замір читає текст назад через AX");
      return stop(1);
    }
    if (!environment_.permissions->postEventGranted()) {
      say("немає дозволу надсилати події");
      return stop(1);
    }
    say(introduction());
    // Five seconds in which to click into the target field. The signal is looked at after each
    // second, so a stop request waits for at most the current pause.
    for (int n = 5; n >= 1; --n) {
      say("  " + std::to_string(n) + "…");
      environment_.idle(std::chrono::seconds(1));
      if (environment_.interrupted()) return interruptedStop();
    }
    // A refusal here ends the run; the same refusal inside a trial only counts that trial as
    // "other".
    if (const auto refusal = refuseTarget()) {
      say("\n" + *refusal);
      return stop(2);
    }
    // Taken once, after the target was accepted; this id, version and route label every row of the
    // run.
    const Surface surface = identifyTarget();
    say("\nповерхня: " + surface.id + " " + surface.version +
        (surface.route == "stepped" ? " (метод введення: клавіша за клавішею, зазор не діє)" : ""));

    std::vector<PauseResult> results;
    for (const std::uint64_t gap : pauses) {
      PauseResult result{gap, 0, 0, 0};
      for (std::int64_t trial = 1; trial <= trials; ++trial) {
        // Stopping here leaves the results file untouched: rows are written only after all pauses
        // have been tried, so a half-finished run never gets into it.
        if (environment_.interrupted()) return interruptedStop();
        const Attempt attempt = this->attempt(gap);
        switch (attempt.kind) {
          case Attempt::Kind::replaced: ++result.passed; break;
          case Attempt::Kind::inserted: ++result.inserted; break;
          case Attempt::Kind::other:
            // The counter runs on for every such trial, but only the first two reasons per pause
            // are printed, so a field that always fails does not flood the transcript.
            if (++result.other <= 2) say("    трайл " + std::to_string(trial) + ": " + attempt.reason);
            break;
        }
      }
      results.push_back(result);
      say(resultLine(result, trials));
    }

    say("\n--- результат ---");
    // Stays "-" when the control pause is not among those tested; then the run has no control, yet
    // its verdicts are still printed.
    std::string control = "-";
    for (const auto& r : results) {
      if (r.gap != controlGap) continue;
      control = r.passed < trials ? "failed" : "ok";
      // A single miss at the control pause makes the run invalid: no verdict is printed for the
      // other pauses, and the rows are still written, marked "failed".
      if (r.passed < trials) {
        say("КОНТРОЛЬ НЕ ПРОЙШОВ: при 30 мс лише " + std::to_string(r.passed) + "/" + std::to_string(trials) + ".");
        say("Цей прогін про поверхню, не про зазор. Замір недійсний; рядки записано з позначкою.");
        (void)record(results, trials, surface, control);
        return stop(2);
      }
      break;
    }
    for (const auto& r : results) {
      // The control pause gets no verdict line, as it serves to judge the run and not itself.
      if (r.gap != controlGap) say(verdictLine(r, trials));
    }
    const bool recorded = record(results, trials, surface, control);
    say(closing());
    return stop(recorded ? 0 : 1);
  }

 private:
  // Everything shown goes through here; a line sent straight to `out_` would be missing from the
  // transcript.
  void say(const std::string& text) {
    out_.line(text);
    transcript_ += text;
    transcript_ += '\n';
  }

  // A signal asked the probe to stop: it ends without a verdict.
  int interruptedStop() {
    say("\nперервано сигналом — заміру немає");
    return stop(1);
  }

  // Every way out appends the transcript once; a transcript that cannot be written is not reported.
  int stop(int status) {
    // The stamp is taken on the way out, so it marks the end of the run and not its start.
    const std::string text = "=== " + isoTimestamp(environment_.clock->wallMilliseconds()) + " ===\n" + transcript_ +
                             "\n";
    (void)appendOrCreate(outputDirectory_ + "/afterchord-transcript.log", text);
    return status;
  }

  // Nothing when the front application's focused element may be typed into; else why not.
  std::optional<std::string> refuseTarget() {
    // The tests go from the application to the field: own window, user rules, policy, then the
    // role of the focused element. The first that objects gives the reason, so an excluded
    // application is turned down before its focus is asked for.
    const auto app = environment_.front->frontmost();
    if (!app) return std::string("немає фронтового застосунку");
    const std::string bundleID = app->bundleID.value_or("");
    if (bundleID == environment_.ownApplicationID) {
      return std::string("фокус у Morvelt — клікни в текстове поле ЧУЖОГО застосунку");
    }
    // The user's own profiles count as much as the shipped ones: an application the user
    // switched off is never typed into, and one whose rules cannot be read is not either.
    if (!userProfiles_) userProfiles_ = environment_.userProfiles();
    // Two layers: the optional tells whether the profiles were read yet, the result inside whether
    // that reading succeeded.
    const auto& user = *userProfiles_;
    if (!user) {
      return "правила застосунків не читаються (" + user.error() +
             ") — невідомо, чи ціль виключена, тож замір нічого не надсилає";
    }
    const keytap::ProfileTable table(keytap::ProfileTable::shippedDefaults(), user.value());
    const AppPolicyBits policy = table.policy(bundleID);
    const std::string name = app->name.empty() ? bundleID : app->name;
    // Exclusion is tested before hint-only, so an application with both bits is reported as
    // excluded.
    if (policy.contains(AppPolicyBits::excluded)) {
      return name + (table.isOverridden(bundleID) ? " виключений у ваших правилах — сюди не пишемо взагалі"
                                                  : " виключений за замовчуванням — сюди не пишемо взагалі");
    }
    if (policy.contains(AppPolicyBits::hintOnly)) return name + kHintOnly;
    // A password field has its own role, outside the text roles: it is never typed into.
    if (const auto role = reader_.focusedRole(app->pid)) {
      // The one way to be accepted. Any other role is refused by name, and so is a focus whose
      // role cannot be read, further down.
      if (keytap::SelectionReader::textRoles().contains(*role)) return std::nullopt;
      return "фокус на " + *role + ", не на текстовому полі — клікни в поле";
    }
    // Reached only when no role came back. The element is asked for again, this time for the
    // error, which picks the explanation: the bus not answering this process, or the surface not
    // showing its focus.
    const AXError status = reader_.focusedElementStatus(app->pid);
    const std::string code = std::to_string(static_cast<std::int32_t>(status));
    if (status == AXError::cannotComplete || status == AXError::apiDisabled) {
      return "AX відмовляє ЦЬОМУ процесу: " + code + kThisProcess;
    }
    return name + " не віддає роль фокусованого елемента через AX (" + code + kSurface;
  }

  Surface identifyTarget() {
    Surface surface;
    const auto app = environment_.front->frontmost();
    if (!app) return surface;
    surface.id = app->bundleID.value_or("?");
    surface.version = environment_.version(*app);
    // `inputMethod` may be an empty function, so it is tested before the call. Without an input
    // method the route keeps its default.
    if (environment_.inputMethod && environment_.inputMethod(app->pid)) surface.route = "stepped";
    return surface;
  }

  // Whether the user's Shift, Ctrl, Alt and Super are up, waiting for them as a typing chord
  // waits (every 10 ms, at most 2 s).
  bool modifiersReleased() {
    // Runs the waiting to its end inside this call, on a private loop. The lambdas refer to
    // locals, so the function must not return before the outcome has arrived.
    InMemoryMainLoop loop;
    KeyEventPoster& poster = *environment_.poster;
    app::ChordRelease release(
        loop, [&poster] { return poster.currentModifierFlags(); },
        [&loop] { return std::chrono::nanoseconds(loop.now()); });
    std::optional<app::ChordRelease::Outcome> outcome;
    release.press(app::HotkeyID::correct, {}, [&outcome](const app::ChordRelease::Outcome& o) { outcome = o; });
    // `press` may deliver the outcome at once, in which case nothing is waited for.
    while (!outcome) {
      environment_.wait(static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(app::ChordRelease::pollInterval).count()));
      // The private loop has no time of its own: each turn sleeps one interval and then moves the
      // loop on by the same amount. Without this the release would see no time pass, and keys held
      // down would keep the loop turning forever.
      loop.advance(app::ChordRelease::pollInterval);
    }
    return outcome->kind == app::ChordRelease::Outcome::Kind::released;
  }

  // Posts a plan to the process; false when it was not sent whole.
  bool post(keytap::CGEventPoster& poster, const keytap::ApplyPlan& plan, std::int32_t pid) {
    // The poster is armed for this process before every plan, and only an aborted outcome counts
    // as not sent.
    poster.arm(pid);
    return poster.post(plan, std::nullopt).kind != keytap::PostOutcome::Kind::aborted;
  }

  static Attempt other(std::string reason) { return Attempt{Attempt::Kind::other, std::move(reason)}; }

  // One trial at the given pause. Whatever prevents a clear answer, from a refused target to an
  // unreadable field, comes back as "other" with its reason, so such trials still count against
  // the pause.
  Attempt attempt(std::uint64_t gap) {
    const auto front = environment_.front->frontmost();
    if (!front) return other("немає фронтового процесу");
    const std::int32_t pid = front->pid;
    // Checked anew in each trial, as the focus can move to another window or field while the run
    // goes on.
    if (environment_.secureInput->isEnabled()) return other("secure input");
    if (auto refusal = refuseTarget()) return other(std::move(*refusal));

    if (environment_.inputMethod && environment_.inputMethod(pid)) return steppedAttempt(pid);

    keytap::Gaps pauses = keytap::Gaps::defaults();
    // Only this pause varies; the others keep their defaults, so differences between the rows
    // belong to it.
    pauses.afterChord = gap;
    auto poster = keytap::CGEventPoster::make(
        *environment_.poster, EventTapLocation::hid, pauses,
        [front = environment_.front] {
          const auto app = front->frontmost();
          // With no application in front the answer is -1, which is no process id and so cannot
          // equal the target's.
          return app ? app->pid : -1;
        },
        environment_.wait);
    if (!poster) return other("не створив poster");

    // The second argument is the text to be replaced: nothing for the seed, the seed itself for
    // the marker further down.
    const auto seeding = keytap::ApplyPlanBuilder::mechanismB(seed, "", kSelectionLimit, pauses,
                                                              keytap::InjectionSubsystem::chordProbe, pid);
    if (!seeding) return other("сід: " + seeding.error().describe());
    // Waited for just before posting, as a modifier the user still holds could turn the posted
    // keys into other chords. The same wait comes before the replacement.
    if (!modifiersReleased()) return other(kHeldKeys);
    if (!post(*poster, seeding.value(), pid)) return other("сід не відправився");
    environment_.idle(kSettle);
    const auto typed = reader_.textBeforeCaret(static_cast<std::int64_t>(seed.size()));
    if (!typed) return other("AX не читає текст перед кареткою");
    // The seed must have arrived before the replacement is tried; otherwise a typing failure would
    // be counted as a failed selection.
    if (*typed != seed) return other("сід не долетів: " + readBack(*typed));

    const auto replacing = keytap::ApplyPlanBuilder::mechanismB(marker, seed, kSelectionLimit, pauses,
                                                                keytap::InjectionSubsystem::chordProbe, pid);
    if (!replacing) return other("заміна: " + replacing.error().describe());
    if (!modifiersReleased()) return other(kHeldKeys);
    if (!post(*poster, replacing.value(), pid)) return other("заміна не відправилась");
    environment_.idle(kSettle);

    const std::string both = std::string(seed) + std::string(marker);
    if (const auto after = reader_.textBeforeCaret(static_cast<std::int64_t>(both.size()))) {
      // Must come before the marker test: an insertion ends with the marker as well and would pass
      // for a replacement.
      if (after->ends_with(both)) return Attempt{Attempt::Kind::inserted, {}};
      if (after->ends_with(marker)) return Attempt{Attempt::Kind::replaced, {}};
      return other(readBack(*after));
    }
    // Tried when the longer read gives nothing. After a replacement in an empty field only the
    // marker stands before the caret, which is less text than seed and marker together.
    const auto last = reader_.textBeforeCaret(static_cast<std::int64_t>(marker.size()));
    if (!last) return other("AX перестав читати");
    if (*last == marker) return Attempt{Attempt::Kind::replaced, {}};
    return other(readBack(*last));
  }

  // A trial where an input method stands in the key path: the seed a key at a time, each once
  // the field shows it, and the marker over it as the program replaces a word there.
  Attempt steppedAttempt(std::int32_t pid) {
    keytap::TextApplier::System system{*environment_.poster, *environment_.secureInput, *environment_.permissions,
                                       *environment_.front,  *environment_.accessibility, *environment_.clock,
                                       environment_.wait,    environment_.inputMethod};
    auto applier = keytap::TextApplier::make(system, keytap::Gaps::defaults(), [] { return std::uint64_t{0}; });
    auto poster = keytap::CGEventPoster::make(
        *environment_.poster, EventTapLocation::hid, keytap::Gaps::defaults(), [pid] { return pid; },
        environment_.wait);
    if (!applier || !poster) return other("не створив poster");
    if (!modifiersReleased()) return other(kHeldKeys);
    // A blank first: a seed an earlier trial left there must not count with this one's.
    const std::string seeding = " " + std::string(seed);
    std::string typed;
    // Goes by grapheme and not by byte, so a character of several bytes is never split between two
    // plans.
    for (const std::string_view character : unicode::graphemes(seeding)) {
      const auto key = keytap::ApplyPlanBuilder::mechanismB(character, "", kSelectionLimit, keytap::Gaps::defaults(),
                                                            keytap::InjectionSubsystem::chordProbe, pid);
      if (!key || !post(*poster, key.value(), pid)) return other("сід не відправився");
      typed += character;
      bool shown = false;
      // At most 100 looks with 5 ms between them, about half a second per character. All text
      // typed so far is compared: for a seed "ab" the second key is done once " a" stands before
      // the caret, and only then does the next follow.
      for (int i = 0; i < 100 && !shown; ++i) {
        const auto before = reader_.textBeforeCaret(static_cast<std::int64_t>(typed.size()));
        shown = before && *before == typed;
        if (!shown) environment_.wait(5'000'000);
      }
      if (!shown) return other("сід не долетів");
    }
    const auto outcome = applier->replaceTrailing(seed, marker, pid, AppPolicyBits{},
                                                  keytap::InjectionSubsystem::chordProbe, kSelectionLimit);
    environment_.idle(kSettle);
    const std::string both = std::string(seed) + std::string(marker);
    const auto after = reader_.textBeforeCaret(static_cast<std::int64_t>(both.size()));
    // What the field shows goes before what the applier reports: seed and marker together are an
    // insertion even if the applier says it did not apply. A marker alone counts as replaced only
    // when it did.
    if (after && after->ends_with(both)) return Attempt{Attempt::Kind::inserted, {}};
    if (!outcome.applied) return other("заміна: " + outcome.describe());
    if (after && after->ends_with(marker)) return Attempt{Attempt::Kind::replaced, {}};
    const auto last = reader_.textBeforeCaret(static_cast<std::int64_t>(marker.size()));
    if (last && *last == marker) return Attempt{Attempt::Kind::replaced, {}};
    return other(last ? readBack(*last) : std::string("AX перестав читати"));
  }

  // Appends the rows to the results file, with the header when the file is new; whether they
  // were written. The folder is never made.
  bool record(const std::vector<PauseResult>& results, std::int64_t trials, const Surface& surface,
              std::string_view control) {
    const std::string path = outputDirectory_ + "/afterchord.tsv";
    std::error_code ec;
    // Asked before the file is opened, because the header has to go out in the same write as the
    // rows. An existing file, even an empty one, gets no header; if the question itself fails, the
    // file is taken as new.
    const bool exists = std::filesystem::exists(path, ec);
    switch (appendOrCreate(path, rows(results, trials, surface, control, !exists))) {
      case Written::appended: say("\nдописано в " + path); return true;
      case Written::created: say("\nзаписано в " + path); return true;
      case Written::failed: break;
    }
    say("\nне зміг записати " + path + " — запусти з кореня репозиторію");
    return false;
  }

  static constexpr const char* kHeldKeys = "клавіші-модифікатори не відпущено за 2 с — нічого не надіслано";

  ConsoleOutput& out_;
  const ChordProbeEnvironment& environment_;
  keytap::SelectionReader reader_;
  std::string outputDirectory_ = std::string(defaultOutputDirectory);
  std::string transcript_;
  // Read once, at the first look at the target.
  std::optional<morvelt::Result<std::vector<keytap::AppProfile>, std::string>> userProfiles_;
};

}  // namespace

int runChordProbe(std::span<const std::string> arguments, ConsoleOutput& out,
                  const ChordProbeEnvironment& environment) {
  return Probe(out, environment).run(arguments);
}

}  // namespace morvelt::console
