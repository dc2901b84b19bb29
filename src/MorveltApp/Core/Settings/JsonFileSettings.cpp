/*
 * Keeps the settings object in memory in step with its file. Every data() and set() call first
 * compares the file's signature with the one last loaded and reloads on a difference; set() then
 * writes the whole object back. A file that does not load is moved aside, or, if that fails, left
 * in place with saving blocked. Failures are recorded under the mutex, and report() logs them and
 * calls the handler after it is released.
 */
#include "MorveltApp/Core/Settings/JsonFileSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "MorveltApp/Core/Failures/FailureText.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Paths.h"
#include "Platform/Base/TextFile.h"

namespace morvelt::app {
namespace {

using Flaw = JsonFileSettings::Failure::Flaw;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The members of an object's JSON text that the parser has already accepted: each key, decoded,
// with its value's text as it stands in the file. A key given twice keeps its last value, as
// the parser keeps it.
std::map<std::string, std::string, std::less<>> membersAsWritten(std::string_view text) {
  // The scan does no checking of its own and relies on text that parseObject() has accepted; hence
  // it can step over the colon unseen.
  std::map<std::string, std::string, std::less<>> members;
  // A UTF-8 byte order mark takes three bytes and comes before the opening brace.
  std::size_t i = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  auto skipBlanks = [&] {
    while (i < text.size() && blank(text[i])) ++i;
  };
  // From the opening quote to just past the closing one.
  auto skipString = [&] {
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      // Steps over the escaped character too, so the quote in \" does not end the string.
      if (text[i] == '\\') ++i;
    }
    ++i;
  };
  skipBlanks();
  if (i >= text.size() || text[i] != '{') return members;
  ++i;
  while (i < text.size()) {
    skipBlanks();
    if (i >= text.size() || text[i] == '}') break;
    if (text[i] == ',') {
      ++i;
      continue;
    }
    const std::size_t keyAt = i;
    skipString();
    const auto key = nlohmann::json::parse(text.substr(keyAt, i - keyAt), nullptr, false);
    skipBlanks();
    ++i;  // the colon
    skipBlanks();
    const std::size_t valueAt = i;
    // Counts open brackets inside the value. In {"a": [1, 2], "b": 3} the comma after 1 is at
    // depth 1 and is kept, so a's text is [1, 2]; b's value ends at the closing brace met at depth
    // 0.
    std::size_t depth = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '"') {
        // Strings are skipped whole, so brackets and commas inside them do not count; at depth 0
        // the string is the entire value.
        skipString();
        if (depth == 0) break;
        continue;
      }
      if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        if (depth == 0) break;
        if (--depth == 0) {
          ++i;
          break;
        }
      } else if (depth == 0 && (c == ',' || blank(c))) {
        break;
      }
      ++i;
    }
    if (key.is_string()) members[key.get<std::string>()] = std::string(text.substr(valueAt, i - valueAt));
  }
  return members;
}

// The file's JSON object, parsed without going deeper than the limit.
Result<nlohmann::json, Flaw> parseObject(const std::string& text) {
  bool tooDeep = false;
  auto parsed = nlohmann::json::parse(
      text,
      [&tooDeep](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        // The outermost container is reported at depth 0, so at most maximumDepth containers can
        // nest, that one included.
        if (opens && static_cast<std::size_t>(depth) >= JsonFileSettings::maximumDepth) {
          // What is inside is read over and dropped, never built.
          tooDeep = true;
          return false;
        }
        return true;
      },
      /*allow_exceptions=*/false);
  // Syntax comes first: text that is both malformed and too deep counts as notJson.
  if (parsed.is_discarded()) return fail(Flaw::notJson);
  if (tooDeep) return fail(Flaw::tooDeep);
  if (!parsed.is_object()) return fail(Flaw::notAnObject);
  return parsed;
}

}  // namespace

std::string JsonFileSettings::Failure::describe() const {
  switch (kind) {
    case Case::setAside:
      return l10n::localizedFormat(textDomain, "settings did not load: the file is kept as %@",
                                   {keptAs.filename().string()});
    case Case::cannotSetAside:
      return l10n::localizedFormat(textDomain, "settings did not load and are not saved: %@",
                                   {FailureText::storage(storageFaultOfErrno(errnoValue))});
    case Case::cannotWrite:
      return l10n::localizedFormat(textDomain, "settings were not saved: %@",
                                   {FailureText::storage(storageFaultOfErrno(errnoValue))});
    // An empty text keeps this failure away from the handler; report() still logs it.
    case Case::notJson: return {};
  }
  return {};
}

std::filesystem::path JsonFileSettings::standardPath() { return paths::xdgConfigHome() / "morvelt" / "settings.json"; }

JsonFileSettings::JsonFileSettings(std::filesystem::path file) : path_(std::move(file)) {}

