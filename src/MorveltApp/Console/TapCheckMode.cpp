#include "MorveltApp/Console/TapCheckMode.h"

#include <optional>
#include <string>

#include "MorveltApp/Ui/Shell/SingleInstance.h"
#include "Platform/Base/Paths.h"
#include "Platform/Linux/Desktop/LinuxInputPermissions.h"

namespace morvelt::console {
namespace {

constexpr int kRan = exitCode(ConsoleStatus::ranToEnd);
constexpr int kFailed = exitCode(ConsoleStatus::failed);

const char* granted(bool yes) { return yes ? "надано" : "НЕ НАДАНО"; }

// Where a user gets keyboard listening on a Linux desktop: there is no switch to grant, only a
// session on an X server with XInput 2.2.
constexpr const char* kListenGuidance =
    "\n"
    "  Надати можна двома шляхами:\n"
    "    · меню Morvelt → рядок «Стеження за клавіатурою» (перевірить ще раз), або\n"
    "    · екран входу › вибір сеансу ›\n"
    "      сеанс X11 (Xorg) → увійти знову.\n"
    "\n"
    "  Окремого дозволу на Linux немає: клавіатуру чує програма в сеансі X11\n"
    "  з XInput 2.2. У сеансі Wayland її не чує жодна програма, тож повторна\n"
    "  перевірка нічого не змінить — лишиться тільки сеанс X11.";

}  // namespace

TapCheckEnvironment TapCheckEnvironment::system() {
  return TapCheckEnvironment{std::make_shared<linux_desktop::LinuxInputPermissions>(), paths::programPath(),
                             [] { return ui::SingleInstance::answers(ui::SingleInstance::defaultFolder()); }};
}

int runTapCheck(const app::ProcessValues& values, ConsoleOutput& out, const TapCheckEnvironment& environment) {
  out.line("рівень: " + values.tier);
  out.line("програма: " + environment.program.string());
  const bool accessibility = environment.permissions->accessibilityTrusted();
  const bool post = environment.permissions->postEventGranted();
  out.line(std::string("\nдоступність, AT-SPI (читати поле й перевіряти заміну): ") + granted(accessibility));
  out.line(std::string("XTEST (друкувати заміну): ") + granted(post));

  std::optional<app::LiveTap::PermissionRequest> missing;
  if (values.liveTap) {
    missing = values.liveTap->missingPermission();
  } else if (!environment.permissions->listenEventGranted()) {
    missing = app::LiveTap::PermissionRequest{"прослуховування клавіатури: немає живого перехоплення", {}};
  }
  if (missing) {
    // The request that comes with the title is never run here.
    out.line("\nпрослуховування клавіатури, XInput 2.2: НЕ НАДАНО");
    out.line("  " + missing->title);
    out.line(kListenGuidance);
    return kFailed;
  }
  out.line("\nпрослуховування клавіатури, XInput 2.2: надано");
  // A copy that runs already listens (when live correction is on); otherwise the next start does.
  const bool running = environment.applicationRunning && environment.applicationRunning();
  if (accessibility && post) {
    out.line(running ? "\nУсе на місці: Morvelt запущено, і живе виправлення працює, коли його ввімкнено в меню."
                     : "\nУсе на місці: живе виправлення запуститься при наступному старті.");
    return kRan;
  }
  // The tap starts on keyboard listening alone, but what it corrects cannot be read or replaced.
  out.line(running ? "\nНе все на місці: Morvelt запущено, але живе виправлення"
                   : "\nНе все на місці: живе виправлення запуститься при наступному старті, але");
  if (!accessibility) {
    out.line("  без доступності не прочитає поле й не перевірить заміну — на Linux");
    out.line("  це шина доступності AT-SPI: її дає пакет at-spi2-core у сеансі D-Bus;");
  }
  if (!post) out.line("  без XTEST не надрукує заміну — X-серверу бракує цього розширення;");
  out.line("  перевірка нічого з цього не вмикає.");
  return kFailed;
}

}  // namespace morvelt::console
