/*
 * Checks hashing, key derivation, authenticated encryption and hex parsing against fixed expected
 * values, round trips and inputs that must be refused. Each test builds its own data, so none
 * depends on another having run.
 */
#include <gtest/gtest.h>

#include "Platform/Base/Crypto.h"

using namespace morvelt::crypto;

namespace {
// Dereferences without checking, so pass only valid hex: bytesFromHex gives nullopt for an odd
// length or a non-hex digit.
Bytes unhex(std::string_view s) { return *bytesFromHex(s); }
}  // namespace

TEST(Crypto, Sha256KnownDigests) {
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Sha256 incremental;
  // Splitting the input across updates must not change the digest.
  incremental.update("a").update("bc");
  EXPECT_EQ(incremental.finish(), sha256("abc"));
}

TEST(Crypto, HkdfMatchesRfc5869) {
  const Bytes ikm(22, 0x0b);
  // 42 bytes exceed one 32-byte SHA-256 output, so the expansion needs a second round, cut to 10
  // bytes.
  const auto withSalt = hkdfSha256(ikm, unhex("000102030405060708090a0b0c"), unhex("f0f1f2f3f4f5f6f7f8f9"), 42);
  ASSERT_TRUE(withSalt.ok());
  EXPECT_EQ(hex(*withSalt), "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
  const auto bare = hkdfSha256(ikm, {}, {}, 42);
  ASSERT_TRUE(bare.ok());
  EXPECT_EQ(hex(*bare), "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8");
}

TEST(Crypto, AesGcmSealsOpensAndRejectsTampering) {
  const SymmetricKey zero(std::array<std::uint8_t, 32>{});
  const std::array<std::uint8_t, 12> nonce{};
  const auto empty = aes256GcmSeal(zero, nonce, {});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(hex(*empty), "530f8afbc74536b9a963b4f1c4cb738b");
  const Bytes block(16, 0);
  // The result is ciphertext followed by the 16-byte tag: 16 bytes in, 32 out.
  const auto sealed = aes256GcmSeal(zero, nonce, block);
  ASSERT_TRUE(sealed.ok());
  EXPECT_EQ(hex(*sealed), "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919");
  EXPECT_EQ(*aes256GcmOpen(zero, nonce, *sealed), block);

  Bytes altered = *sealed;
  // One flipped ciphertext bit must fail the tag check instead of yielding altered plaintext.
  altered[3] ^= 1;
  EXPECT_FALSE(aes256GcmOpen(zero, nonce, altered).ok());
  std::array<std::uint8_t, 12> otherNonce{};
  otherNonce[0] = 1;
  EXPECT_FALSE(aes256GcmOpen(zero, otherNonce, *sealed).ok());
  // 15 bytes cannot even hold the tag.
  EXPECT_FALSE(aes256GcmOpen(zero, nonce, Bytes(15, 0)).ok());
}

TEST(Crypto, KeysFromHexAndRandomBytes) {
  const std::string good(64, 'a');
  ASSERT_TRUE(SymmetricKey::fromHex(good).has_value());
  EXPECT_EQ(SymmetricKey::fromHex(good)->bytes()[0], 0xaa);
  // Keys take exactly 64 lowercase digits, while bytesFromHex below also accepts uppercase.
  for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "A",
                                 std::string(63, 'a') + "g", std::string(63, 'a') + " "}) {
    EXPECT_FALSE(SymmetricKey::fromHex(bad).has_value()) << bad;
  }
  EXPECT_EQ(bytesFromHex("0aFf"), (Bytes{0x0a, 0xff}));
  EXPECT_EQ(bytesFromHex("abc"), std::nullopt);
  EXPECT_EQ(bytesFromHex("zz"), std::nullopt);
  EXPECT_EQ(bytesFromHex(""), Bytes{});
  std::array<std::uint8_t, 32> a{};
  std::array<std::uint8_t, 32> b{};
  ASSERT_TRUE(randomBytes(a));
  ASSERT_TRUE(randomBytes(b));
  EXPECT_NE(a, b);
}
