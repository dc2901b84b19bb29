// "--tap-check" and "--login-check" over in-memory permissions, live tap and login item.

#include <gtest/gtest.h>

#include "MorveltApp/Console/ConsoleFixtures.h"
#include "MorveltApp/Console/LoginCheckMode.h"
#include "MorveltApp/Console/TapCheckMode.h"
#include "MorveltApp/Core/Login/InMemoryLoginItem.h"
#include "Platform/Session/InMemoryInputPermissions.h"

namespace morvelt::console {
namespace {

using fixtures::Lines;

// A tap that reports one missing permission on demand and counts how often it is asked for. The
// other methods give fixed answers just to fill the interface.
class ScriptedTap final : public app::LiveTap {
 public:
  // Empty means listening is granted. Otherwise it is the title that the report prints word for
  // word.
  std::optional<std::string> missing;
  int requests = 0;

  std::optional<PermissionRequest> missingPermission() override {
    if (!missing) return std::nullopt;
    // The callback holds a bare pointer to this tap, so the request must not outlive it; TapDesk
    // keeps the tap alive through the check.
    return PermissionRequest{*missing, [this] { ++requests; }};
  }
  Result<std::string, StartFailure> start(const app::LiveTapContext&) override { return std::string("on"); }
  void stop() override {}
  void poolChanged() override {}
};

// A fresh desk has everything granted. Tests change the shared permissions and tap before check()
// and read their counters afterwards, since the mode works on the same objects.
struct TapDesk {
  std::shared_ptr<InMemoryInputPermissions> permissions = std::make_shared<InMemoryInputPermissions>();
  std::shared_ptr<ScriptedTap> tap = std::make_shared<ScriptedTap>();
  bool running = false;  // a copy of the application runs

  fixtures::Desk::Run check() const {
    CapturedOutput out;
    // The name Zyn and the program path come back in the report's first two lines, so they must
    // agree with kTapHeader. The lambda reads the desk's flag when it is called.
    const int status = runTapCheck(
        app::ProcessValues{"Zyn", tap}, out,
        TapCheckEnvironment{permissions, "/opt/morvelt/bin/morvelt", [this] { return running; }});
    return {status, fixtures::printedLines(out)};
  }
};

const Lines kTapHeader{"рівень: Zyn", "програма: /opt/morvelt/bin/morvelt", ""};

Lines withHeader(const Lines& rest) {
  Lines all = kTapHeader;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

// Live correction starts with the program: at the next start, or now in the copy that runs.
TEST(TapCheck, EverythingGranted) {
  // Only the last sentence depends on whether a copy is running; the permission lines and the
  // status stay the same.
  for (const bool running : {false, true}) {
    TapDesk desk;
    desk.running = running;
    const auto run = desk.check();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.lines,
        withHeader({"доступність, AT-SPI (читати поле й перевіряти заміну): надано", "XTEST (друкувати заміну): надано",
                    "", "прослуховування клавіатури, XInput 2.2: надано", "",
                    running ? "Усе на місці: Morvelt запущено, і живе виправлення працює, коли його ввімкнено в меню."
                            : "Усе на місці: живе виправлення запуститься при наступному старті."}));
  }
  // With a copy running and one permission withheld, the ending must say that it runs and still
  // not call everything in place.
  TapDesk partly;
  partly.running = true;
  partly.permissions->post = false;
  const auto run = partly.check();
  EXPECT_EQ(run.status, 1);
  ASSERT_GE(run.lines.size(), 9u);
  EXPECT_EQ(run.lines[8], "Не все на місці: Morvelt запущено, але живе виправлення");
}

TEST(TapCheck, ListeningMissingShowsTheTapsTitleAndWhereToGetItOnLinux) {
  TapDesk desk;
  // Without listening the report gives advice on getting it in place of the usual ending, and the
  // status is 1 although the other two permissions are granted.
  desk.tap->missing = "Keyboard listening: not possible without an X11 display";
  const auto run = desk.check();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.lines,
      withHeader({"доступність, AT-SPI (читати поле й перевіряти заміну): надано", "XTEST (друкувати заміну): надано",
                  "", "прослуховування клавіатури, XInput 2.2: НЕ НАДАНО",
                  "  Keyboard listening: not possible without an X11 display", "", "  Надати можна двома шляхами:",
                  "    · меню Morvelt → рядок «Стеження за клавіатурою» (перевірить ще раз), або",
                  "    · екран входу › вибір сеансу ›", "      сеанс X11 (Xorg) → увійти знову.", "",
                  "  Окремого дозволу на Linux немає: клавіатуру чує програма в сеансі X11",
                  "  з XInput 2.2. У сеансі Wayland її не чує жодна програма, тож повторна",
                  "  перевірка нічого не змінить — лишиться тільки сеанс X11."}));
  // The request that comes with the title is never run.
  EXPECT_EQ(desk.tap->requests, 0);
  // Counters only count up from zero, so a zero sum means that none of the three requests was
  // made.
  EXPECT_EQ(desk.permissions->listenRequests + desk.permissions->postRequests + desk.permissions->accessibilityPrompts,
            0);
}

// Each row withholds one permission and leaves listening granted, so the failure must come from
// that one alone. The ending names what will not work without it: reading and checking the field,
// or typing the replacement.
TEST(TapCheck, NothingIsSaidToBeInPlaceWhileAPermissionIsMissing) {
  const struct {
    bool accessibility, post;
    Lines tail;
  } rows[] = {
      {false,
       true,
       {"доступність, AT-SPI (читати поле й перевіряти заміну): НЕ НАДАНО", "XTEST (друкувати заміну): надано", "",
        "прослуховування клавіатури, XInput 2.2: надано", "",
        "Не все на місці: живе виправлення запуститься при наступному старті, але",
        "  без доступності не прочитає поле й не перевірить заміну — на Linux",
        "  це шина доступності AT-SPI: її дає пакет at-spi2-core у сеансі D-Bus;",
        "  перевірка нічого з цього не вмикає."}},
      {true,
       false,
       {"доступність, AT-SPI (читати поле й перевіряти заміну): надано", "XTEST (друкувати заміну): НЕ НАДАНО", "",
        "прослуховування клавіатури, XInput 2.2: надано", "",
        "Не все на місці: живе виправлення запуститься при наступному старті, але",
        "  без XTEST не надрукує заміну — X-серверу бракує цього розширення;",
        "  перевірка нічого з цього не вмикає."}},
  };
  for (const auto& row : rows) {
    TapDesk desk;
    desk.permissions->accessibility = row.accessibility;
    desk.permissions->post = row.post;
    const auto run = desk.check();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.lines, withHeader(row.tail));
    // The state must be read without prompting the user, even when accessibility is the one
    // missing.
    EXPECT_EQ(desk.permissions->accessibilityPrompts, 0);
  }
}

