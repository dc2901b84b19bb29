/*
 * Searches text for secrets with an ordered list of regular-expression detectors and reports the
 * first match that passes its detector's checks. A filter copies the enabled bundled detectors and
 * then appends the user's patterns; the index where those begin decides which detectors run under
 * a time limit. Each detector goes through stages of rising cost: literal anchors, an ICU match on
 * a UTF-16 copy, then an optional entropy threshold and checksum. User patterns that ran out of
 * time are remembered in a mutex-guarded set, which scans update although they are const.
 */
#include "ClipCore/SecretFilter.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <fmt/format.h>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "Platform/Base/RegexGuard.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::clip {

// A compiled ICU pattern is immutable and can serve several threads, whereas a matcher holds the
// state of one search, so scan() creates a matcher per detector and keeps only the pattern here.
struct SecretPattern::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;
  int32_t groupCount = 0;
};

// Positions count from the first user pattern, not from the start of the detector list.
struct SecretFilter::TimeOuts {
  std::mutex lock;
  std::set<std::size_t> positions;

  // True the first time a position is recorded.
  bool record(std::size_t position) {
    const std::lock_guard guard(lock);
    return positions.insert(position).second;
  }
};

namespace {

// Indexed by the enumerator's integer value, so the order must follow DetectorID. The JSON form
// uses these strings too: renaming one makes from_json throw on data written with the old name.
constexpr std::array<std::string_view, 19> kRawNames{
    "jwt",    "openai", "github", "awsAKID",       "awsSecret",  "slack",    "slackWebhook",
    "google", "stripe", "gitlab", "npm",           "pypi",       "sendgrid", "telegramBot",
    "pem",    "pan",    "iban",   "genericAssign", "userPattern"};

// The text as UTF-16 for the matcher; malformed UTF-8 becomes U+FFFD, one per bad byte,
// exactly as the offset mapping below walks it.
icu::UnicodeString toUtf16(std::string_view text) {
  icu::UnicodeString out;
  std::size_t pos = 0;
  while (pos < text.size()) out.append(static_cast<UChar32>(unicode::decodeNext(text, pos)));
  return out;
}

// UTF-8 byte offsets of two UTF-16 offsets (lower <= upper).
std::pair<std::size_t, std::size_t> byteOffsets(std::string_view text, int32_t lower16, int32_t upper16) {
  // Unit and byte counts diverge after the first non-ASCII character: in "é=x" with a precomposed
  // é, UTF-16 offset 2 is byte offset 3.
  const auto offset = [&](int32_t units) {
    return units <= 0 ? std::size_t{0} : unicode::utf8Offset(text, static_cast<std::size_t>(units));
  };
  return {offset(lower16), offset(upper16)};
}

// Compares the offset with the end of each grapheme cluster and returns false from the callback
// once a cluster reaches it, as no later one can end there. For "e" plus a two-byte combining
// accent, offset 1 is no boundary but offset 3 is.
bool onCharacterBoundary(std::string_view text, std::size_t offset) {
  if (offset == 0 || offset >= text.size()) return true;
  bool found = false;
  unicode::forEachGrapheme(text, [&](std::string_view g) {
    const auto end = static_cast<std::size_t>(g.data() - text.data()) + g.size();
    if (end == offset) found = true;
    return end < offset;
  });
  return found;
}

std::string icuToUtf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// An empty list admits the text, so a detector without anchors goes straight to its regex. The
// search is case-sensitive even where the pattern has (?i), so an anchor list must spell out each
// casing it wants to admit.
bool containsAnyAnchor(std::string_view text, const std::vector<std::string>& anchors) {
  if (anchors.empty()) return true;
  for (const auto& anchor : anchors) {
    if (text.find(anchor) != std::string_view::npos) return true;
  }
  return false;
}

Detector make(DetectorID id, std::string_view pattern, std::vector<std::string> anchors,
              std::optional<double> entropyGate = std::nullopt, std::function<bool(std::string_view)> postCheck = {}) {
  auto compiled = SecretPattern::compile(pattern);
  // The built-in patterns are constants; a failure here is a programming error.
  if (!compiled) std::abort();
  return Detector{id, std::move(compiled).value(), std::move(anchors), entropyGate, std::move(postCheck)};
}

// Order decides which name is reported, because scan() stops at the first accepted match. The
// broad genericAssign comes last: "token=ghp_" followed by 20 letters is reported as github.
DetectorSet buildBundled() {
  using D = DetectorID;
  std::vector<Detector> d;
  // One less than the number of names, since userPattern has no bundled entry and is added per
  // filter.
  d.reserve(18);
  d.push_back(make(D::pem, R"(-----BEGIN [A-Z ]{0,32}PRIVATE KEY-----)", {"PRIVATE KEY"}));
  d.push_back(make(D::jwt, R"(eyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})", {"eyJ"}));
  d.push_back(make(D::awsAKID, R"(\b(?:AKIA|ASIA|ABIA|ACCA)[A-Z0-9]{16}\b)", {"AKIA", "ASIA", "ABIA", "ACCA"}));
  d.push_back(make(D::github, R"(\b(?:ghp|gho|ghu|ghs|ghr|github_pat)_[A-Za-z0-9_]{20,})",
                   {"ghp_", "gho_", "ghu_", "ghs_", "ghr_", "github_pat_"}));
  d.push_back(make(D::gitlab, R"(\bglpat-[A-Za-z0-9_-]{20,})", {"glpat-"}));
  d.push_back(make(D::openai, R"(\bsk-(?:proj-)?[A-Za-z0-9_-]{20,})", {"sk-"}));
  d.push_back(make(D::stripe, R"(\b(?:sk|pk|rk)_(?:live|test)_[A-Za-z0-9]{16,})",
                   {"sk_live_", "sk_test_", "pk_live_", "pk_test_", "rk_live_", "rk_test_"}));
  d.push_back(make(D::slackWebhook, R"(https://hooks\.slack\.com/services/[A-Za-z0-9/]{20,})", {"hooks.slack.com"}));
  d.push_back(make(D::slack, R"(\bxox[baprs]-[A-Za-z0-9-]{10,})", {"xoxb-", "xoxa-", "xoxp-", "xoxr-", "xoxs-"}));
  d.push_back(make(D::sendgrid, R"(\bSG\.[A-Za-z0-9_-]{16,}\.[A-Za-z0-9_-]{16,})", {"SG."}));
  d.push_back(make(D::telegramBot, R"(\b[0-9]{8,10}:AA[A-Za-z0-9_-]{32,})", {":AA"}));
  d.push_back(make(D::google, R"(\bAIza[A-Za-z0-9_-]{35})", {"AIza"}));
  d.push_back(make(D::npm, R"(\bnpm_[A-Za-z0-9]{36})", {"npm_"}));
  d.push_back(make(D::pypi, R"(\bpypi-AgEIcHlwaS5vcmc[A-Za-z0-9_-]{50,})", {"pypi-AgEI"}));
  d.push_back(make(D::awsSecret, R"((?i)aws_?secret_?access_?key["'\s:=]{1,8}([A-Za-z0-9/+=]{40}))",
                   {"secret_access_key", "secretAccessKey", "SECRET_ACCESS_KEY"}));
  // 12 to 18 repeated digits plus the last one make 13 to 19, the same range cardCheck accepts. A
  // card number contains no fixed text to anchor on, so this regex and the next run on every text
  // that reaches them.
  d.push_back(make(D::pan, R"(\b(?:[0-9][ -]?){12,18}[0-9]\b)", {}, std::nullopt, &SecretFilter::cardCheck));
  // Four fixed characters plus 11 to 30 more give the 15 to 34 that ibanMod97 requires.
  d.push_back(make(D::iban, R"(\b[A-Z]{2}[0-9]{2}[ ]?(?:[A-Za-z0-9][ ]?){11,30}\b)", {}, std::nullopt,
                   &SecretFilter::ibanMod97));
  // The capture group isolates the assigned value, so the keyword does not count towards the
  // entropy. Sixteen distinct characters give 4.0 bits and pass the 3.5 threshold; eight
  // characters used twice each give 3.0 and are skipped.
  d.push_back(make(
      D::genericAssign,
      R"((?i)[A-Za-z0-9_-]{0,24}(?:password|passwd|secret|token|api[_-]?key|access[_-]?key|private[_-]?key|auth)[A-Za-z0-9_-]{0,24}["'\s]{0,4}[:=]["'\s]{0,4}([^\s"',;]{16,}))",
      {"password", "passwd", "secret", "token", "api_key", "apikey", "api-key", "access_key", "private_key", "auth",
       "PASSWORD", "SECRET", "TOKEN", "API_KEY", "Password", "Secret", "Token"},
      3.5));
  return DetectorSet(1, std::move(d));
}

}  // namespace

// There is no bounds check, so the id must be a declared enumerator.
std::string_view rawValue(DetectorID id) noexcept { return kRawNames[static_cast<std::size_t>(id)]; }

std::optional<DetectorID> detectorID(std::string_view raw) noexcept {
  for (std::size_t i = 0; i < kRawNames.size(); ++i) {
    if (kRawNames[i] == raw) return static_cast<DetectorID>(i);
  }
  return std::nullopt;
}

std::set<DetectorID> allDetectorIDSet() { return {allDetectorIDs.begin(), allDetectorIDs.end()}; }

void to_json(nlohmann::json& j, DetectorID id) { j = std::string(rawValue(id)); }

// An unknown name throws and leaves `id` untouched; a JSON value that is not a string already
// throws in get().
void from_json(const nlohmann::json& j, DetectorID& id) {
  const auto parsed = detectorID(j.get<std::string>());
  if (!parsed) throw nlohmann::json::other_error::create(501, "unknown detector " + j.get<std::string>(), &j);
  id = *parsed;
}

Result<SecretPattern, std::string> SecretPattern::compile(std::string_view pattern) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  const auto source =
      icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, 0, parseError, status));
  if (U_FAILURE(status) || !compiled) {
    return fail(fmt::format("{} at offset {} of the pattern", u_errorName(status), parseError.offset));
  }
  auto impl = std::make_shared<Impl>();
  // This matcher exists only to read the number of capture groups, which ICU exposes on matchers
  // and not on patterns.
  std::unique_ptr<icu::RegexMatcher> probe(compiled->matcher(status));
  if (U_FAILURE(status) || !probe) return fail(std::string(u_errorName(status)));
  impl->groupCount = probe->groupCount();
  impl->pattern = std::move(compiled);
  return SecretPattern(std::string(pattern), std::move(impl));
}