std::optional<JsonFileSettings::Failure> JsonFileSettings::lastFailure() const {
  std::lock_guard lock(mutex_);
  return lastFailure_;
}

void JsonFileSettings::setFailureHandler(FailureHandler handler) {
  std::optional<Failure> pending;
  {
    std::lock_guard lock(mutex_);
    handler_ = handler;
    pending = lastFailure_;
  }
  // Already in the log; only the status text is owed.
  if (pending && handler) {
    if (auto text = pending->describe(); !text.empty()) handler(text);
  }
}

std::optional<std::string> JsonFileSettings::data(std::string_view key) {
  std::optional<std::string> value;
  {
    std::lock_guard lock(mutex_);
    refresh();
    // Gives the value in compact form, not with the spacing it has in the file.
    if (const auto found = object_.find(key); found != object_.end()) value = found->dump();
  }
  report();
  return value;
}

void JsonFileSettings::set(std::optional<std::string> json, std::string_view key) {
  {
    std::lock_guard lock(mutex_);
    // Reloading first puts the change on top of what another process may have written since;
    // otherwise save() would overwrite that with old values.
    refresh();
    const auto found = object_.find(key);
    bool changed = true;
    if (json) {
      auto value = nlohmann::json::parse(*json, nullptr, /*allow_exceptions=*/false);
      if (value.is_discarded()) {
        // Text that does not parse leaves the stored value and the file untouched.
        failed({Failure::Case::notJson, 0, Flaw::none, {}});
        changed = false;
      } else if (found != object_.end() && *found == value) {
        // Parsed values are compared, so a difference in spacing or in the order of object keys
        // causes no write.
        changed = false;
      } else {
        object_[std::string(key)] = std::move(value);
      }
    } else if (found == object_.end()) {
      changed = false;
    } else {
      object_.erase(found);
    }
    if (changed) {
      // text() prefers the text as read, so a stale entry here would bring the old value back into
      // the file.
      if (const auto read = read_.find(key); read != read_.end()) read_.erase(read);
      save();
    }
  }
  report();
}

// A missing file is a normal answer, the default signature; nullopt means that stat failed for
// another reason, left in `errnoValue`.
std::optional<JsonFileSettings::Signature> JsonFileSettings::signature(int& errnoValue) const {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    errnoValue = errno;
    if (errnoValue == ENOENT || errnoValue == ENOTDIR) return Signature{};
    return std::nullopt;
  }
  Signature s;
  s.exists = true;
  s.device = static_cast<std::uint64_t>(info.st_dev);
  s.inode = static_cast<std::uint64_t>(info.st_ino);
  s.size = static_cast<std::int64_t>(info.st_size);
  s.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  s.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return s;
}

void JsonFileSettings::refresh() {
  int errnoValue = 0;
  const auto current = signature(errnoValue);
  if (!current) {
    // The file is there but cannot even be looked at: like an unreadable one.
    setAside(Signature{true, 0, 0, -1, 0, 0}, Flaw::unreadable);
    return;
  }
  if (loaded_ && *loaded_ == *current) return;
  load(*current);
}

void JsonFileSettings::load(const Signature& signature) {
  // A changed file gets a new chance: the block on saving is lifted here and set again only if
  // this one cannot be moved aside.
  keepFile_ = false;
  read_.clear();
  if (!signature.exists) {
    object_ = nlohmann::json::object();
    loaded_ = signature;
    return;
  }
  if (static_cast<std::uintmax_t>(signature.size) > maximumBytes) {
    setAside(signature, Flaw::tooLarge);
    return;
  }
  // The limit is passed again because the file may have grown since its size was taken.
  const auto text = files::readIfPresent(path_, maximumBytes);
  if (!text.ok()) {
    setAside(signature, Flaw::unreadable);
    return;
  }
  if (!text.value()) {  // gone between the look and the read
    object_ = nlohmann::json::object();
    loaded_ = Signature{};
    return;
  }
  auto parsed = parseObject(*text.value());
  if (!parsed) {
    setAside(signature, parsed.error());
    return;
  }
  object_ = std::move(parsed).value();
  read_ = membersAsWritten(*text.value());
  // This signature was taken before the read, so a write in between shows up as a difference at
  // the next refresh().
  loaded_ = signature;
}

