#pragma once
// What the history panel does with one answer of one of its tools (inspector, compare,
// transform, snippets, web search): nothing (the answer came too late or asks for nothing),
// a sentence for the status line that is also spoken, a sentence that is only spoken, or the
// tool's next step (the job to run, the card to show, the paste to make). The tools decide;
// the panel's controller carries the step out.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace morvelt::app {

template <class Next>
struct ToolStep {
  enum class Kind : std::uint8_t {
    drop,    // nothing happens, nothing is said
    notice,  // the sentence goes to the status line and is spoken at medium priority
    spoken,  // the sentence is spoken at medium priority only
    next,    // the tool goes on with `next`
  };

  Kind kind = Kind::drop;
  std::string sentence;
  std::optional<Next> next;

  static ToolStep drop() { return {}; }
  static ToolStep notice(std::string text) { return {Kind::notice, std::move(text), std::nullopt}; }
  static ToolStep spoken(std::string text) { return {Kind::spoken, std::move(text), std::nullopt}; }
  static ToolStep to(Next value) { return {Kind::next, {}, std::move(value)}; }

  [[nodiscard]] bool dropped() const noexcept { return kind == Kind::drop; }
  [[nodiscard]] bool isNotice() const noexcept { return kind == Kind::notice; }
  [[nodiscard]] bool isSpoken() const noexcept { return kind == Kind::spoken; }
  [[nodiscard]] bool goesOn() const noexcept { return kind == Kind::next; }
};

}  // namespace morvelt::app
