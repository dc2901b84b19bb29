/*
 * Supplies the fixed sample data that the pictured windows show, so a picture can be made again
 * with the same content. Two static tables, the applications and the copied clips, feed the rest:
 * clips refer to applications by index, and the history rows, the source list and the preview text
 * are all derived from them. Other functions return small literal sets such as chains, snippets
 * and exceptions. Times are counted back from one fixed moment read in the process's time zone, so
 * the zone has to be set before anything here asks for it.
 */
#include "MorveltApp/Ui/Screens/ScreenFixtures.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "ClipCore/SQLValue.h"
#include "ClipCore/TextNormalizer.h"
#include "KeyTapCore/AppRules.h"
#include "LayoutCore/ExceptionKey.h"
#include "LayoutCore/InputSourceID.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"
#include "Platform/Base/Uuid.h"

namespace morvelt::ui {
namespace {

using clip::ClipKind;
using clip::SQLValue;

// The image clip has no text to measure, so its size is given outright.
constexpr std::int64_t kImageBytes = 122'880;
constexpr std::int64_t kTextCap = 262'144;
// Applies only to the preview column; the folded text of the same clip is cut at kTextCap instead.
constexpr std::int64_t kPreviewLimit = 512;

// Returns a reference to one of its arguments, so pass strings that outlive the result, as the
// static tables do. A literal would make a temporary and leave the result dangling after the
// statement.
const std::string& pick(ScreenLanguage language, const std::string& uk, const std::string& en) {
  return language == ScreenLanguage::uk ? uk : en;
}

// Returns a copy, and an empty optional stays empty: that is how the image clip comes out with no
// text in either language.
std::optional<std::string> pick(ScreenLanguage language, const std::optional<std::string>& uk,
                                const std::optional<std::string>& en) {
  return language == ScreenLanguage::uk ? uk : en;
}

// Dereferences the parse result unchecked, so pass only well-formed literals.
Uuid uuid(const char* text) { return *Uuid::parse(text); }

}  // namespace

// The order matters: clips store a position in this list, and the panel screen looks applications
// up by the same position. Append new entries at the end, or renumber the enum in clipList().
const std::vector<ScreenFixtures::App>& ScreenFixtures::apps() {
  static const std::vector<App> list{
      {"firefox-esr", "Firefox", "Firefox"},          {"org.gnome.Notes", "Нотатки", "Notes"},
      {"org.gnome.Geary", "Пошта", "Mail"},           {"org.telegram.desktop", "Telegram", "Telegram"},
      {"org.gnome.Terminal", "Термінал", "Terminal"}, {"code", "VS Code", "VS Code"},
  };
  return list;
}

const std::vector<ScreenFixtures::Clip>& ScreenFixtures::clipList() {
  // Positions in apps(), so browser is 0 and editor is 5; both lists must change together.
  enum : std::size_t { browser, notes, mail, messenger, terminal, editor };
  // Newest first, with the age in seconds: 176400 is 49 hours. preview() takes the first entry as
  // the newest, and a clip's place gives its id, so reordering also changes what "screen-1" or
  // "screen-8" means to the panel's preview and paste queue.
  static const std::vector<Clip> list{
      {notes, ClipKind::text, 0,
       std::string("Зустріч перенесли на четвер, 10:30. Візьми, будь ласка, макет обкладинки й роздруківку "
                   "кошторису — обговоримо обидва. Якщо не встигаєш, напиши до обіду, і я перенесу ще раз."),
       std::string("The meeting moved to Thursday, 10:30. Please bring the cover mock-up and a printout of the "
                   "budget — we will go through both. If you cannot make it, write before lunch and I will move it "
                   "again."),
       std::nullopt, false, 0},
      {browser, ClipKind::url, 120, std::string(site), std::string(site) + "en/", std::nullopt, false, 3},
      {terminal, ClipKind::text, 720, std::string("git log --oneline -5"), std::string("git log --oneline -5"),
       std::nullopt, false, 0},
      // The mail is in the other language: copies come in whatever language they were written.
      {mail, ClipKind::text, 2400, std::string("Thanks for the quick turnaround — the new build fixed it on my side."),
       std::string("Дякую за швидку відповідь — нова збірка все виправила."), std::nullopt, false, 0},
      {messenger, ClipKind::text, 7200, std::string("Я вже виходжу, буду за пів години"),
       std::string("On my way, see you in half an hour"), std::nullopt, false, 0},
      {editor, ClipKind::text, 18000, std::string("const total = items.reduce((sum, i) => sum + i.price, 0);"),
       std::string("const total = items.reduce((sum, i) => sum + i.price, 0);"), std::nullopt, false, 0},
      {browser, ClipKind::image, 93600, std::nullopt, std::nullopt, kImageBytes, false, 0},
      {notes, ClipKind::text, 176400, std::string("Список покупок: хліб, молоко, яблука, кава"),
       std::string("Shopping list: bread, milk, apples, coffee"), std::nullopt, true, 0},
  };
  return list;
}

// Milliseconds since the epoch for a fixed wall-clock moment. mktime reads the fields as local
// time, so the result is the same on every machine only once the stage has set its time zone. A
// failed conversion gives 0.
std::int64_t ScreenFixtures::now() {
  std::tm moment{};
  moment.tm_year = 2026 - 1900;
  // Months count from 0, so 8 is September.
  moment.tm_mon = 8;
  moment.tm_mday = 24;
  moment.tm_hour = 14;
  moment.tm_min = 30;
  // A negative value lets mktime work out whether daylight saving applies.
  moment.tm_isdst = -1;
  const std::time_t t = std::mktime(&moment);
  if (t == static_cast<std::time_t>(-1)) return 0;
  return static_cast<std::int64_t>(t) * 1000;
}

std::vector<std::string> ScreenFixtures::recent() { return {"org.gnome.Notes", "firefox-esr"}; }

std::set<std::string> ScreenFixtures::neverCapture() { return {"code"}; }

// An id outside apps() gives nothing; knownSources() then shows the id itself.
std::optional<std::string> ScreenFixtures::name(std::string_view bundleID, ScreenLanguage language) {
  for (const auto& app : apps()) {
    if (app.bundleID == bundleID) return pick(language, app.uk, app.en);
  }
  return std::nullopt;
}

// Builds each clip as a raw table row and decodes it with fromRow, so the samples pass through the
// decoder instead of being filled in field by field. Values are matched by position: adding,
// dropping or moving one shifts all that follow.
std::vector<clip::ClipItemRow> ScreenFixtures::clips(ScreenLanguage language) {
  const std::int64_t nowMs = now();
  std::vector<clip::ClipItemRow> rows;
  for (std::size_t i = 0; i < clipList().size(); ++i) {
    const Clip& item = clipList()[i];
    // Counts from 1, so the first clip becomes "screen-1"; the same number fills the one-byte
    // blob, which stays distinct up to 255 clips.
    const auto n = static_cast<std::int64_t>(i + 1);
    const auto text = pick(language, item.uk, item.en);
    // An age of 120 seconds puts the clip 120000 ms before now.
    const std::int64_t at = nowMs - static_cast<std::int64_t>(item.age * 1000.0);
    // A given size wins; otherwise it is the text's length in bytes, not letters: "git log
    // --oneline -5" gives 20. With neither, it is 0.
    const std::int64_t bytes = item.byteSize ? *item.byteSize : text ? static_cast<std::int64_t>(text->size()) : 0;
    const App& app = apps()[item.app];
    // The item table's columns, in the order the store selects them, plus the source's name.
    clip::SQLRow row{
        SQLValue::integer(n),
        SQLValue::text("screen-" + std::to_string(n)),
        SQLValue::text(std::string(clip::rawValue(item.kind))),
        SQLValue::blob(clip::Bytes{static_cast<std::uint8_t>(n)}),
        text ? SQLValue::text(clip::TextNormalizer::preview(*text, kPreviewLimit)) : SQLValue::null(),
        text ? SQLValue::text(clip::TextNormalizer::folded(clip::TextNormalizer::cap(*text, kTextCap)))
             : SQLValue::null(),
        SQLValue::null(),
        SQLValue::null(),
        SQLValue::integer(bytes),
        SQLValue::integer(1),
        SQLValue::null(),
        SQLValue::integer(at),
        SQLValue::integer(at),
        SQLValue::null(),
        SQLValue::integer(item.useCount),
        SQLValue::integer(item.pinned ? 1 : 0),
        SQLValue::null(),
        SQLValue::text("screen"),
        SQLValue::integer(0),
        SQLValue::null(),
        SQLValue::integer(0),
        SQLValue::integer(0),
        SQLValue::null(),
        SQLValue::text(pick(language, app.uk, app.en)),
    };
    // A row that fails to decode is left out. The panel screen pairs this result with clipList()
    // by index, so every row has to decode for sources to match their clips.
    if (auto decoded = clip::ClipItemRow::fromRow(row)) rows.push_back(std::move(*decoded));
  }
  return rows;
}

// Counts the clips of each application and returns the most used first, at most `limit` of them.
// With the present clips and a limit of 3: firefox-esr (2), org.gnome.Notes (2), then code (1),
// first by id among those with one clip.
std::vector<ScreenFixtures::KnownSource> ScreenFixtures::knownSources(ScreenLanguage language, std::size_t limit) {
  std::map<std::string, std::int64_t> hits;
  for (const auto& item : clipList()) ++hits[apps()[item.app].bundleID];
  std::vector<KnownSource> out;
  for (const auto& [id, count] : hits) out.push_back({id, name(id, language).value_or(id), count});
  std::stable_sort(out.begin(), out.end(), [](const KnownSource& a, const KnownSource& b) {
    return a.hits != b.hits ? a.hits > b.hits : a.bundleID < b.bundleID;
  });
  // Cut only after sorting, so the least used sources are the ones dropped.
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::string ScreenFixtures::preview(ScreenLanguage language) {
  return pick(language, clipList().front().uk, clipList().front().en).value_or("");
}

// Starts from the shipped defaults and gives four applications one rule state each, all different.
keytap::ProfileTable ScreenFixtures::profiles() {
  keytap::ProfileTable table(keytap::ProfileTable::shippedDefaults(), {});
  const std::pair<const char*, keytap::AppRuleState> rules[] = {
      {"firefox-esr", keytap::AppRuleState::autoApply},
      {"org.gnome.Notes", keytap::AppRuleState::hints},
      {"org.gnome.Geary", keytap::AppRuleState::manual},
      {"org.telegram.desktop", keytap::AppRuleState::off},
  };
  for (const auto& [id, state] : rules) {
    // The change is worked out against the application's shipped policy, and only a change of kind
    // `set` is written; for any other kind the table keeps its default.
    const auto change = keytap::AppRules::change(state, table.shippedPolicy(id));
    if (change.kind == keytap::AppRules::Change::Kind::set) table.set(change.bits, id);
  }
  return table;
}

// The word before is the one after typed with the other layout active: the keys of "привіт" give
// "ghbdsn" on a US layout.
app::CorrectionHUDModel ScreenFixtures::hint(ScreenLanguage language) {
  app::CorrectionHUDModel model;
  model.kind = app::CorrectionHUDModel::Kind::hint;
  model.before = language == ScreenLanguage::uk ? "ghbdsn" : "руддщ";
  model.after = language == ScreenLanguage::uk ? "привіт" : "hello";
  // For a hint this field carries the chord that makes the correction; applied() replaces it with
  // the undo chord.
  model.undoChord = app::HotkeyID::correct.defaultBinding();
  return model;
}

// Starts from hint(), so both plates show the same pair of words and an edit there changes this
// one too.
app::CorrectionHUDModel ScreenFixtures::applied(ScreenLanguage language) {
  app::CorrectionHUDModel model = hint(language);
  model.kind = app::CorrectionHUDModel::Kind::applied;
  model.undoChord = app::HotkeyID::undoCorrection.defaultBinding();
  model.exceptionChord = app::HotkeyID::neverCorrectWord.defaultBinding();
  return model;
}

std::vector<layout::LayoutTable> ScreenFixtures::layouts() {
  std::vector<layout::LayoutTable> tables;
  for (const auto id : {layout::InputSourceID::us, layout::InputSourceID::ukrainianModern}) {
    // Both maps are empty: these tables carry an id but translate no keys.
    tables.emplace_back(std::string(id), 40, layout::LayoutTable::ForwardMap{}, layout::LayoutTable::ReverseMap{});
  }
  return tables;
}

std::vector<layout::InstalledLayout> ScreenFixtures::installedLayouts() {
  return {{std::string(layout::InputSourceID::us), "English (US)", {}, true, true},
          {std::string(layout::InputSourceID::ukrainianModern), "Ukrainian (WinKeys)", {}, false, true},
          {"xkb:de", "German", {}, true, true}};
}

std::vector<layout::ExceptionRow> ScreenFixtures::exceptions() {
  // Three days before now, in milliseconds.
  const std::int64_t at = now() - 3 * 86'400'000;
  // Unchecked like uuid(): the word must be one that fromString accepts.
  const auto key = [](const char* word) { return *layout::ExceptionKey::fromString(word); };
  return {layout::ExceptionRow::hardSkip(key("ghbdsn"), "", std::string("ghbdsn"), at),
          layout::ExceptionRow::hardSkip(key("iphone"), "org.gnome.Terminal", std::string("iphone"), at),
          layout::ExceptionRow::hardSkip(key("nfr"), "org.telegram.desktop", std::string("nfr"), at),
          layout::ExceptionRow::makeBias(key("ok"), "", 0.4, 2, at)};
}

// Only the titles depend on the language; ids and steps are the same in both.
std::vector<transform::TransformChain> ScreenFixtures::chains(ScreenLanguage language) {
  const bool uk = language == ScreenLanguage::uk;
  return {
      {uuid("00000000-0000-4000-8000-000000000101"),
       uk ? "Табуляції в коми" : "Tabs to commas",
       {transform::TransformStep::split("\\t"), transform::TransformStep::join(", ")}},
      {uuid("00000000-0000-4000-8000-000000000102"),
       uk ? "Охайний JSON" : "Tidy JSON",
       {transform::TransformStep::builtin(transform::BuiltinRecipe::jsonPretty)}},
      {uuid("00000000-0000-4000-8000-000000000103"),
       uk ? "Сховати номери" : "Hide numbers",
       {transform::TransformStep::replace("#\\d+", "#…", false),
        transform::TransformStep::builtin(transform::BuiltinRecipe::collapseSpaces)}},
  };
}

// Placeholders in braces are left as written; nothing here fills them in.
std::vector<transform::Snippet> ScreenFixtures::snippets(ScreenLanguage language) {
  const bool uk = language == ScreenLanguage::uk;
  return {
      {uuid("00000000-0000-4000-8000-000000000201"), uk ? "Вітання" : "Greeting",
       uk ? "Доброго дня, {name}!\n\nДякую за лист від {date}.\n{cursor}\n\nЗ повагою,\nОлена"
          : "Dear {name},\n\nthank you for your letter of {date}.\n{cursor}\n\nKind regards,\nOlena"},
      {uuid("00000000-0000-4000-8000-000000000202"), uk ? "Адреса" : "Address",
       uk ? "вул. Хрещатик, 12, Київ" : "12 Khreshchatyk St, Kyiv"},
      {uuid("00000000-0000-4000-8000-000000000203"), uk ? "Підпис" : "Signature", "— Olena, {clipboard}"},
  };
}

// Fixed figures, not totals of clips(), so they stay put when the sample clips change.
app::ClipboardUsage ScreenFixtures::usage() { return {1284, 48'351'232}; }

}  // namespace morvelt::ui