// Compiled once, on first use; initialisation of the static is thread-safe.
const DetectorSet& DetectorSet::bundled() {
  static const DetectorSet set = buildBundled();
  return set;
}

// A match of 24 bytes starting at byte 6 prints as "reject(github, 6..30)"; "nil" stands for a
// match whose edges split a character.
std::string SecretVerdict::description() const {
  if (isClean()) return "clean";
  if (!range) return fmt::format("reject({}, nil)", rawValue(*rejectedBy));
  return fmt::format("reject({}, {}..{})", rawValue(*rejectedBy), range->lowerBound, range->upperBound);
}

SecretFilter::SecretFilter(const DetectorSet& detectors, const std::set<DetectorID>& enabled)
    : timeOuts_(std::make_shared<TimeOuts>()) {
  for (const auto& detector : detectors.detectors) {
    if (enabled.contains(detector.id)) detectors_.push_back(detector);
  }
  // Must be taken after the bundled detectors are copied and before user patterns are appended,
  // since scan() derives time limits and reported positions from it.
  firstUserPattern_ = detectors_.size();
}

// The first pattern that does not compile fails the whole filter. Patterns are appended in input
// order, so position k in the time-out set refers to userPatterns[k]. When userPattern is not
// enabled, the patterns are not even compiled and an invalid one goes unreported.
Result<SecretFilter, std::string> SecretFilter::withUserPatterns(const DetectorSet& detectors,
                                                                 const std::vector<std::string>& userPatterns,
                                                                 const std::set<DetectorID>& enabled) {
  SecretFilter filter(detectors, enabled);
  if (!enabled.contains(DetectorID::userPattern)) return filter;
  for (const auto& pattern : userPatterns) {
    auto compiled = SecretPattern::compile(pattern);
    if (!compiled) return fail(compiled.error());
    filter.detectors_.push_back(Detector{DetectorID::userPattern, std::move(compiled).value(), {}, std::nullopt, {}});
  }
  return filter;
}

