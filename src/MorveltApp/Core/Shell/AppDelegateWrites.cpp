// The rules write chain: every write the running application makes to the rules database
// (learned exceptions, profiles, transform chains, snippets) runs on one worker, in call
// order, each after the previous one has finished. Saves are whole-set: each writes the
// complete set of its kind as it was when the save was asked for.

#include "MorveltApp/Core/Failures/FailureText.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"
#include "MorveltApp/Core/Shell/AppDelegate.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

// Why a whole-set save is not even queued: the stored set did not load, and writing the set
// held in memory would erase it.
std::string notOverwritten() {
  return l10n::localized(textDomain, "the saved rules did not load, so they are not overwritten");
}

// A whole-set save not even queued, told in the log as on the status line.
void logRefused(LogLiteral what) {
  DiagnosticLog::write(LogLine("rules.refused", {LogField::word("step", "save"), LogField::word("what", what),
                                                 LogField::word("reason", "notLoaded")}),
                       DiagnosticLog::Channel::correction, DiagnosticLog::Level::error);
}

}  // namespace

void AppDelegate::enqueue(std::function<void()> work) { writes_.async(std::move(work)); }

void AppDelegate::writeFailed(LogLiteral what, std::string text, std::vector<LogField> detail) {
  std::vector<LogField> fields{LogField::word("step", "save"), LogField::word("cause", what)};
  for (auto& field : detail) fields.push_back(std::move(field));
  DiagnosticLog::write(LogLine("rules.failed", std::move(fields)), DiagnosticLog::Channel::correction,
                       DiagnosticLog::Level::error);
  lastResult_ = std::move(text);
  refreshMenu();
}

void AppDelegate::saveRules() {
  if (!store_) return;
  if (rulesLoad_ == SetLoad::failed) {
    logRefused("exceptions");
    lastResult_ = l10n::localizedFormat(textDomain, "rules were not saved: %@", {notOverwritten()});
    return;
  }
  // Before the stored rows have loaded, the rows in memory are not the whole set yet.
  if (rulesLoad_ != SetLoad::loaded) return;
  enqueue([store = store_, rows = exceptions_->rows(), hop = hop_, self = weak()] {
    auto saved = store->save(rows);
    if (saved) return;
    hop.post([self, fault = saved.error().fault, code = saved.error().code] {
      if (auto app = self.lock()) {
        app->writeFailed("exceptions",
                         l10n::localizedFormat(textDomain, "rules were not saved: %@", {FailureText::storage(fault)}),
                         FailureText::logFields(fault, code));
      }
    });
  });
}

void AppDelegate::saveProfiles() {
  if (!profileStore_) return;
  if (profilesLoad_ == SetLoad::failed) {
    logRefused("profiles");
    lastResult_ = l10n::localizedFormat(textDomain, "profiles were not saved: %@", {notOverwritten()});
    return;
  }
  if (profilesLoad_ != SetLoad::loaded) return;
  enqueue([store = profileStore_, entries = profiles_.overrides(), hop = hop_, self = weak()] {
    auto saved = store->save(entries);
    if (saved) return;
    hop.post([self, fault = saved.error().fault, code = saved.error().code] {
      if (auto app = self.lock()) {
        app->writeFailed(
            "profiles", l10n::localizedFormat(textDomain, "profiles were not saved: %@", {FailureText::storage(fault)}),
            FailureText::logFields(fault, code));
      }
    });
  });
}

LibrarySaveOutcome AppDelegate::saveSnippets(std::vector<transform::Snippet> snippets) {
  const LibrarySaveOutcome outcome = snippetLibrary().save(std::move(snippets));
  // An open history panel shows the library as it is now.
  if (outcome.kind == LibrarySaveOutcome::Kind::accepted && panel_) panel_->snippetsChanged();
  return outcome;
}

}  // namespace morvelt::app
