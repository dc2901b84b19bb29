#pragma once
// Switches the message catalogs to Ukrainian for one scope and back to the untranslated
// English texts afterwards.

#include <clocale>
#include <cstdlib>

namespace morvelt::test {

class UkrainianMessages {
 public:
  UkrainianMessages() {
    setenv("LANGUAGE", "uk", 1);
    ok_ = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  }
  ~UkrainianMessages() {
    unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C");
  }
  UkrainianMessages(const UkrainianMessages&) = delete;
  UkrainianMessages& operator=(const UkrainianMessages&) = delete;

  [[nodiscard]] bool ok() const noexcept { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace morvelt::test
