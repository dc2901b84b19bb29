#pragma once
// One completed word from the keyboard tap becomes one decision: correct it, with the stream
// corrector's correction, or leave it, with a reason. The session owns the live corrector,
// replays each word's keys into it at the word boundary, and forgets the corrector's
// recent-language vote when the typing context changes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KeyTapCore/AppPolicyBits.h"
#include "KeyTapCore/Classify.h"
#include "LayoutCore/LanguageTag.h"
#include "LayoutCore/LayoutTable.h"
#include "LayoutCore/StreamCorrector.h"

namespace morvelt::keytap {

class LiveSession {
 public:
  // The layout table of an input-source slot, or nothing. The pointer stays valid as long as
  // the function (which holds its layout snapshot) lives.
  using LayoutLookup = std::function<const layout::LayoutTable*(std::uint8_t)>;

  // A hint-only application (a terminal) is no reason: its words go to the corrector, and the
  // application offers what it finds there instead of applying it.
  enum class Reason : std::uint8_t { excluded, secureInput, unknownLayout, nothing };

  struct Decision {
    enum class Kind : std::uint8_t { correct, leave };
    Kind kind = Kind::leave;
    layout::Correction correction;    // correct
    std::int32_t pid = 0;             // correct
    Reason reason = Reason::nothing;  // leave
    std::string text;                 // leave: the typed text (only for `nothing`)

    static Decision correct(layout::Correction c, std::int32_t pid) {
      return {Kind::correct, std::move(c), pid, Reason::nothing, {}};
    }
    static Decision leave(Reason reason, std::string text = {}) {
      return {Kind::leave, {}, 0, reason, std::move(text)};
    }
    friend bool operator==(const Decision& a, const Decision& b) {
      if (a.kind != b.kind) return false;
      if (a.kind == Kind::correct) return a.correction == b.correction && a.pid == b.pid;
      return a.reason == b.reason && a.text == b.text;
    }
  };

  LiveSession(layout::StreamCorrector corrector, LayoutLookup layout)
      : corrector_(std::move(corrector)), layout_(std::move(layout)) {}

  Decision completed(const std::vector<TypedKey>& keys, const TypedKey& boundary, std::uint8_t sourceSlot,
                     std::int32_t frontPID, AppPolicyBits policy, bool secureInput, std::string_view scope);
  // The word was dropped in the tap; some reasons also forget the language vote.
  void invalidated(InvalidationReason reason);
  // A word just corrected is known (by the application's lexicon) to be in `language`.
  void heardLanguage(layout::LanguageTag language) noexcept { corrector_.heardLanguage(language); }

  [[nodiscard]] std::optional<layout::LanguageTag> recentLanguage() const noexcept {
    return corrector_.recentLanguage();
  }
  [[nodiscard]] std::optional<std::int32_t> documentPID() const noexcept { return documentPID_; }
  [[nodiscard]] const layout::StreamCorrector& corrector() const noexcept { return corrector_; }

 private:
  layout::StreamCorrector corrector_;
  LayoutLookup layout_;
  std::optional<std::int32_t> documentPID_;
};

// "excluded", "secureInput", "unknownLayout", "nothing".
std::string_view name(LiveSession::Reason reason) noexcept;

}  // namespace morvelt::keytap
