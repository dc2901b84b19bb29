#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "ClipCore/SecretFilter.h"

using namespace morvelt::clip;

namespace {

const SecretFilter& bundledFilter() {
  static const SecretFilter filter(DetectorSet::bundled(), allDetectorIDSet());
  return filter;
}

std::string verdictName(const SecretVerdict& v) { return v.isClean() ? "clean" : std::string(rawValue(*v.rejectedBy)); }

struct ScanCase {
  const char* label;
  std::string text;
  const char* expected;  // detector raw name or "clean"
};

}  // namespace

TEST(SecretFilter, BundledDetectorsRejectSecretsAndPassOrdinaryText) {
  const std::vector<ScanCase> cases{
      {"pem block", "-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----", "pem"},
      {"pem before a card", "4111 1111 1111 1111\n-----BEGIN PRIVATE KEY-----\nMIIE", "pem"},
      {"card, spaces", "my card: 4111 1111 1111 1111 thanks", "pan"},
      {"card, hyphens", "4111-1111-1111-1111", "pan"},
      {"card, Luhn fails", "4111 1111 1111 1112", "clean"},
      {"card, 15 digits on 4", "411111110000005", "clean"},
      {"card, issuer 9", "9111111100000001", "clean"},
      {"card, mastercard", "5500000000000004", "pan"},
      {"card, amex", "340000000000009", "pan"},
      {"card, discover", "6011000000000004", "pan"},
      {"card, 2-series", "2221000000000009", "pan"},
      {"digit run of 23", "41111111111111111111111", "clean"},
      {"iban", "pay to:\nGB82 WEST 1234 5698 7654 32\nthanks", "iban"},
      {"iban, lower-case country", "gb82 west 1234 5698 7654 32", "clean"},
      {"iban, swapped digits", "GB82 WEST 1234 5698 7654 23", "clean"},
      {"password assignment", R"(db_password = "Xk9#mQ2$vL7pR4wZ")", "genericAssign"},
      {"password, low entropy", R"(db_password = "aaaaaaaaaaaaaaaa")", "clean"},
      {"password, 15 characters", R"(db_password = "Xk9#mQ2$vL7pR4w")", "clean"},
      {"passwd in capitals only", "PASSWD=Xk9#mQ2$vL7pR4wZ", "clean"},
      {"aws key id", "id AKIAIOSFODNN7EXAMPLE here", "awsAKID"},
      {"aws secret", "aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "awsSecret"},
      {"jwt", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U", "jwt"},
      {"github", "ghp_0123456789abcdefghijABCDEFGHIJ012345", "github"},
      {"gitlab", "glpat-0123456789abcdefghij", "gitlab"},
      {"openai project key", "sk-proj-0123456789abcdefghijKLMN", "openai"},
      {"stripe", "sk_live_0123456789abcdefABCD", "stripe"},
      {"slack webhook", "https://hooks.slack.com/services/T00000000/B00000000/XXXXXXXXXXXXXXXXXXXXXXXX",
       "slackWebhook"},
      {"slack", "xoxb-1234567890-abcdef", "slack"},
      {"sendgrid", "SG.abcdefghijklmnop0123.ABCDEFGHIJKLMNOP_-01", "sendgrid"},
      {"telegram", "123456789:AAabcdefghijklmnopqrstuvwxyz0123456789", "telegramBot"},
      {"google", "AIzaSyA0123456789abcdefghijklmnopqrstuv", "google"},
      {"npm", "npm_0123456789abcdefghijklmnopqrstuvwxyz", "npm"},
      {"pypi", "pypi-AgEIcHlwaS5vcmc" + std::string(60, 'x'), "pypi"},
      {"english prose", "The meeting moved to Thursday at 10:30, room 4.", "clean"},
      {"ukrainian prose", "Привіт, зустрінемось у четвер о 10:30 біля входу.", "clean"},
      {"phone number", "+380 44 123 4567", "clean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(verdictName(bundledFilter().scan(c.text)), c.expected) << c.label << ": " << c.text;
  }
}

// Every match of a detector is tried: a first candidate that fails its check does not
// hide a real secret later in the same text.
TEST(SecretFilter, LaterMatchesAreTriedWhenTheFirstFailsItsCheck) {
  EXPECT_EQ(verdictName(bundledFilter().scan("order 4111 1111 1111 1112, card 4111 1111 1111 1111")), "pan");
  EXPECT_EQ(verdictName(bundledFilter().scan("token=aaaaaaaaaaaaaaaa\npassword=Xk9#mQ2$vL7pR4wZ")), "genericAssign");
}

TEST(SecretFilter, WholeTextIsScannedWhateverItsLength) {
  std::string text(600 * 1024, 'a');
  for (std::size_t i = 80; i < text.size(); i += 81) text[i] = '\n';
  text += "\n4111 1111 1111 1111\n";
  EXPECT_EQ(verdictName(bundledFilter().scan(text)), "pan");
}

TEST(SecretFilter, BuiltInDetectorsSearchLongTextsToTheEnd) {
  // Prose full of the keywords makes the assignment detector try nearly every position of a
  // text as long as a capture keeps; it still reaches the assignment at the end, however long
  // that takes: only user patterns run against a clock.
  std::string text;
  while (text.size() < 262'000) text += "the password, the token and the secret of 12345 things; ";
  text += "db_password = \"Xk9#mQ2$vL7pR4wZ\"";
  EXPECT_EQ(verdictName(bundledFilter().scan(text)), "genericAssign");
}

TEST(SecretFilter, RangeCoversTheWholeMatch) {
  const std::string text = R"(x db_password = "Xk9#mQ2$vL7pR4wZ")";
  const auto verdict = bundledFilter().scan(text);
  ASSERT_TRUE(verdict.isReject());
  ASSERT_TRUE(verdict.range.has_value());
  EXPECT_EQ(text.substr(verdict.range->lowerBound, verdict.range->upperBound - verdict.range->lowerBound),
            R"(db_password = "Xk9#mQ2$vL7pR4wZ)");
  // Offsets are UTF-8 bytes of the scanned text, after multi-byte characters too.
  const std::string cyrillic = "Картка 4111 1111 1111 1111";
  const auto card = bundledFilter().scan(cyrillic);
  ASSERT_TRUE(card.range.has_value());
  EXPECT_EQ(cyrillic.substr(card.range->lowerBound), "4111 1111 1111 1111");
}

TEST(SecretFilter, ShortTextsAreCleanAndUserPatternsCompile) {
  auto everything = SecretFilter::withUserPatterns(DetectorSet::bundled(), {".+"}, {DetectorID::userPattern});
  ASSERT_TRUE(everything.ok());
  // Seven characters but more UTF-16 units: clean; eight characters: scanned.
  EXPECT_TRUE(everything->scan("a\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600").isClean());
  EXPECT_TRUE(everything->scan("abcdefgh").isReject());

  const auto broken = SecretFilter::withUserPatterns(DetectorSet::bundled(), {"("}, {DetectorID::userPattern});
  EXPECT_FALSE(broken.ok());
  EXPECT_TRUE(SecretFilter::withUserPatterns(DetectorSet::bundled(), {"("}, {DetectorID::pan}).ok());

  // A match that ends inside a character has no range.
  auto letterE = SecretFilter::withUserPatterns(DetectorSet::bundled(), {"e"}, {DetectorID::userPattern});
  ASSERT_TRUE(letterE.ok());
  const auto split = letterE->scan("cafe\u0301 au lait");
  EXPECT_EQ(split, SecretVerdict::reject(DetectorID::userPattern, std::nullopt));

  EXPECT_TRUE(SecretFilter(DetectorSet::bundled(), {}).scan("4111 1111 1111 1111").isClean());
}

TEST(SecretFilter, UserPatternsThatRunAwayFindNothingAndAreReportedOnce) {
  // The first pattern backtracks for minutes on any run of "a" without "ab", the second for
  // hours on forty "a" and a "!"; each is stopped by the time limit and finds nothing, and
  // the detectors after it still run.
  const std::string text = std::string(40, 'a') + "! card-1234";
  auto filter = SecretFilter::withUserPatterns(DetectorSet::bundled(), {"()+?ab", "(a+)+$", "card-[0-9]{4}"},
                                               {DetectorID::pan, DetectorID::userPattern});
  ASSERT_TRUE(filter.ok());
  const SecretFilter copy = *filter;

  const auto first = filter->scan(text);
  EXPECT_EQ(first, SecretVerdict::reject(DetectorID::userPattern, TextRange{42, 51}));
  EXPECT_EQ(first.newlyTimedOut, (std::vector<std::size_t>{0, 1}));
  // Reported once: the next scan finds the same without reporting them again.
  const auto again = copy.scan(text);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(again.newlyTimedOut.empty());
  EXPECT_EQ(filter->timedOutPatterns(), (std::set<std::size_t>{0, 1}));

  const auto alone = SecretFilter::withUserPatterns(DetectorSet::bundled(), {"()+?ab"}, {DetectorID::userPattern});
  ASSERT_TRUE(alone.ok());
  const auto verdict = alone->scan("aaaaaaaa");
  EXPECT_TRUE(verdict.isClean());
  EXPECT_EQ(verdict.newlyTimedOut, std::vector<std::size_t>{0});
  EXPECT_TRUE(bundledFilter().timedOutPatterns().empty());
}

TEST(SecretFilter, CheckFunctions) {
  using D = std::vector<std::uint8_t>;
  EXPECT_TRUE(SecretFilter::luhn(D{4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_FALSE(SecretFilter::luhn(D{4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}));
  EXPECT_FALSE(SecretFilter::luhn(D{0}));
  EXPECT_FALSE(SecretFilter::luhn(D{1, 10}));
  struct Iin {
    D digits;
    bool pass;
  };
  const std::vector<Iin> iins{{{2, 2, 2, 0, 0, 0}, false},
                              {{2, 7, 2, 0}, true},
                              {{3, 0}, true},
                              {{3, 5, 2, 8}, true},
                              {{3, 5}, false},
                              {{5, 1}, true},
                              {{5, 6}, false},
                              {{6, 5}, true},
                              {{6, 0, 1, 1}, true},
                              {{6, 2, 2, 1, 2, 6}, true},
                              {{6, 2, 2, 9, 2, 6}, false},
                              {{7, 0}, false},
                              {{4}, false}};
  for (const auto& c : iins) EXPECT_EQ(SecretFilter::iinGate(c.digits), c.pass) << ::testing::PrintToString(c.digits);
  D four13(13, 0);
  four13[0] = 4;
  EXPECT_TRUE(SecretFilter::iinGate(four13));
  EXPECT_TRUE(SecretFilter::ibanMod97("gb82-west-1234-5698-7654-32"));
  EXPECT_FALSE(SecretFilter::ibanMod97("GB82WEST1234569876543"));  // wrong check
  EXPECT_FALSE(SecretFilter::ibanMod97("GB82WEST"));               // too short
  EXPECT_DOUBLE_EQ(SecretFilter::shannonEntropy(""), 0.0);
  EXPECT_DOUBLE_EQ(SecretFilter::shannonEntropy("abab"), 1.0);
  EXPECT_DOUBLE_EQ(SecretFilter::shannonEntropy("е\u0308ё"), 0.0);         // canonically equal characters
  EXPECT_DOUBLE_EQ(SecretFilter::shannonEntropy("🇺🇦ab"), std::log2(3.0));  // a flag is one character
}

TEST(DetectorID, RawNamesAndJson) {
  EXPECT_EQ(allDetectorIDs.size(), 19u);
  EXPECT_EQ(rawValue(DetectorID::awsAKID), "awsAKID");
  EXPECT_EQ(detectorID("telegramBot"), DetectorID::telegramBot);
  EXPECT_EQ(detectorID("Pan"), std::nullopt);
  EXPECT_EQ(nlohmann::json(DetectorID::genericAssign).dump(), "\"genericAssign\"");
  EXPECT_EQ(nlohmann::json("iban").get<DetectorID>(), DetectorID::iban);
  EXPECT_THROW((void)nlohmann::json("nope").get<DetectorID>(), nlohmann::json::exception);
  const auto& bundled = DetectorSet::bundled();
  EXPECT_EQ(bundled.version, 1);
  ASSERT_EQ(bundled.detectors.size(), 18u);
  EXPECT_EQ(bundled.detectors.front().id, DetectorID::pem);
  EXPECT_EQ(bundled.detectors.back().id, DetectorID::genericAssign);
}
