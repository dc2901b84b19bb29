// The application object's fields: what it makes at creation, what it makes on first use,
// and the process-wide values it shows.

#include "MorveltApp/Core/Shell/AppDelegate.h"

#include "MorveltApp/Core/Failures/FailureText.h"

#include <sys/stat.h>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include "MorveltApp/Core/About/AboutInfo.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Paths.h"

namespace morvelt::app {

std::shared_ptr<AppDelegate> AppDelegate::make(AppEnvironment environment, ProcessValues values) {
  return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(environment), std::move(values)));
}

AppDelegate::AppDelegate(AppEnvironment environment, ProcessValues values)
    : env_(std::move(environment)),
      values_(std::move(values)),
      hop_(env_.mainLoop),
      level_(layout::AggressivenessLevel::defaultLevel()),
      userKeyDowns_(std::make_shared<keytap::UserKeyDowns>()),
      lastResult_(l10n::localized(textDomain, "starting…")),
      exceptions_(std::make_shared<layout::ExceptionIndex>()),
      tracker_(env_.bundleID),
      profiles_(keytap::ProfileTable::shippedDefaults(), {}),
      recentApps_(env_.bundleID),
      secureInput_(env_.secureInput),
      frontmostSlot_(std::make_shared<keytap::FrontmostSlot>()),
      inputSourceSlots_(std::make_shared<keytap::InputSourceSlots>()),
      scopeTable_(std::make_shared<keytap::ScopeTable>()) {}

AppDelegate::~AppDelegate() {
  // Results still on their way from other threads are dropped from here on.
  hop_.close();
  if (layoutObserver_) layoutObserver_->stop();
}

// MARK: Process values

std::string AppDelegate::buildStamp(const std::optional<std::string>& commit, const std::filesystem::path& executable,
                                    const std::string& language) {
  if (commit && !commit->empty()) return *commit;
  struct stat info {};
  if (executable.empty() || ::stat(executable.c_str(), &info) != 0) return "?";
  // Day of the month without a leading zero, abbreviated month, 24-hour time, in the language
  // of the interface and the local time zone.
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8("d MMM HH:mm"), icu::Locale(language.c_str()), status);
  if (U_FAILURE(status)) return "?";
  icu::UnicodeString text;
  format.format(static_cast<UDate>(info.st_mtim.tv_sec) * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out.empty() ? std::string("?") : out;
}

const std::string& AppDelegate::buildStamp() {
  static const std::string stamp = buildStamp(AboutInfo::buildCommit(), paths::executablePath(),
                                              l10n::interfaceLanguage());
  return stamp;
}

std::string AppDelegate::appBuild() { return std::string(AboutInfo::buildNumber()); }

// MARK: Objects made on first use

Settings& AppDelegate::settings() {
  if (!settings_) {
    settings_ = std::make_unique<Settings>(env_.settings, layout::AggressivenessLevel::balanced(),
                                           Settings::standardRetentionCeiling());
    // A settings file that could not be read or written is said in the status line (the
    // store has logged it). The store may meet it inside a read of the menu's own rebuild.
    if (env_.settings) {
      env_.settings->setFailureHandler([hop = hop_, self = weak()](const std::string& text) {
        hop.post([self, text] {
          auto app = self.lock();
          if (!app) return;
          app->reportFailure(text);
          app->refreshMenu();
        });
      });
    }
  }
  return *settings_;
}

void AppDelegate::reportFailure(std::string text) {
  reportedFailure_ = text;
  lastResult_ = std::move(text);
}

TransformLibrary& AppDelegate::transformLibrary() {
  if (!transformLibrary_) {
    auto self = weak();
    transformLibrary_ = std::make_unique<TransformLibrary>(
        [self](TransformLibrary::Work work) {
          if (auto app = self.lock()) app->enqueue(std::move(work));
        },
        [self](const std::string& text) {
          if (auto app = self.lock()) app->setLastResult(text);
        },
        [this](TransformLibrary::Work work) { engineWork_.async(std::move(work)); },
        [hop = hop_](TransformLibrary::Work work) { hop.post(std::move(work)); });
    // The settings window, once it exists, refreshes its chain list here too.
    transformLibrary_->onLoad = [self](const std::vector<transform::TransformChain>&) {
      auto app = self.lock();
      if (!app) return;
      if (app->preferences_) app->preferences_->transformsLoaded();
      app->transformsSettled();
    };
    transformLibrary_->onUnreadable = [self] {
      auto app = self.lock();
      if (!app) return;
      if (app->preferences_) app->preferences_->transformsUnreadable();
      app->transformsSettled();
    };
    transformLibrary_->onWriteFailed = [self](const std::string& text, const LibraryStoreFailure& failure) {
      if (auto app = self.lock()) {
        app->writeFailed("transforms", text, FailureText::logFields(failure.fault(), failure.code()));
      }
    };
  }
  return *transformLibrary_;
}

SnippetLibrary& AppDelegate::snippetLibrary() {
  if (!snippetLibrary_) {
    auto self = weak();
    snippetLibrary_ = std::make_unique<SnippetLibrary>(
        [self](SnippetLibrary::Work work) {
          if (auto app = self.lock()) app->enqueue(std::move(work));
        },
        [self](const std::string& text) {
          if (auto app = self.lock()) app->setLastResult(text);
        },
        [this](SnippetLibrary::Work work) { engineWork_.async(std::move(work)); },
        [hop = hop_](SnippetLibrary::Work work) { hop.post(std::move(work)); });
    snippetLibrary_->onWriteFailed = [self](const std::string& text, const LibraryStoreFailure& failure) {
      if (auto app = self.lock()) {
        app->writeFailed("snippets", text, FailureText::logFields(failure.fault(), failure.code()));
      }
    };
    // The settings window's snippet editor and the history panel, once they exist, take the
    // loaded snippets here too.
    snippetLibrary_->onLoad = [self](const std::vector<transform::Snippet>& snippets) {
      auto app = self.lock();
      if (!app) return;
      if (app->preferences_) app->preferences_->adoptStoredSnippets(snippets);
      if (app->panel_) app->panel_->snippetsChanged();
      app->snippetsSettled();
    };
    snippetLibrary_->onUnreadable = [self] {
      auto app = self.lock();
      if (!app) return;
      if (app->preferences_) app->preferences_->snippetsUnreadable();
      app->snippetsSettled();
    };
  }
  return *snippetLibrary_;
}

// MARK: Corrections the menu shows

void AppDelegate::setPending(std::optional<layout::AppliedCorrection> correction) {
  pending_ = std::move(correction);
  typedBlindAt_.reset();
  pendingChanged();
}

void AppDelegate::setRejected(std::optional<layout::AppliedCorrection> correction,
                              std::optional<layout::CorrectionJournal::Rule> rule,
                              std::vector<layout::Escalation> offered) {
  rejected_ = std::move(correction);
  rejectedRule_ = std::move(rule);
  offered_ = std::move(offered);
}

}  // namespace morvelt::app