// The winner is the first detector in list order, not the earliest match in the text. Time-outs
// recorded along the way stay in the verdict whether or not a later detector rejects the text.
SecretVerdict SecretFilter::scan(std::string_view text) const {
  if (text.size() < 8) return SecretVerdict::clean();
  std::size_t characters = 0;
  // Eight bytes may be fewer than eight characters, so characters are counted as well, only as far
  // as the eighth.
  unicode::forEachGrapheme(text, [&](std::string_view) { return ++characters < 8; });
  if (characters < 8) return SecretVerdict::clean();

  SecretVerdict verdict;
  std::optional<icu::UnicodeString> utf16;
  for (std::size_t index = 0; index < detectors_.size(); ++index) {
    const Detector& detector = detectors_[index];
    if (!containsAnyAnchor(text, detector.anchors)) continue;
    // Converted at most once, when the first detector gets past its anchors. ICU matchers refer to
    // this string without copying it, so it must outlive them.
    if (!utf16) utf16 = toUtf16(text);
    const auto& impl = detector.regex.impl();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(impl.pattern->matcher(*utf16, status));
    if (U_FAILURE(status) || !matcher) continue;
    const bool userPattern = index >= firstUserPattern_;
    // The deadline is computed afresh for each user pattern, so one slow pattern does not use up
    // the time of the next.
    const regex::RegexGuard guard(nullptr, userPattern ? regex::RegexGuard::Clock::now() + userPatternTimeLimit
                                                       : regex::RegexGuard::Clock::time_point::max());
    if (!guard.install(*matcher)) continue;
    bool found = false;
    // A candidate that fails a check moves on to the next match of the same detector, so a number
    // with a bad checksum does not hide a valid one after it.
    while (matcher->find(status) && U_SUCCESS(status)) {
      const int32_t start = matcher->start(status);
      const int32_t end = matcher->end(status);
      icu::UnicodeString candidate;
      // The checks see group 1 when it took part in the match, otherwise the whole match. The
      // reported range covers the whole match in both cases.
      if (impl.groupCount >= 1 && matcher->start(1, status) >= 0) {
        candidate = matcher->group(1, status);
      } else {
        candidate = matcher->group(status);
      }
      if (U_FAILURE(status)) break;
      const std::string value = icuToUtf8(candidate);
      if (detector.entropyGate && shannonEntropy(value) < *detector.entropyGate) continue;
      if (detector.postCheck && !detector.postCheck(value)) continue;
      const auto [lower, upper] = byteOffsets(text, start, end);
      std::optional<TextRange> range;
      if (onCharacterBoundary(text, lower) && onCharacterBoundary(text, upper)) range = TextRange{lower, upper};
      verdict.rejectedBy = detector.id;
      verdict.range = range;
      found = true;
      break;
    }
    if (found) return verdict;
    // A detector stopped by its limit has found nothing; a user pattern is remembered, and
    // reported the first time.
    if (regex::RegexGuard::stoppedByLimit(status) && userPattern) {
      // With all 18 bundled detectors enabled, index 19 is position 1, the second user pattern.
      const std::size_t position = index - firstUserPattern_;
      if (timeOuts_->record(position)) verdict.newlyTimedOut.push_back(position);
    }
  }
  return verdict;
}

