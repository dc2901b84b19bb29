/*
 * Turns each typed setting into JSON text and back over a shared key-to-text store. A getter
 * fetches the text, parses it in decode(), checks its type and falls back to a default; text that
 * is present but unusable also passes through ignored(), which logs it. Setters serialise the
 * value and hand it to write(). No decoded value is kept between calls, so a change of one hot key
 * reads the whole map, edits it and writes it back.
 */
#include "MorveltApp/Core/Settings/Settings.h"

#include <algorithm>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "MorveltApp/Core/Log/DiagnosticLog.h"

namespace morvelt::app {
namespace {

// A value under the key that the setting cannot take (no JSON, the wrong type, a name of
// nothing): the setting reads as its default, and the log says so once for each text the key
// holds (settings are read again at every use).
void ignored(SettingsStore& store, LogLiteral key) {
  static std::mutex mutex;
  // Keys are held as views, so their text must outlive the process's last call; the Settings::Key
  // constants do. Values are copied. A bad text that returns after a different one is not logged a
  // second time.
  static std::set<std::pair<std::string_view, std::string>, std::less<>> logged;
  const auto text = store.data(key.view());
  if (!text) return;
  {
    // The lock covers only the set; the log line is written after it is released.
    std::lock_guard lock(mutex);
    if (!logged.emplace(key.view(), *text).second) return;
  }
  DiagnosticLog::write(LogLine("settings.defaulted", {LogField::word("key", key)}), DiagnosticLog::Channel::correction,
                       DiagnosticLog::Level::error);
}

// The stored value as JSON, or nothing when the key holds nothing or no JSON.
std::optional<nlohmann::json> decode(SettingsStore& store, LogLiteral key) {
  const auto text = store.data(key.view());
  if (!text) return std::nullopt;
  // With exceptions off, a syntax error comes back as a discarded value, tested below.
  auto value = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) {
    ignored(store, key);
    return std::nullopt;
  }
  return value;
}

// Relies on T's JSON conversion to reject a wrong shape by throwing a library exception; other
// exception types pass through to the caller.
template <class T>
std::optional<T> decodeAs(SettingsStore& store, LogLiteral key) {
  const auto value = decode(store, key);
  if (!value) return std::nullopt;
  try {
    return value->get<T>();
  } catch (const nlohmann::json::exception&) {
    ignored(store, key);
    return std::nullopt;
  }
}

// No coercion: a stored 1 or "true" is logged and gives nothing, so the caller's default applies.
std::optional<bool> decodeBool(SettingsStore& store, LogLiteral key) {
  const auto value = decode(store, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) {
    ignored(store, key);
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<std::string> decodeString(SettingsStore& store, LogLiteral key) {
  const auto value = decode(store, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    ignored(store, key);
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<layout::AggressivenessLevel> levelWithID(std::string_view id) {
  for (const auto& level : layout::AggressivenessLevel::all()) {
    if (level.id == id) return level;
  }
  return std::nullopt;
}

}  // namespace

const std::array<std::pair<std::string_view, std::string_view>, 4>& Settings::legacyNames() {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> names{{
      {"Вручну", "manual"},
      {"Обережний", "cautious"},
      {"Збалансований", "balanced"},
      {"Наполегливий", "eager"},
  }};
  return names;
}

Settings::Settings(std::shared_ptr<SettingsStore> store, layout::AggressivenessLevel defaultLevel,
                   clip::RetentionPolicy retentionCeiling)
    : store_(std::move(store)), defaultLevel_(std::move(defaultLevel)), retentionCeiling_(retentionCeiling) {}

// The store treats an empty optional as removal, and this passes a string each time, so setters
// never remove a key. Clearing all hot-key overrides, for example, stores {}.
void Settings::write(std::string_view key, std::string json) { store_->set(std::move(json), key); }

layout::AggressivenessLevel Settings::level() const {
  const auto stored = decodeString(*store_, Key::level.data());
  if (!stored) return defaultLevel_;
  // Identifiers are tried first. A stored "Збалансований" matches none, so the loop below maps it
  // to "balanced" and looks that up instead. The stored text stays as it is until setLevel()
  // writes an identifier.
  if (auto level = levelWithID(*stored)) return *level;
  for (const auto& [name, id] : legacyNames()) {
    if (name == *stored) {
      if (auto level = levelWithID(id)) return *level;
    }
  }
  ignored(*store_, Key::level.data());
  return defaultLevel_;
}

void Settings::setLevel(const layout::AggressivenessLevel& level) {
  write(Key::level, nlohmann::json(level.id).dump());
}

ModuleChoice Settings::modules() const {
  return decodeAs<ModuleChoice>(*store_, Key::modules.data()).value_or(ModuleChoice::both).sanitised();
}

void Settings::setModules(ModuleChoice modules) { write(Key::modules, nlohmann::json(modules.sanitised()).dump()); }

std::set<std::string> Settings::excludedLayouts() const {
  const auto value = decode(*store_, Key::excludedLayouts.data());
  if (!value) return {};
  // All or nothing, unlike the hot keys: ["a", 3] is logged and excludes no layout. An empty array
  // passes the check and gives an empty set without a log line.
  if (!value->is_array() || !std::ranges::all_of(*value, [](const auto& element) { return element.is_string(); })) {
    ignored(*store_, Key::excludedLayouts.data());
    return {};
  }
  std::set<std::string> layouts;
  for (const auto& element : *value) layouts.insert(element.get<std::string>());
  return layouts;
}

// dump() throws on a string that is not valid UTF-8, before the store is touched.
void Settings::setExcludedLayouts(const std::set<std::string>& layouts) {
  write(Key::excludedLayouts, nlohmann::json(layouts).dump());
}

std::map<HotkeyID, HotkeyBinding> Settings::hotkeyOverrides() const {
  const auto value = decode(*store_, Key::hotkeys.data());
  if (!value) return {};
  if (!value->is_object()) {
    ignored(*store_, Key::hotkeys.data());
    return {};
  }
  std::map<HotkeyID, HotkeyBinding> overrides;
  for (const auto& [name, chord] : value->items()) {
    // Each member stands alone: one the program cannot read does not cost the user the others.
    const auto id = HotkeyID::fromRaw(name);
    auto binding = id ? HotkeyBinding::fromJson(chord) : std::nullopt;
    if (binding) {
      overrides.insert_or_assign(*id, *binding);
    } else {
      // Several bad members still give one log line, because ignored() compares the key's whole
      // text.
      ignored(*store_, Key::hotkeys.data());
    }
  }
  return overrides;
}

// Builds the object from nothing, so whatever is absent from the map disappears from the stored
// value.
void Settings::setHotkeyOverrides(const std::map<HotkeyID, HotkeyBinding>& overrides) {
  auto object = nlohmann::json::object();
  for (const auto& [id, binding] : overrides) object[std::string(id.rawValue())] = binding;
  write(Key::hotkeys, object.dump());
}

HotkeyBinding Settings::binding(HotkeyID id) const {
  const auto overrides = hotkeyOverrides();
  const auto found = overrides.find(id);
  return found == overrides.end() ? id.defaultBinding() : found->second;
}

void Settings::setBinding(std::optional<HotkeyBinding> binding, HotkeyID id) {
  auto overrides = hotkeyOverrides();
  // A chord equal to the default is not stored, so binding() goes on answering with
  // defaultBinding() for that action.
  if (!binding || *binding == id.defaultBinding()) {
    overrides.erase(id);
  } else {
    overrides.insert_or_assign(id, *binding);
  }
  setHotkeyOverrides(overrides);
}

SearchEngine Settings::searchEngine() const {
  const auto stored = decodeString(*store_, Key::searchEngine.data());
  if (!stored) return SearchEngine::google;
  // The qualifier is needed: inside the class the plain name finds this member function, not the
  // free one that looks up an engine by its stored name.
  if (auto engine = app::searchEngine(*stored)) return *engine;
  ignored(*store_, Key::searchEngine.data());
  return SearchEngine::google;
}

void Settings::setSearchEngine(SearchEngine engine) {
  write(Key::searchEngine, nlohmann::json(std::string(rawValue(engine))).dump());
}

bool Settings::liveCorrectionOptedIn() const {
  return decodeBool(*store_, Key::liveCorrectionOptIn.data()).value_or(false);
}

void Settings::setLiveCorrectionOptedIn(bool on) { write(Key::liveCorrectionOptIn, nlohmann::json(on).dump()); }

bool Settings::declinedMoveToApplications() const {
  return decodeBool(*store_, Key::declinedMove.data()).value_or(false);
}

void Settings::setDeclinedMoveToApplications(bool declined) {
  write(Key::declinedMove, nlohmann::json(declined).dump());
}

bool Settings::onboardingCompleted() const { return decodeBool(*store_, Key::onboarding.data()).value_or(false); }

void Settings::setOnboardingCompleted(bool completed) { write(Key::onboarding, nlohmann::json(completed).dump()); }

// Clamping on read as well covers values that did not come through setRetention(), such as an
// edited settings file or one written under a higher ceiling.
clip::RetentionPolicy Settings::retention() const {
  return decodeAs<clip::RetentionPolicy>(*store_, Key::retention.data())
      .value_or(retentionCeiling_)
      .clamped(retentionCeiling_);
}

void Settings::setRetention(const clip::RetentionPolicy& policy) {
  write(Key::retention, nlohmann::json(policy.clamped(retentionCeiling_)).dump());
}

// Tests for presence only: a stored false under the declined-move key counts. The search engine,
// live correction and onboarding keys are not among those asked.
bool Settings::hasPriorState() const {
  for (std::string_view key : priorStateKeys) {
    if (store_->data(key)) return true;
  }
  return false;
}

}  // namespace morvelt::app