void JsonFileSettings::setAside(const Signature& signature, Failure::Flaw flaw) {
  object_ = nlohmann::json::object();
  read_.clear();
  const auto aside = files::setAside(path_);
  if (aside) {
    keepFile_ = false;
    // With the file moved away the path counts as absent, so the next save() creates a new one.
    loaded_ = Signature{};
    failed({Failure::Case::setAside, 0, flaw, aside.value()});
    return;
  }
  // The bad file stays where it is, and nothing is written over it; it is looked at again
  // when it changes.
  keepFile_ = true;
  // Kept apart from lastFailure_ so that save() can report it again for each change it refuses.
  keptFailure_ = Failure{Failure::Case::cannotSetAside, aside.error(), flaw, {}};
  // Size -1 is the mark refresh() sets when stat failed. Leaving loaded_ empty then forces another
  // try at each call, while a real signature holds off the retry until the file changes.
  loaded_ = signature.size >= 0 ? std::optional<Signature>(signature) : std::nullopt;
  Failure failure = keptFailure_;
  // A file that cannot even be looked at is tried again at every read: said once.
  if (lastFailure_ != failure) failed(std::move(failure));
}

// Members not changed since the load go out exactly as read, so a number written 1.50 stays 1.50.
// The order is that of object_, sorted by key, not that of the file.
std::string JsonFileSettings::text() const {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : object_.items()) {
    out += first ? "\n  " : ",\n  ";
    first = false;
    out += nlohmann::json(key).dump();
    out += ": ";
    if (const auto read = read_.find(key); read != read_.end()) {
      out += read->second;
      continue;
    }
    // One level in: the member's own lines move two places right (a JSON text holds no line
    // feed inside its strings).
    for (const char c : value.dump(2)) {
      out += c;
      if (c == '\n') out += "  ";
    }
  }
  // Without members the result is "{}" and a line feed.
  out += first ? "}\n" : "\n}\n";
  return out;
}

// Runs with the mutex held. When it fails, the change stays in object_ and is served by data()
// until the next reload.
void JsonFileSettings::save() {
  if (keepFile_) {
    failed(keptFailure_);
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  if (ec) {
    failed({Failure::Case::cannotWrite, ec.value(), Flaw::none, {}});
    return;
  }
  std::string contents;
  try {
    // Serializing throws on a string that is not valid UTF-8, and set() does not check its key for
    // that.
    contents = text();
  } catch (const nlohmann::json::exception&) {
    failed({Failure::Case::cannotWrite, 0, Flaw::none, {}});
    return;
  }
  // Cleared so that an older error is not reported as the cause; a true result from the call below
  // means failure.
  errno = 0;
  if (files::replace(path_, contents)) {
    failed({Failure::Case::cannotWrite, errno, Flaw::none, {}});
    return;
  }
  int errnoValue = 0;
  // Taking the new signature keeps the next refresh() from reloading what was just written. If
  // stat fails, loaded_ becomes empty and the file is read again.
  loaded_ = signature(errnoValue);
}

// The caller holds the mutex. lastFailure_ stays for lastFailure() and for a handler set later,
// while unreported_ is emptied by report().
void JsonFileSettings::failed(Failure failure) {
  lastFailure_ = failure;
  unreported_ = std::move(failure);
}

void JsonFileSettings::report() {
  std::optional<Failure> failure;
  FailureHandler handler;
  {
    std::lock_guard lock(mutex_);
    // Taking the failure out under the lock means that only one thread reports it.
    failure = std::exchange(unreported_, std::nullopt);
    if (failure) handler = handler_;
  }
  if (!failure) return;
  std::vector<LogField> fields{LogField::caseName("failure", failure->kind)};
  if (failure->flaw != Flaw::none) fields.push_back(LogField::caseName("flaw", failure->flaw));
  // An errnoValue of 0 means that no system error is known, so the field is left out.
  if (failure->errnoValue != 0) fields.push_back(LogField::errnoName("error", failure->errnoValue));
  DiagnosticLog::write(LogLine("settings.failed", std::move(fields)), DiagnosticLog::Channel::correction,
                       DiagnosticLog::Level::error);
  if (!handler) return;
  if (auto text = failure->describe(); !text.empty()) handler(text);
}

std::string_view caseName(JsonFileSettings::Failure::Case kind) noexcept {
  switch (kind) {
    case JsonFileSettings::Failure::Case::setAside: return "setAside";
    case JsonFileSettings::Failure::Case::cannotSetAside: return "cannotSetAside";
    case JsonFileSettings::Failure::Case::notJson: return "notJson";
    case JsonFileSettings::Failure::Case::cannotWrite: return "cannotWrite";
  }
  return "?";
}

std::string_view caseName(JsonFileSettings::Failure::Flaw flaw) noexcept {
  switch (flaw) {
    case Flaw::none: return "none";
    // report() leaves the flaw field out for `none`, so this name does not reach its log line.
    case Flaw::unreadable: return "unreadable";
    case Flaw::tooLarge: return "tooLarge";
    case Flaw::notJson: return "notJson";
    case Flaw::tooDeep: return "tooDeep";
    case Flaw::notAnObject: return "notAnObject";
  }
  return "?";
}

}  // namespace morvelt::app