// Returns a copy made under the lock, so the caller can read it while other scans add positions.
std::set<std::size_t> SecretFilter::timedOutPatterns() const {
  const std::lock_guard guard(timeOuts_->lock);
  return timeOuts_->positions;
}

// Result in bits per character, from the frequency of each distinct character: "aaaa" gives 0,
// "aabb" gives 1, and empty text gives 0.
double SecretFilter::shannonEntropy(std::string_view text) {
  // Characters count as equal when canonically equivalent.
  std::unordered_map<std::string, std::size_t> counts;
  std::size_t n = 0;
  unicode::forEachGrapheme(text, [&](std::string_view g) {
    // A single ASCII byte is already in normal form, which spares the common case a call to nfc.
    if (g.size() == 1) ++counts[std::string(g)];
    else ++counts[unicode::nfc(g)];
    ++n;
    return true;
  });
  if (n == 0) return 0.0;
  double entropy = 0.0;
  for (const auto& [character, count] : counts) {
    const double p = static_cast<double>(count) / static_cast<double>(n);
    entropy -= p * std::log2(p);
  }
  return entropy;
}

// Expects digit values 0 to 9, not ASCII codes. Every second digit from the right is doubled, and
// 9 is taken off a two-digit result, which equals adding its digits. For 5, 9: 9 stays, 5 becomes
// 10 and then 1, and the sum 10 passes.
bool SecretFilter::luhn(std::span<const std::uint8_t> digits) {
  if (digits.size() < 2) return false;
  unsigned sum = 0;
  bool doubleIt = false;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it > 9) return false;
    unsigned d = *it;
    if (doubleIt) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    doubleIt = !doubleIt;
  }
  return sum % 10 == 0;
}