// The login item is shared by all checks of one desk, so a change made by one run is the starting
// state of the next.
struct LoginDesk {
  std::shared_ptr<app::InMemoryLoginItem> item = std::make_shared<app::InMemoryLoginItem>();

  fixtures::Desk::Run check(Lines args) const {
    CapturedOutput out;
    // The last value is the label in the brackets of the state line, followed by the item's status
    // as a number: 0 when off, 1 when on.
    const int status = runLoginCheck(
        args, out, LoginCheckEnvironment{item, "/opt/morvelt/bin/morvelt", "com.hollowmarsh.morvelt", "XDG autostart"});
    return {status, fixtures::printedLines(out)};
  }
};

const Lines kLoginHeader{"програма: /opt/morvelt/bin/morvelt", "ідентифікатор: com.hollowmarsh.morvelt"};

Lines login(const Lines& rest) {
  Lines all = kLoginHeader;
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

TEST(LoginCheck, ShowsTheStateAndSwitchesOnlyOnAnExactWord) {
  LoginDesk desk;
  // The messages are taken from the state itself, so rewording them does not break this test; the
  // words "disabled" and "enabled" are fixed in the expected lines.
  const std::string off = app::LoginItem::State::disabled().message();
  const std::string on = app::LoginItem::State::enabled().message();
  EXPECT_EQ(desk.check({}).lines, login({"стан: disabled · " + off + "  [XDG autostart: 0]", "",
                                         "(нічого не змінював; «on» або «off» щоб перемкнути)"}));
  // Only the first argument counts, and only as written.
  for (const Lines& args : {Lines{"ON"}, Lines{"x", "on"}, Lines{"on "}}) {
    const auto run = desk.check(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.lines.back(), "(нічого не змінював; «on» або «off» щоб перемкнути)");
  }
  // Covers all the runs so far: neither the plain one nor the three near misses tried to register.
  EXPECT_EQ(desk.item->registerCalls(), 0);

  // The second word is ignored: the item ends up enabled. The number in brackets stands only on
  // the first state line, not on the one after the change.
  auto run = desk.check({"on", "off"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines,
            login({"стан: disabled · " + off + "  [XDG autostart: 0]", "", "реєструю…", "стан: enabled · " + on}));
  // Depends on the run above. The report now opens with enabled and 1, which shows that the
  // registration was kept.
  run = desk.check({"off"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lines, login({"стан: enabled · " + on + "  [XDG autostart: 1]", "", "знімаю реєстрацію…",
                              "стан: disabled · " + off}));
}

TEST(LoginCheck, ARefusedChangeEndsWithStatusOne) {
  LoginDesk desk;
  const app::LoginItemService::Failure refused{app::LoginItemService::Failure::Case::cannotWrite, "Permission denied"};
  // The refusal is set for one call, so the checks further down have to fail or succeed for
  // reasons of their own.
  desk.item->failNextCall(refused);
  const auto run = desk.check({"on"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.lines.back(), "стан: failed(\"" + refused.describe() + "\") · " +
                                  app::LoginItem::State::failed(refused.describe()).message());

  // A change the desktop did not take is no success either.
  desk.item->setRegistrationStatus(app::LoginItemStatus::notRegistered);
  EXPECT_EQ(desk.check({"on"}).status, 1);
  // Approval pending counts as on.
  desk.item->setRegistrationStatus(app::LoginItemStatus::requiresApproval);
  EXPECT_EQ(desk.check({"on"}).status, 0);

  // An unknown status is a failed state.
  desk.item->setStatus(static_cast<app::LoginItemStatus>(7));
  // No change is asked for, yet the status is 1: a failed state alone is enough, while showing a
  // disabled item ends with 0.
  const auto unknown = desk.check({});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_TRUE(unknown.lines[2].starts_with("стан: failed(\"")) << unknown.lines[2];
  EXPECT_TRUE(unknown.lines[2].ends_with("  [XDG autostart: 7]")) << unknown.lines[2];
}

}  // namespace
}  // namespace morvelt::console
