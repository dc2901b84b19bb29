#pragma once
// A relay between X clients and a test desktop's server, on a display number of its own, that
// holds back one kind of request: a request with the chosen major opcode, and whatever the
// same client sends after it, reach the server only `hold` later. Replies and events pass at
// once, and other clients' requests are not held.
//
// It makes an ordering fault show every time: a client that sends such a request on one
// connection and goes on without waiting for the server finds the requests it makes next on
// another connection processed first.
//
//   auto relay = HoldingXRelay::start(desktop->display(), kUngrabKey, 2s);
//   ASSERT_TRUE(relay) << relay.error();
//   LinuxHotkeyRegistrar registrar({relay.value()->display(), deliver});

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Base/Result.h"

namespace morvelt::testing {

class HoldingXRelay {
 public:
  // Relays to `display` (":<n>", a local server); requests of `opcode` are held for `hold`.
  static Result<std::unique_ptr<HoldingXRelay>, std::string> start(const std::string& display, std::uint8_t opcode,
                                                                   std::chrono::milliseconds hold);
  // Ends the relay and every connection through it; the display number is free again.
  ~HoldingXRelay();
  HoldingXRelay(const HoldingXRelay&) = delete;
  HoldingXRelay& operator=(const HoldingXRelay&) = delete;

  // ":<n>", for the clients to connect to.
  [[nodiscard]] const std::string& display() const noexcept;
  // How many requests of the opcode were held so far.
  [[nodiscard]] int held() const noexcept;

 private:
  struct State;
  explicit HoldingXRelay(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace morvelt::testing
