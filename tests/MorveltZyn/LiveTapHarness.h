#pragma once
// The application's side of the live tap, as small as the end-to-end tests and benchmarks
// need it until the application shell wires it: the Linux desktop, the shared tap tables
// published from the front application, the engine over the shipped models and the
// keyboard's layouts, a live session per start, and an injection path that reads the caret
// through Accessibility, judges the confidence and applies the correction with the text
// applier. Main-thread work runs on a serial queue of its own.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "KeyTapCore/CaretProbe.h"
#include "KeyTapCore/ScopeTable.h"
#include "KeyTapCore/TextApplier.h"
#include "LayoutCore/AggressivenessLevel.h"
#include "LayoutCore/LayoutSnapshot.h"
#include "MorveltZyn/ZynLiveTap.h"
#include "Platform/Base/Result.h"
#include "Platform/Base/SerialQueue.h"
#include "Platform/Linux/Desktop/LinuxDesktop.h"

namespace morvelt::zyn {

class LiveTapHarness {
 public:
  // What became of one correction the tap handed over.
  struct Injection {
    std::string typed;  // the text before the caret that was replaced
    std::string replacement;
    std::string confidence;                                       // the caret probe's verdict
    std::optional<keytap::ApplyOutcome> outcome;                  // nothing when not applied (offered or refused)
    std::optional<keytap::SelectionWait::Outcome> selectionWait;  // the verified route's wait
    std::uint64_t doneNS = 0;                                     // when the applier returned
  };

  // The test window runs as the application id "morvelt_test_window" with this policy.
  explicit LiveTapHarness(keytap::AppPolicyBits windowPolicy = keytap::AppPolicyBits::autoApply,
                          const layout::AggressivenessLevel& level = layout::AggressivenessLevel::balanced());
  ~LiveTapHarness();
  LiveTapHarness(const LiveTapHarness&) = delete;
  LiveTapHarness& operator=(const LiveTapHarness&) = delete;

  // Loads the engine and starts the tap; the tap's status text or why it did not start.
  Result<std::string, std::string> start();

  [[nodiscard]] ZynLiveTap& tap() { return *tap_; }
  [[nodiscard]] std::int32_t frontPID() const { return desktop_->front().frontmostPID(); }
  [[nodiscard]] bool secureInputNow() const { return desktop_->secureInput().isEnabled(); }
  [[nodiscard]] std::vector<Injection> injections() const;
  // The typed texts of the words left alone for nothing to correct.
  [[nodiscard]] std::vector<std::string> leftWords() const;
  [[nodiscard]] std::size_t invalidations() const { return invalidations_.load(); }
  [[nodiscard]] std::uint64_t userKeyDowns() const { return keyDowns_->count(); }
  // Key events the text applier posted.
  [[nodiscard]] std::size_t applierPosts() const { return posted_->load(); }
  // Called on the main queue after each injection.
  void onInjection(std::function<void(const Injection&)> observer);

 private:
  void publishFront();
  void inject(const layout::Correction& correction, std::int32_t pid, std::chrono::nanoseconds age,
              keytap::AppPolicyBits policy);

  keytap::AppPolicyBits windowPolicy_;
  layout::AggressivenessLevel level_;
  std::unique_ptr<linux_desktop::LinuxDesktop> desktop_;
  std::shared_ptr<std::atomic<std::size_t>> posted_ = std::make_shared<std::atomic<std::size_t>>(0);
  std::unique_ptr<KeyEventPoster> countingPoster_;
  SerialQueue main_{"main"};
  std::shared_ptr<keytap::FrontmostSlot> front_ = std::make_shared<keytap::FrontmostSlot>();
  std::shared_ptr<keytap::InputSourceSlots> slots_ = std::make_shared<keytap::InputSourceSlots>();
  std::shared_ptr<keytap::ScopeTable> scopes_ = std::make_shared<keytap::ScopeTable>();
  std::shared_ptr<keytap::UserKeyDowns> keyDowns_ = std::make_shared<keytap::UserKeyDowns>();
  std::shared_ptr<layout::ExceptionIndex> exceptions_;
  std::map<layout::LanguageTag, layout::NGramModel> models_;
  layout::LayoutSnapshot snapshot_;
  std::unique_ptr<keytap::CaretProbe> probe_;
  std::unique_ptr<keytap::TextApplier> applier_;
  std::shared_ptr<ZynLiveTap> tap_;
  Registration frontObserver_;
  mutable std::mutex mutex_;
  std::vector<Injection> injections_;
  std::vector<std::string> left_;
  std::vector<std::function<void(const Injection&)>> observers_;
  std::atomic<std::size_t> invalidations_{0};
};

}  // namespace morvelt::zyn