// Checks the leading digits against known card number ranges. For a first digit of 4 no further
// prefix digit is tested, so the total length is checked instead.
bool SecretFilter::iinGate(std::span<const std::uint8_t> digits) {
  if (digits.size() < 2) return false;
  auto prefix = [&](std::size_t count) -> std::optional<int> {
    if (digits.size() < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) value = value * 10 + digits[i];
    return value;
  };
  const int p2 = *prefix(2);
  const auto p4 = prefix(4);
  const auto p6 = prefix(6);
  switch (digits[0]) {
    case 2: return p4 && *p4 >= 2221 && *p4 <= 2720;
    case 3:
      if (p2 == 30 || p2 == 34 || p2 == 36 || p2 == 37 || p2 == 38) return true;
      return p4 && *p4 >= 3528 && *p4 <= 3589;
    case 4: return digits.size() == 13 || digits.size() == 16 || digits.size() == 19;
    case 5: return p2 >= 51 && p2 <= 55;
    case 6:
      if (p2 == 65) return true;
      if (p4 && *p4 == 6011) return true;
      return p6 && *p6 >= 622126 && *p6 <= 622925;
    default: return false;
  }
}

// Keeps the digits and ignores everything else, such as spaces and hyphens. About one random
// number in ten passes the Luhn test, so the prefix must fit as well.
bool SecretFilter::cardCheck(std::string_view candidate) {
  std::vector<std::uint8_t> digits;
  digits.reserve(candidate.size());
  for (char c : candidate) {
    if (c >= '0' && c <= '9') digits.push_back(static_cast<std::uint8_t>(c - '0'));
  }
  if (digits.size() < 13 || digits.size() > 19) return false;
  return luhn(digits) && iinGate(digits);
}

bool SecretFilter::ibanMod97(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = unicode::decodeNext(text, pos);
    // Separators are dropped and letters upper-cased first, so spaced and lower-case spellings
    // give the same result and the length limits count only significant characters.
    if (unicode::isWhitespace(c) || c == U'-') continue;
    if (c >= U'a' && c <= U'z') {
      s.push_back(static_cast<char>(c - U'a' + U'A'));
    } else if (c < 0x80) {
      s.push_back(static_cast<char>(c));
    } else {
      s.append(text.substr(start, pos - start));  // fails below: not a letter A-Z or digit
    }
  }
  // Count characters, not bytes: every accepted character is ASCII, so a non-ASCII one
  // fails the walk anyway.
  if (s.size() < 15 || s.size() > 34) return false;
  auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (!isUpper(s[0]) || !isUpper(s[1]) || !isDigit(s[2]) || !isDigit(s[3])) return false;
  // The country code and check digits move to the end, as the IBAN checksum requires, before the
  // string is read as one long number.
  const std::string rotated = s.substr(4) + s.substr(0, 4);
  unsigned r = 0;
  for (char c : rotated) {
    if (isDigit(c)) {
      r = (10 * r + static_cast<unsigned>(c - '0')) % 97;
    } else if (isUpper(c)) {
      // A letter stands for two decimal digits, A = 10 to Z = 35, hence the factor 100. Reducing
      // at each step keeps the value below 9,700: with r = 5, an A gives 510 % 97 = 25.
      r = (100 * r + static_cast<unsigned>(c - 'A' + 10)) % 97;
    } else {
      return false;
    }
  }
  return r == 1;
}

}  // namespace morvelt::clip
