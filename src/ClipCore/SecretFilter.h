#pragma once
// Decides whether a copied text looks like a credential, a private key, a payment-card
// number, a bank-account number or a password assignment, so that its content is never
// stored in the history.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Base/Result.h"

namespace morvelt::clip {

// The detectors' names; the raw text is stored as the reason of a redacted item and shown
// to the user, so the spellings are fixed.
enum class DetectorID : std::uint8_t {
  jwt,
  openai,
  github,
  awsAKID,
  awsSecret,
  slack,
  slackWebhook,
  google,
  stripe,
  gitlab,
  npm,
  pypi,
  sendgrid,
  telegramBot,
  pem,
  pan,
  iban,
  genericAssign,
  userPattern,
};

inline constexpr std::array<DetectorID, 19> allDetectorIDs{
    DetectorID::jwt,       DetectorID::openai,        DetectorID::github,       DetectorID::awsAKID,
    DetectorID::awsSecret, DetectorID::slack,         DetectorID::slackWebhook, DetectorID::google,
    DetectorID::stripe,    DetectorID::gitlab,        DetectorID::npm,          DetectorID::pypi,
    DetectorID::sendgrid,  DetectorID::telegramBot,   DetectorID::pem,          DetectorID::pan,
    DetectorID::iban,      DetectorID::genericAssign, DetectorID::userPattern};

std::string_view rawValue(DetectorID id) noexcept;
// The case whose raw text equals `raw` exactly, or nothing.
std::optional<DetectorID> detectorID(std::string_view raw) noexcept;
std::set<DetectorID> allDetectorIDSet();

void to_json(nlohmann::json& j, DetectorID id);
void from_json(const nlohmann::json& j, DetectorID& id);

// A compiled regular expression with ICU semantics, shareable between threads
// (every scan makes its own matcher).
class SecretPattern {
 public:
  // Compiles a pattern with no options; the failure carries the compiler's message.
  static Result<SecretPattern, std::string> compile(std::string_view pattern);

  [[nodiscard]] const std::string& source() const noexcept { return source_; }

  struct Impl;
  [[nodiscard]] const Impl& impl() const noexcept { return *impl_; }

 private:
  SecretPattern(std::string source, std::shared_ptr<const Impl> impl)
      : source_(std::move(source)), impl_(std::move(impl)) {}
  std::string source_;
  std::shared_ptr<const Impl> impl_;
};

struct Detector {
  DetectorID id = DetectorID::userPattern;
  SecretPattern regex;
  // When not empty, the detector is tried only when the text contains one of these
  // (case-sensitive substring test anywhere in the text).
  std::vector<std::string> anchors;
  // Minimum Shannon entropy, in bits per character, of the candidate value.
  std::optional<double> entropyGate;
  // Must return true for the detector to fire; called from any thread.
  std::function<bool(std::string_view)> postCheck;
};

struct DetectorSet {
  int version = 0;
  std::vector<Detector> detectors;

  DetectorSet(int version_, std::vector<Detector> detectors_) : version(version_), detectors(std::move(detectors_)) {}

  // The built-in set: version 1, 18 detectors in scan order; built once, thread-safely.
  static const DetectorSet& bundled();
};

// A range of a scanned text, as UTF-8 byte offsets [lowerBound, upperBound).
struct TextRange {
  std::size_t lowerBound = 0;
  std::size_t upperBound = 0;
  friend bool operator==(const TextRange&, const TextRange&) = default;
};

struct SecretVerdict {
  // Absent for a clean text.
  std::optional<DetectorID> rejectedBy;
  // The whole match of the detector that fired; absent when its bounds do not fall on
  // character boundaries of the text.
  std::optional<TextRange> range;

  // The user patterns (by position in the list the filter was made with) that ran out of
  // time in this scan for the first time since the filter was made; the caller reports each
  // once. Not part of the verdict's equality.
  std::vector<std::size_t> newlyTimedOut;

  static SecretVerdict clean() { return {}; }
  static SecretVerdict reject(DetectorID id, std::optional<TextRange> range) { return {id, range, {}}; }
  [[nodiscard]] bool isClean() const noexcept { return !rejectedBy.has_value(); }
  [[nodiscard]] bool isReject() const noexcept { return rejectedBy.has_value(); }

  friend bool operator==(const SecretVerdict& a, const SecretVerdict& b) {
    if (a.isClean() || b.isClean()) return a.isClean() == b.isClean();
    return a.rejectedBy == b.rejectedBy && a.range == b.range;
  }
  // "clean", or "reject(<detector>, <lower>..<upper>)" / "reject(<detector>, nil)".
  [[nodiscard]] std::string description() const;
};

class SecretFilter {
 public:
  // How long a user pattern may search one text. One that runs out of time (or out of
  // backtracking room) finds nothing in that text, so a pathological pattern never holds up
  // capture. The built-in detectors, fixed patterns that search in time linear in the text,
  // keep only ICU's own step limit as a backstop: a deadline could let a secret through in a
  // long text on a slow machine.
  static constexpr std::chrono::milliseconds userPatternTimeLimit{50};

  // Keeps, in the set's order, the detectors whose id is enabled.
  SecretFilter(const DetectorSet& detectors, const std::set<DetectorID>& enabled);

  // As above, then, only when userPattern is enabled, one detector per user pattern.
  // Fails with the compiler's message for the first pattern that does not compile.
  static Result<SecretFilter, std::string> withUserPatterns(const DetectorSet& detectors,
                                                            const std::vector<std::string>& userPatterns,
                                                            const std::set<DetectorID>& enabled);

  [[nodiscard]] const std::vector<Detector>& detectors() const noexcept { return detectors_; }

  // Scans the whole text (UTF-8). Texts of fewer than 8 characters are clean. Every match
  // of a detector is tried in turn, so a failing first candidate does not hide a later one.
  // Each user pattern searches for at most `userPatternTimeLimit`.
  [[nodiscard]] SecretVerdict scan(std::string_view text) const;

  // The user patterns, by position in the list the filter was made with, that ran out of
  // time on some text since the filter was made (for their rows in the settings). Shared by
  // the filter's copies; safe from any thread.
  [[nodiscard]] std::set<std::size_t> timedOutPatterns() const;

  static double shannonEntropy(std::string_view text);
  static bool luhn(std::span<const std::uint8_t> digits);
  static bool iinGate(std::span<const std::uint8_t> digits);
  static bool ibanMod97(std::string_view text);
  // The `pan` post-check: digits 13 to 19, Luhn, issuer.
  static bool cardCheck(std::string_view candidate);

 private:
  struct TimeOuts;
  SecretFilter() = default;
  std::vector<Detector> detectors_;
  // Where the user patterns begin in `detectors_`.
  std::size_t firstUserPattern_ = 0;
  std::shared_ptr<TimeOuts> timeOuts_;
};

}  // namespace morvelt::clip
