/*
 * Checks the blob store against real files under a temporary home: the sealed format, repeated
 * writes, repair, read failures, removal, listing and opening. The fixture opens a store with a
 * fixed key for each test. Many tests then change files directly at the paths that `url` gives and
 * check what the store makes of them through its own calls.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "ClipCore/BlobStore.h"
#include "Platform/Base/Paths.h"
#include "support/TempHome.h"

using namespace morvelt::clip;
namespace crypto = morvelt::crypto;
namespace fs = std::filesystem;

namespace {

// Built once and shared, because the format test derives the blob key from the same master key
// that the fixture gave the store.
const crypto::SymmetricKey& masterKey() {
  static const auto key =
      *crypto::SymmetricKey::fromHex("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
  return key;
}

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A file that cannot be opened reads as empty, so a test that must tell the two apart has to check
// that the file exists.
Bytes readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content. The parent folder must exist already: a failed open or write goes
// unreported here.
void writeFile(const fs::path& p, const Bytes& data) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

unsigned mode(const fs::path& p) {
  struct stat info {};
  ::stat(p.c_str(), &info);
  // Keeps only the nine permission bits, so a regular file's 0100600 becomes 0600. `info` starts
  // zeroed, so a failed `stat` gives 0 and fails the comparisons with 0700 and 0600.
  return info.st_mode & 0777;
}

// Gives null when the error holds another alternative.
const BlobStoreFailure* storeFailure(const BlobError& e) { return std::get_if<BlobStoreFailure>(&e); }

class BlobStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = BlobStore::open(morvelt::paths::applicationSupport() / "Blobs", masterKey());
    // A fatal failure in `SetUp` keeps the test body from running, so the tests can use `store`
    // without checking it.
    ASSERT_TRUE(opened.ok());
    store = *opened;
  }
  // Declared before `store` so that it is set up first and destroyed last, after the fixture has
  // let go of the store.
  morvelt::testing::TempHome home;
  std::shared_ptr<BlobStore> store;
};

}  // namespace

TEST_F(BlobStoreTest, FileFormatLayoutAndModes) {
  const Bytes content = bytes("the canary text 7f3a9c");
  const auto hash = store->put(content, "public.utf8-plain-text");
  ASSERT_TRUE(hash.ok());
  const auto digest = crypto::sha256(std::span<const std::uint8_t>(content));
  EXPECT_EQ(*hash, Bytes(digest.begin(), digest.end()));

  const std::string name = crypto::hex(*hash);
  // The folders are the first two pairs of hex digits and the file has the full 64-digit name: a
  // hash starting with bytes ab and cd lies under ab/cd.
  const fs::path file = store->root() / name.substr(0, 2) / name.substr(2, 2) / name;
  EXPECT_EQ(store->url(*hash), file);
  ASSERT_TRUE(fs::exists(file));
  const Bytes sealed = readFile(file);
  // The 16 extra bytes are the GCM tag: 22 bytes of content make a 38-byte file. The nonce takes
  // no room because it is derived from the hash.
  EXPECT_EQ(sealed.size(), content.size() + 16);

  // Independently: AES-256-GCM under HKDF-SHA256(master, no salt, "morvelt.blob.v1"), nonce = name's first 12 bytes.
  const auto derived = crypto::hkdfSha256(masterKey().bytes(), {}, crypto::bytesOf("morvelt.blob.v1"), 32);
  std::array<std::uint8_t, 32> keyBytes{};
  std::copy(derived->begin(), derived->end(), keyBytes.begin());
  const auto opened = crypto::aes256GcmOpen(crypto::SymmetricKey(keyBytes),
                                            std::span<const std::uint8_t>(*hash).first<12>(), sealed);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, content);
  EXPECT_EQ(*store->get(*hash), content);

  EXPECT_EQ(mode(store->root()), 0700u);
  EXPECT_EQ(mode(file.parent_path()), 0700u);
  EXPECT_EQ(mode(file.parent_path().parent_path()), 0700u);
  EXPECT_EQ(mode(file), 0600u);
  // The store counts sealed bytes, so the tag is included.
  EXPECT_EQ(store->byteSize(), static_cast<std::int64_t>(sealed.size()));
}

TEST_F(BlobStoreTest, RepeatedPutWritesNothing) {
  const Bytes content(40000, 0x5a);
  const auto first = store->put(content, "public.png");
  ASSERT_TRUE(first.ok());
  const fs::path file = store->url(*first);
  // Set an hour back so that a rewrite would show in the time stamp even where the file system
  // keeps coarse times.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(file, old);
  const auto second = store->put(content, "public.png");
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(fs::last_write_time(file), old);
}

// A file under the name that does not hold this content is replaced by the next put of it:
// a truncated one, and one of the right size that fails authentication.
TEST_F(BlobStoreTest, DamagedFilesAreRepairedByTheNextPut) {
  const Bytes content = bytes("large representation bytes");
  const auto hash = *store->put(content, "public.rtf");
  const fs::path file = store->url(hash);

  // Ten bytes are fewer than the tag alone, so this file cannot hold any sealed content.
  writeFile(file, Bytes(10, 1));
  EXPECT_FALSE(store->get(hash).ok());
  ASSERT_TRUE(store->put(content, "public.rtf").ok());
  EXPECT_EQ(*store->get(hash), content);

  Bytes altered = readFile(file);
  // Flips one bit and keeps the size, so a check of the length alone would not notice the damage;
  // the `put` below has to look at the content.
  altered[2] ^= 0x40;
  writeFile(file, altered);
  const auto broken = store->get(hash);
  ASSERT_FALSE(broken.ok());
  ASSERT_NE(storeFailure(broken.error()), nullptr);
  EXPECT_EQ(*storeFailure(broken.error()), BlobStoreFailure::cannotAuthenticate(crypto::hex(hash)));
  ASSERT_TRUE(store->put(content, "public.rtf").ok());
  EXPECT_EQ(*store->get(hash), content);
}

TEST_F(BlobStoreTest, GetFailures) {
  const Bytes missing(32, 0xab);
  const auto notFound = store->get(missing);
  ASSERT_FALSE(notFound.ok());
  // The message shows the first 16 hex digits, that is 8 of the 32 bytes.
  EXPECT_EQ(describe(notFound.error()), "no blob abababababababab…");

  // A file copied to another name no longer authenticates: the nonce comes from the name.
  const auto hash = *store->put(bytes("one content"), "public.text");
  const Bytes other(32, 0x01);
  // `copy_file` does not create folders, and nothing was stored under this name before.
  fs::create_directories(store->url(other).parent_path());
  fs::copy_file(store->url(hash), store->url(other));
  const auto moved = store->get(other);
  ASSERT_FALSE(moved.ok());
  EXPECT_EQ(describe(moved.error()), "blob 0101010101010101… does not authenticate — altered, or the wrong file");

  // Both sizes are below the 16-byte tag, 15 being the largest that is. They must give a failure,
  // not an empty blob.
  for (std::size_t size : {0u, 15u}) {
    writeFile(store->url(other), Bytes(size, 7));
    const auto tooShort = store->get(other);
    ASSERT_FALSE(tooShort.ok()) << size;
    EXPECT_EQ(storeFailure(tooShort.error())->kind, BlobStoreFailure::Case::cannotAuthenticate) << size;
  }

  // Empty content: a 16-byte file that opens to nothing.
  const auto empty = *store->put({}, "public.text");
  EXPECT_EQ(fs::file_size(store->url(empty)), 16u);
  EXPECT_EQ(*store->get(empty), Bytes{});

  EXPECT_EQ(BlobStoreFailure::shortHash(31).describe(), "a hash must be 32 bytes, got 31");
  EXPECT_EQ(BlobStoreFailure::cannotCreateRoot("denied").describe(), "could not create the blob directory: denied");
}

TEST_F(BlobStoreTest, UnlinkPrunesEmptyFoldersAndKeepsTheRoot) {
  // Two names in one level-2 folder.
  Bytes a(32, 0);
  Bytes b(32, 0);
  // The names differ only in their last digit, so both files lie under 00/00.
  b[31] = 1;
  for (const auto& h : {a, b}) {
    fs::create_directories(store->url(h).parent_path());
    // Written directly because these hashes belong to no chosen content. The bytes are no valid
    // blob, so the test also shows that `unlink` does not depend on opening them.
    writeFile(store->url(h), Bytes(20, 0));
  }
  ASSERT_TRUE(store->unlink({a}).ok());
  EXPECT_FALSE(fs::exists(store->url(a)));
  EXPECT_TRUE(fs::exists(store->url(b)));
  ASSERT_TRUE(store->unlink({a, b}).ok());  // a is gone already: no failure
  // With `b` gone the inner folder is empty and is removed, which empties the outer one, so that
  // goes as well.
  EXPECT_FALSE(fs::exists(store->url(b).parent_path()));
  EXPECT_FALSE(fs::exists(store->url(b).parent_path().parent_path()));
  EXPECT_TRUE(fs::is_directory(store->root()));
  EXPECT_TRUE(fs::is_empty(store->root()));

  // Already gone, folders left empty: they go too.
  fs::create_directories(store->url(a).parent_path());
  // There is no file to delete this time, yet the empty folders must still be cleaned up.
  ASSERT_TRUE(store->unlink({a}).ok());
  EXPECT_TRUE(fs::is_empty(store->root()));
}

TEST_F(BlobStoreTest, StoredHashesListsOnlyBlobNames) {
  const auto h1 = *store->put(bytes("first"), "t");
  const auto h2 = *store->put(bytes("second"), "t");
  writeFile(store->root() / "notes.txt", bytes("x"));
  writeFile(store->url(h1).parent_path() / ".tmp-abc123", bytes("x"));
  // One digit short of a full name, so it must not be listed.
  writeFile(store->url(h1).parent_path() / std::string(63, 'a'), bytes("x"));
  const std::string upper(64, 'F');
  writeFile(store->url(h1).parent_path() / upper, bytes("x"));
  const auto stored = store->storedHashes();
  ASSERT_TRUE(stored.ok());
  // The name of 64 capital F digits is listed as 32 bytes of 0xff, although it lies in the folder
  // of `h1`: upper-case digits count, and the folder is not matched against the name.
  EXPECT_EQ(*stored, (std::set<Bytes>{h1, h2, Bytes(32, 0xff)}));
  store->removeStaleTemporaries();
  EXPECT_FALSE(fs::exists(store->url(h1).parent_path() / ".tmp-abc123"));
}

TEST(BlobStoreOpen, ReportsAFolderThatCannotBeMade) {
  morvelt::testing::TempHome home;
  writeFile(home.root() / "file", bytes("x"));
  // A regular file stands where a parent folder is needed, so creating the folder fails whatever
  // rights the user running the test has.
  const auto opened = BlobStore::open(home.root() / "file" / "Blobs", masterKey());
  ASSERT_FALSE(opened.ok());
  ASSERT_NE(storeFailure(opened.error()), nullptr);
  EXPECT_EQ(storeFailure(opened.error())->kind, BlobStoreFailure::Case::cannotCreateRoot);
}
