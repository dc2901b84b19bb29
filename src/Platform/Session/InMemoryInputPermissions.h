#pragma once
// Input permissions in memory, for tests and console modes: settable answers.

#include "Platform/Session/InputPermissions.h"

namespace morvelt {

class InMemoryInputPermissions final : public InputPermissions {
 public:
  bool listen = true;
  bool post = true;
  bool accessibility = true;
  bool grantOnRequest = false;  // a request switches the permission on
  int listenRequests = 0;
  int postRequests = 0;
  int accessibilityPrompts = 0;

  [[nodiscard]] bool listenEventGranted() const override { return listen; }
  bool requestListenEvent() override {
    ++listenRequests;
    if (grantOnRequest) listen = true;
    return listen;
  }
  [[nodiscard]] bool postEventGranted() const override { return post; }
  bool requestPostEvent() override {
    ++postRequests;
    if (grantOnRequest) post = true;
    return post;
  }
  [[nodiscard]] bool accessibilityTrusted() const override { return accessibility; }
  bool promptForAccessibility() override {
    ++accessibilityPrompts;
    return accessibility;
  }
};

}  // namespace morvelt
