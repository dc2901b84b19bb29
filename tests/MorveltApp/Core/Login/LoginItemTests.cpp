#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "MorveltApp/Core/Login/InMemoryLoginItem.h"
#include "MorveltApp/Core/Login/LoginItem.h"

namespace morvelt::app {
namespace {

using State = LoginItem::State;

TEST(LoginItem, TheStatusReadsAsAState) {
  struct Row {
    std::int64_t status;
    State state;
  };
  const Row rows[] = {
      {0, State::disabled()},
      {1, State::enabled()},
      {2, State::requiresApproval()},
      {3, State::disabled()},
      {7, State::failed("unknown state 7")},
      {-1, State::failed("unknown state -1")},
  };
  for (const auto& row : rows) {
    const InMemoryLoginItem service(static_cast<LoginItemStatus>(row.status));
    EXPECT_EQ(LoginItem::state(service), row.state) << row.status;
  }
}

TEST(LoginItem, SwitchingReadsTheStatusAfterTheCall) {
  InMemoryLoginItem service;
  EXPECT_EQ(LoginItem::set(true, service), State::enabled());
  EXPECT_EQ(LoginItem::set(false, service), State::disabled());

  service.setRegistrationStatus(LoginItemStatus::requiresApproval);
  const State pending = LoginItem::set(true, service);
  EXPECT_EQ(pending, State::requiresApproval());
  EXPECT_TRUE(pending.isOn());
  EXPECT_EQ(pending.message(), "allow it in your desktop’s list of programs started at login");
  EXPECT_EQ(service.registerCalls(), 2);
  EXPECT_EQ(service.unregisterCalls(), 1);
}

TEST(LoginItem, AFailedCallBecomesAFailedState) {
  InMemoryLoginItem service(LoginItemStatus::enabled);
  service.failNextCall({LoginItemService::Failure::Case::refused, "the desktop said no"});
  const State state = LoginItem::set(false, service);
  EXPECT_EQ(state, State::failed("the desktop said no"));
  EXPECT_FALSE(state.isOn());
  EXPECT_EQ(state.message(), "failed: the desktop said no");
  EXPECT_EQ(LoginItem::state(service), State::enabled()) << "the failed call changed nothing";

  service.failNextCall({LoginItemService::Failure::Case::cannotWrite, "/x/y.desktop: No space left on device"});
  EXPECT_EQ(LoginItem::set(true, service),
            State::failed("could not write the autostart entry: /x/y.desktop: No space left on device"));
}

TEST(LoginItem, MessagesAreTranslated) {
  EXPECT_EQ(State::enabled().message(), "starts at login");
  EXPECT_EQ(State::disabled().message(), "does not start at login");
  EXPECT_TRUE(State::enabled().isOn());
  EXPECT_FALSE(State::disabled().isOn());
  // This test switches its process to Ukrainian messages.
  ::setenv("LANGUAGE", "uk", 1);
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_EQ(State::enabled().message(), "запускається під час входу");
  EXPECT_EQ(State::disabled().message(), "не запускається під час входу");
  EXPECT_EQ(State::requiresApproval().message(), "дозвольте це у списку програм, що запускаються під час входу");
  EXPECT_EQ(State::failed("x").message(), "помилка: x");
  EXPECT_EQ(LoginItem::state(InMemoryLoginItem(static_cast<LoginItemStatus>(9))), State::failed("невідомий стан 9"));
  EXPECT_EQ((LoginItemService::Failure{LoginItemService::Failure::Case::programUnknown, {}}).describe(),
            "розташування програми невідоме");
  ::unsetenv("LANGUAGE");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace morvelt::app
