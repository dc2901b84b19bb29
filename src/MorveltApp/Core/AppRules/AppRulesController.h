#pragma once
// The App Rules window's controller: per application, the correction rule (five choices) and
// the clipboard rule "Keep copied text". It owns no rule data: it reads the rules through the
// application's closures, computes its rows with AppRulesList and hands every change back.
// One for the life of the process; its window is made on first use and only hidden when
// closed. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "KeyTapCore/AppRules.h"
#include "KeyTapCore/ProfileTable.h"
#include "MorveltApp/Core/AppRules/AppRulesShown.h"
#include "MorveltApp/Core/AppRules/AppRulesView.h"
#include "MorveltApp/Core/AppRules/InstalledApplications.h"
#include "MorveltApp/Core/Appearance/AppearanceTraits.h"
#include "MorveltApp/Core/Appearance/SurfaceStyle.h"

namespace morvelt::app {

class AppRulesController {
 public:
  using IconData = std::vector<std::uint8_t>;
  // Called once with the picked application's identifier, or nothing.
  using PickCompletion = std::function<void(std::optional<std::string>)>;

  struct Services {
    // The program's own identifier, never listed.
    std::string ownBundleID;
    // The shipped profiles.
    std::vector<keytap::AppProfile> shipped;
    // The live policies, and the store of a changed table (saved through the write chain,
    // then the status menu is rebuilt).
    std::function<keytap::ProfileTable()> profiles;
    std::function<void(keytap::ProfileTable)> setProfiles;
    // Recently activated applications, most recent first.
    std::function<std::vector<std::string>()> recent;
    // Applications whose copies are never kept, while clipboard history runs; nothing otherwise.
    std::function<std::optional<std::set<std::string>>()> neverCapture;
    // Changes one application's clipboard rule; calls `done` on the main thread when finished.
    std::function<void(bool captures, const std::string& bundleID, std::function<void()> done)> writeCapture;
    // The application's display options, live (none: the plain look); the cards follow them.
    const AppearanceTraits* traits = nullptr;
  };

  using ViewFactory = std::function<std::unique_ptr<AppRulesView>(AppRulesController&)>;

  explicit AppRulesController(Services services);
  AppRulesController(const AppRulesController&) = delete;
  AppRulesController& operator=(const AppRulesController&) = delete;
  ~AppRulesController();

  // Set by the application before the window is first assembled.
  ViewFactory makeView;
  // Look-ups, by default through `applications` (installed and named when it knows them).
  std::shared_ptr<InstalledApplications> applications;
  std::function<bool(const std::string&)> installed;
  std::function<std::optional<std::string>(const std::string&)> name;
  // An application's 64 × 64 PNG icon; without one the row shows the name's first letter.
  std::function<std::optional<IconData>(const std::string&)> icon;
  // How "Add an application…" picks one; the window's own picker when unset.
  std::function<void(PickCompletion)> pickApplication;

  // The window, made (with its rows) the first time.
  AppRulesView& assemble();
  [[nodiscard]] AppRulesView* window() const noexcept { return view_.get(); }
  // The rows as the closures say now.
  [[nodiscard]] AppRulesShown current() const;
  // Draws every row from `shown` (nothing before the window exists).
  void rebuild(const AppRulesShown& shown);
  // Draws again when what the rows would show changed; nothing before the window exists.
  void refreshIfChanged();
  [[nodiscard]] const std::optional<AppRulesShown>& shown() const noexcept { return shown_; }

  // A segment was chosen for an application.
  void decide(keytap::AppRuleState state, const std::string& bundleID);
  // "Keep copied text" was switched for an application.
  void setCapture(bool captures, const std::string& bundleID);
  // "Add an application…".
  void addApplication(const std::function<void(PickCompletion)>& windowPicker = nullptr);
  // Lists an application (once) and scrolls to its row; an unsafe identifier adds nothing.
  void add(const std::string& bundleID);
  [[nodiscard]] const std::vector<std::string>& added() const noexcept { return added_; }

  // The icon of an application, asked for once and kept, no icon included.
  std::optional<IconData> cachedIcon(const std::string& bundleID);
  // The look of every row's card under the display options now: a strong border of 2 while
  // the desktop asks for more contrast.
  [[nodiscard]] SurfaceStyle cardStyle() const;
  // The display options changed: the window's cards take the style they now give.
  void restyle();

  // "As everywhere", "Manual", "Hints", "Auto", "Off".
  [[nodiscard]] static std::string title(keytap::AppRuleState state);
  // "The “Keep copied text” rule can be changed only while clipboard history is running."
  [[nodiscard]] static std::string captureNote();

 private:
  Services services_;
  std::map<std::string, keytap::AppPolicyBits, std::less<>> shippedPolicy_;
  std::vector<std::string> added_;
  std::unique_ptr<AppRulesView> view_;
  std::map<std::string, std::optional<IconData>, std::less<>> icons_;
  std::optional<AppRulesShown> shown_;
  std::shared_ptr<const char> alive_ = std::make_shared<const char>('\0');
};

}  // namespace morvelt::app
