#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <system_error>
#include <thread>

#include "ClipCore/ContentHash.h"
#include "ClipStoreFixture.h"

using namespace morvelt::clip;
using namespace morvelt::testing;
namespace fs = std::filesystem;

// --- Inserts and de-duplication -----------------------------------------------------------

TEST_F(ClipStoreTest, CopyingAgainRaisesTheExistingItem) {
  const auto first = store->insert(textCapture("hello world"), fromApp("org.example.a", "A"), kT0);
  ASSERT_FALSE(first.wasDeduped());
  EXPECT_EQ(first.id().size(), 36u);
  EXPECT_EQ(first.id()[14], '7');

  const auto again = store->insert(textCapture("hello world"), fromApp("org.example.a", std::nullopt), kT0 + 500);
  EXPECT_EQ(again, InsertOutcome::deduped(first.id()));
  const auto row = store->item(first.id());
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->useCount, 1);
  EXPECT_EQ(row->lastUsedAt, kT0 + 500);
  EXPECT_EQ(row->updatedAt, kT0 + 500);
  EXPECT_EQ(row->createdAt, kT0 + 500);
  EXPECT_EQ(row->syncState, ClipSyncState::new_);
  EXPECT_EQ(row->searchText, "hello world");
  EXPECT_EQ(row->originDeviceID, "device-1");
  const auto sources = store->sources(first.id());
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0], (ItemSourceRow{first.id(), "org.example.a", "A", kT0, kT0 + 500, 2}));

  // The same text from a second application: one item, two source rows.
  EXPECT_TRUE(store->insert(textCapture("hello world"), fromApp("org.example.b"), kT0 + 900).wasDeduped());
  EXPECT_EQ(store->sources(first.id()).size(), 2u);
  EXPECT_EQ(count("SELECT count(*) FROM item;"), 1);

  // A tombstone never matches: copying again makes a new item.
  store->softDelete({first.id()}, kT0 + 1000);
  const auto fresh = store->insert(textCapture("hello world"), fromApp("org.example.a"), kT0 + 2000);
  EXPECT_FALSE(fresh.wasDeduped());
  EXPECT_NE(fresh.id(), first.id());
}

TEST_F(ClipStoreTest, UnknownSourcesAndSourceAddresses) {
  CapturedContent content = textCapture("from nowhere");
  SourceAttribution nowhere = SourceAttribution::unknown();
  nowhere.hintURL = "https://example.org/hint";
  const auto id = store->insert(content, nowhere, kT0).id();
  EXPECT_EQ(store->sources(id), (std::vector<ItemSourceRow>{{id, "?unknown", std::nullopt, kT0, kT0, 1}}));
  EXPECT_EQ(store->item(id)->sourceURL, "https://example.org/hint");

  content = textCapture("from a page");
  content.sourceURL = "https://example.org/page";
  const auto paged = store->insert(content, nowhere, kT0).id();
  EXPECT_EQ(store->item(paged)->sourceURL, "https://example.org/page");

  // Two candidates with one bundle identifier make one row with two hits.
  const RunningAppRef app{"org.example.a", "A", 1};
  const auto twice = store->insert(textCapture("ambiguous"), SourceAttribution{app, app, true, std::nullopt}, kT0).id();
  EXPECT_EQ(store->sources(twice).at(0).hitCount, 2);
}

TEST_F(ClipStoreTest, LargeRepresentationsGoToBlobs) {
  const Bytes atLimit(32768, 'a');
  const Bytes overLimit(32769, 'b');
  const CapturedContent image(
      ClipKind::image, {{"public.png", 0, overLimit}, {"public.tiff", 0, atLimit}, {"public.jpeg", 1, overLimit}},
      std::nullopt);
  const auto id = store->insert(image, fromApp("org.example.paint"), kT0).id();
  EXPECT_EQ(count("SELECT count(*) FROM representation WHERE item_id = ? AND inline_data IS NULL;", {id}), 2);
  EXPECT_EQ(count("SELECT count(*) FROM representation WHERE item_id = ? AND blob_hash IS NULL;", {id}), 1);
  // One blob row for the two equal large representations, counted twice.
  EXPECT_EQ(count("SELECT count(*) FROM blob;"), 1);
  EXPECT_EQ(count("SELECT refcount FROM blob;"), 2);
  EXPECT_EQ(store->item(id)->byteSize, 32768 + 2 * 32769);
  EXPECT_EQ(store->item(id)->repCount, 3);

  const auto reps = store->payload(id);
  ASSERT_EQ(reps.size(), 3u);
  EXPECT_EQ(reps[0], (CapturedRep{"public.png", 0, overLimit}));
  EXPECT_EQ(reps[1], (CapturedRep{"public.tiff", 0, atLimit}));
  EXPECT_EQ(reps[2], (CapturedRep{"public.jpeg", 1, overLimit}));

  // A blob already known from another live item gains a reference; its file is not rewritten.
  const auto hash = *blobStore->put(overLimit, "x");
  const fs::path file = blobStore->url(hash);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  fs::last_write_time(file, old);
  const CapturedContent other(ClipKind::filePromise, {{"public.zzz", 0, overLimit}, {"public.aaa", 0, Bytes{9}}},
                              std::nullopt);
  ASSERT_FALSE(store->insert(other, fromApp("org.example.paint"), kT0 + 1).wasDeduped());
  EXPECT_EQ(count("SELECT refcount FROM blob;"), 3);
  EXPECT_EQ(fs::last_write_time(file), old);

  // An unreadable blob surfaces as the blob store's failure.
  fs::remove(file);
  try {
    (void)store->payload(id);
    FAIL() << "payload of a missing blob must fail";
  } catch (const BlobException& e) {
    ASSERT_TRUE(std::holds_alternative<BlobStoreFailure>(e.error()));
    EXPECT_EQ(std::get<BlobStoreFailure>(e.error()).kind, BlobStoreFailure::Case::notFound);
  }
  EXPECT_TRUE(store->payload("no-such-item").empty());
}

// The blob files on a disk with room for `room` more of them.
class FillingBlobs final : public BlobStoring {
 public:
  FillingBlobs(std::shared_ptr<BlobStoring> inner, int room) : inner_(std::move(inner)), room_(room) {}
  morvelt::Result<Bytes, BlobError> put(std::span<const std::uint8_t> data, std::string_view uti) override {
    if (room_-- <= 0) {
      return morvelt::fail(BlobError{FileSystemFailure{std::make_error_code(std::errc::no_space_on_device), "blob"}});
    }
    return inner_->put(data, uti);
  }
  morvelt::Result<Bytes, BlobError> get(std::span<const std::uint8_t> hash) override { return inner_->get(hash); }
  morvelt::Result<morvelt::Ok, BlobError> unlink(const std::vector<Bytes>& hashes) override {
    return inner_->unlink(hashes);
  }
  morvelt::Result<std::set<Bytes>, BlobError> storedHashes() override { return inner_->storedHashes(); }

 private:
  std::shared_ptr<BlobStoring> inner_;
  int room_;
};

TEST_F(ClipStoreTest, AnInsertThatFindsNoRoomLeavesNoBlobFileWithoutARow) {
  // A large image kept before: its file is named by its row and stays throughout.
  const Bytes earlier(40'000, 'e');
  store->insert(CapturedContent(ClipKind::image, {{"public.png", 0, earlier}}, std::nullopt), fromApp("org.paint"),
                kT0);
  const auto named = *blobStore->storedHashes();
  ASSERT_EQ(named.size(), 1u);

  // Two large representations and a long text; the database may not grow.
  std::string words;
  for (int i = 0; words.size() < 60'000; ++i) words += "word" + std::to_string(i) + " ";
  const CapturedContent copy(ClipKind::image, {{"public.png", 0, Bytes(50'000, 'n')}, {"public.tiff", 0, earlier}},
                             words, TextNormalizer::preview(words, 512));
  exec("PRAGMA max_page_count = " + std::to_string(count("PRAGMA page_count;")) + ";");
  try {
    store->insert(copy, fromApp("org.paint"), kT0 + 1);
    FAIL() << "an insert into a full database must fail";
  } catch (const ClipDatabase::Failure& failure) {
    EXPECT_TRUE(isDiskFull(failure)) << failure.what();
  }
  EXPECT_EQ(*blobStore->storedHashes(), named);
  EXPECT_EQ(count("SELECT count(*) FROM item;"), 1);

  // A blob file that finds no room: the one written before it for the same copy goes too.
  exec("PRAGMA max_page_count = 1073741823;");
  ClipStore filling(database, std::make_shared<FillingBlobs>(blobs, 1), "device-1", "Test Mac", kT0);
  try {
    filling.insert(copy, fromApp("org.paint"), kT0 + 2);
    FAIL() << "an insert whose blob file finds no room must fail";
  } catch (const BlobException& failure) {
    EXPECT_TRUE(isDiskFull(failure)) << failure.what();
  }
  EXPECT_EQ(*blobStore->storedHashes(), named);

  // With room again the copy is stored whole.
  EXPECT_FALSE(store->insert(copy, fromApp("org.paint"), kT0 + 3).wasDeduped());
  EXPECT_EQ(blobStore->storedHashes()->size(), 2u);
}

TEST_F(ClipStoreTest, SearchTextIsCappedThenFolded) {
  std::string text(262'143, 'A');
  text += "\u0490\u0490";  // ҐҐ: the first one would end past the cap
  text += std::string(40'000, 'b');
  const auto id = insertText(text, kT0);
  const auto row = store->item(id);
  ASSERT_TRUE(row->searchText.has_value());
  EXPECT_EQ(row->searchText->size(), 262'143u);
  EXPECT_EQ(*row->searchText, std::string(262'143, 'a'));

  const CapturedContent noText(ClipKind::image, {{"public.png", 0, Bytes{1, 2, 3}}}, std::nullopt);
  const auto imageID = store->insert(noText, fromApp("org.example.paint"), kT0).id();
  EXPECT_FALSE(store->item(imageID)->searchText.has_value());
  EXPECT_TRUE(store->search({{"\"png\"*", 0}}, 60).empty());
}

TEST_F(ClipStoreTest, RedactedPlaceholdersHoldOnlyTheFact) {
  const auto a = store->insertRedacted(ClipKind::text, DetectorID::pan, 19, fromApp("org.example.a"), kT0);
  const auto b = store->insertRedacted(ClipKind::text, DetectorID::pan, 19, fromApp("org.example.a"), kT0);
  ASSERT_NE(a, b);
  const auto row = store->item(a);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->redaction, 1);
  EXPECT_EQ(row->redactionReason, "pan");
  EXPECT_EQ(row->repCount, 0);
  EXPECT_EQ(row->byteSize, 19);
  EXPECT_FALSE(row->previewText || row->searchText || row->sourceURL || row->thumbBlob);
  EXPECT_EQ(row->contentHash.size(), 32u);
  EXPECT_NE(row->contentHash, store->item(b)->contentHash);
  EXPECT_EQ(store->sources(a).size(), 1u);
}

TEST_F(ClipStoreTest, TouchRaisesUseAndMarksSyncedItemsPending) {
  struct Case {
    std::int64_t before;
    std::int64_t after;
  };
  const std::vector<Case> cases{{0, 0}, {1, 1}, {2, 1}, {3, 3}};
  for (const auto& c : cases) {
    const auto id = insertText("sync " + std::to_string(c.before), kT0);
    exec("UPDATE item SET sync_state = ? WHERE id = ?;", {c.before, id});
    store->touch(id, kT0 + 10);
    const auto row = store->item(id);
    EXPECT_EQ(static_cast<std::int64_t>(row->syncState), c.after) << c.before;
    EXPECT_EQ(row->useCount, 1);
    EXPECT_EQ(row->createdAt, kT0 + 10);
  }
  EXPECT_NO_THROW(store->touch("no-such-item", kT0));
  const auto gone = insertText("gone", kT0);
  store->softDelete({gone}, kT0 + 1);
  store->touch(gone, kT0 + 2);
  EXPECT_EQ(store->item(gone)->useCount, 0);
}

// --- Item management ----------------------------------------------------------------------

TEST_F(ClipStoreTest, PinOrdersOnlyGrow) {
  const auto a = insertText("a", kT0);
  const auto b = insertText("b", kT0 + 1);
  const auto c = insertText("c", kT0 + 2);
  store->setPinned(a, true, kT0 + 10);
  store->setPinned(b, true, kT0 + 11);
  store->setPinned(b, true, kT0 + 12);  // already pinned: unchanged
  EXPECT_EQ(store->item(a)->pinOrder, 1);
  EXPECT_EQ(store->item(b)->pinOrder, 2);
  EXPECT_EQ(store->item(b)->updatedAt, kT0 + 11);
  store->setPinned(a, false, kT0 + 13);
  EXPECT_FALSE(store->item(a)->pinned);
  EXPECT_FALSE(store->item(a)->pinOrder.has_value());
  store->setPinned(c, true, kT0 + 14);
  EXPECT_EQ(store->item(c)->pinOrder, 3);

  store->softDelete({a}, kT0 + 20);
  store->setPinned(a, true, kT0 + 21);
  EXPECT_FALSE(store->item(a)->pinned);
  store->setPinned("no-such-item", true, kT0);
}

TEST_F(ClipStoreTest, DeletingReleasesBlobsAndKeepsTombstones) {
  const Bytes big(40'000, 'z');
  // Two items that share one large representation (their first, small ones tell them apart).
  const CapturedContent one(ClipKind::filePromise, {{"public.aaa", 0, Bytes{1}}, {"public.zzz", 0, big}}, std::nullopt);
  const CapturedContent two(ClipKind::filePromise, {{"public.aaa", 0, Bytes{2}}, {"public.zzz", 0, big}}, std::nullopt);
  const auto a = store->insert(one, fromApp("org.example.paint"), kT0).id();
  const auto b = store->insert(two, fromApp("org.example.paint"), kT0 + 1).id();
  const auto hash = *blobStore->put(big, "x");

  store->softDelete({a}, kT0 + 10);
  EXPECT_EQ(count("SELECT refcount FROM blob;"), 1);
  EXPECT_TRUE(fs::exists(blobStore->url(hash)));
  const auto tomb = store->item(a);
  ASSERT_TRUE(tomb.has_value());
  EXPECT_TRUE(tomb->deleted);
  EXPECT_EQ(tomb->deletedAt, kT0 + 10);
  EXPECT_EQ(tomb->repCount, 0);
  EXPECT_FALSE(tomb->thumbBlob.has_value());
  EXPECT_EQ(count("SELECT count(*) FROM representation WHERE item_id = ?;", {a}), 0);
  EXPECT_EQ(store->sources(a).size(), 1u);

  store->softDelete({b}, kT0 + 11);
  EXPECT_EQ(count("SELECT refcount FROM blob;"), 0);
  EXPECT_FALSE(fs::exists(blobStore->url(hash)));
  EXPECT_EQ(count("SELECT count(*) FROM blob;"), 1);  // the row waits for the sweep
  EXPECT_EQ(store->forgetBlobs({hash}), (std::vector<Bytes>{hash}));
  EXPECT_EQ(count("SELECT count(*) FROM blob;"), 0);

  store->softDelete({}, kT0);  // nothing to do
}

TEST_F(ClipStoreTest, ClearAllKeepsPinnedItemsAndTheirIcons) {
  const auto pinned = insertText("pinned", kT0, "org.example.keep");
  const auto loose = insertText("loose", kT0, "org.example.drop");
  store->storeIcon(Bytes{1}, "org.example.keep", kT0);
  store->storeIcon(Bytes{2}, "org.example.drop", kT0);
  store->setPinned(pinned, true, kT0);

  store->clearAll(false, kT0 + 1);
  EXPECT_FALSE(store->item(pinned)->deleted);
  EXPECT_TRUE(store->item(loose)->deleted);
  EXPECT_TRUE(store->iconUpdatedAt("org.example.keep").has_value());
  EXPECT_FALSE(store->iconUpdatedAt("org.example.drop").has_value());

  store->clearAll(true, kT0 + 2);
  EXPECT_TRUE(store->recent(60).empty());
  EXPECT_EQ(count("SELECT count(*) FROM app_icon;"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM device;"), 1);
}

TEST_F(ClipStoreTest, IconsAndCaptureRules) {
  EXPECT_FALSE(store->iconUpdatedAt("org.example.none").has_value());
  store->storeIcon(Bytes{1, 2}, "org.example.a", kT0);
  store->storeIcon(Bytes{3}, "org.example.a", kT0 + 5);
  EXPECT_EQ(store->iconUpdatedAt("org.example.a"), kT0 + 5);

  store->setCapture(false, "org.example.vault", kT0);
  store->setCapture(false, "org.example.notes", kT0);
  EXPECT_EQ(store->neverCaptured(), (std::set<std::string>{"org.example.notes", "org.example.vault"}));
  store->setCapture(true, "org.example.notes", kT0 + 1);
  EXPECT_EQ(store->neverCaptured(), (std::set<std::string>{"org.example.vault"}));
  store->setAppRule(AppRule{"org.example.sync", AppRuleMode::captureWithoutSync, kT0, "other-device", false});
  store->setAppRule(AppRule{"org.example.gone", AppRuleMode::never, kT0, "other-device", true});
  const auto rules = store->appRules();
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0], (AppRule{"org.example.notes", AppRuleMode::capture, kT0 + 1, "device-1", false}));
  EXPECT_EQ(rules[1].mode, AppRuleMode::captureWithoutSync);
  EXPECT_EQ(store->neverCaptured(), (std::set<std::string>{"org.example.vault"}));
}

TEST_F(ClipStoreTest, CapsTombstoneByAgeCountAndSize) {
  struct Item {
    const char* text;
    std::int64_t age;
    ClipKind kind;
    std::int64_t size;
    bool pinned;
    bool redacted;
  };
  // Newest first.
  const std::vector<Item> items{
      {"newest", 0, ClipKind::text, 3'000'000, false, false},   {"second", 1, ClipKind::text, 10, false, false},
      {"picture", 20, ClipKind::image, 10, false, false},       {"secret", 100, ClipKind::text, 10, false, true},
      {"ancient pinned", 400, ClipKind::text, 10, true, false},
  };
  std::map<std::string, std::string> idOf;
  for (const auto& it : items) {
    const std::int64_t at = kT0 - it.age * kDay;
    if (it.redacted) {
      idOf[it.text] = store->insertRedacted(it.kind, DetectorID::pem, it.size, fromApp("org.example.a"), at);
    } else {
      CapturedContent c(it.kind, {{"public.data", 0, bytesOf(it.text)}}, std::string(it.text), std::nullopt,
                        std::nullopt, it.size);
      idOf[it.text] = store->insert(c, fromApp("org.example.a"), at).id();
    }
    if (it.pinned) store->setPinned(idOf[it.text], true, at);
  }
  // Age (90 days): the secret goes; image age (14 days): the picture goes; the size cap
  // (1,000,000) keeps the oversized newest item and tombstones "second".
  const RetentionPolicy policy{90, 5000, 1'000'000, 14, 30};
  EXPECT_EQ(store->applyCaps(policy, kT0), 3);
  auto live = [&](const char* t) { return !store->item(idOf[t])->deleted; };
  EXPECT_TRUE(live("newest"));
  EXPECT_FALSE(live("second"));
  EXPECT_FALSE(live("picture"));
  EXPECT_FALSE(live("secret"));
  EXPECT_TRUE(live("ancient pinned"));
  EXPECT_EQ(count("SELECT count(*) FROM representation r JOIN item i ON i.id = r.item_id WHERE i.deleted = 1;"), 0);
}

TEST_F(ClipStoreTest, CountCapKeepsTheNewestAndSizeCapSkipsRedacted) {
  insertText("one", kT0);
  insertText("two", kT0 + 1);
  const auto three = insertText("three", kT0 + 2);
  EXPECT_EQ(store->applyCaps(RetentionPolicy{90, 1, 524'288'000, 14, 30}, kT0 + 3), 2);
  EXPECT_EQ(ids(store->recent(60)), (std::vector<std::string>{three}));

  // A redacted placeholder is neither counted nor removed by the size cap.
  const auto placeholder = store->insertRedacted(ClipKind::text, DetectorID::pan, 5'000'000, fromApp("a"), kT0 + 4);
  const auto small = insertText("small", kT0 + 5);
  // Counted, the placeholder would push itself and "three" over the cap.
  EXPECT_EQ(store->applyCaps(RetentionPolicy{90, 5000, 1'000'000, 14, 30}, kT0 + 6), 0);
  EXPECT_FALSE(store->item(placeholder)->deleted);
  EXPECT_FALSE(store->item(small)->deleted);
}

TEST_F(ClipStoreTest, PurgeHonoursSyncStateAndTheCutoff) {
  const auto fresh = insertText("fresh", kT0);
  const auto pending = insertText("pending", kT0);
  const auto older = insertText("older", kT0);
  exec("UPDATE item SET sync_state = 2 WHERE id = ?;", {pending});
  store->softDelete({fresh, pending}, kT0 + 100);
  store->softDelete({older}, kT0 + 99);
  EXPECT_EQ(store->item(pending)->syncState, ClipSyncState::pending);
  EXPECT_EQ(store->item(fresh)->syncState, ClipSyncState::new_);
  // Deletion time equal to the cut-off stays; one a millisecond older goes.
  EXPECT_EQ(store->purgeExpiredTombstones(kT0 + 100), 1);
  EXPECT_FALSE(store->item(older).has_value());
  EXPECT_TRUE(store->item(fresh).has_value());
  EXPECT_EQ(store->purgeExpiredTombstones(kT0 + 10'000), 1);
  EXPECT_FALSE(store->item(fresh).has_value());
  EXPECT_TRUE(store->item(pending).has_value());  // pending tombstones are never purged
  EXPECT_EQ(count("SELECT count(*) FROM item_source WHERE item_id = ?;", {fresh}), 0);
}

// --- Queries ------------------------------------------------------------------------------

TEST_F(ClipStoreTest, RecentOrdersByCreationTimeThenRowid) {
  const auto a = insertText("alpha", kT0);
  const auto b = insertText("beta", kT0);
  const auto old = insertText("old pinned", kT0 - 1000);
  const auto gone = insertText("gone", kT0 + 5);
  store->setPinned(old, true, kT0);
  store->softDelete({gone}, kT0 + 6);
  EXPECT_EQ(ids(store->recent(60)), (std::vector<std::string>{b, a, old}));
  EXPECT_EQ(ids(store->recent(1, 1)), (std::vector<std::string>{a}));
  EXPECT_EQ(ids(store->search({}, 60)), ids(store->recent(60)));
  EXPECT_TRUE(store->recent(60, 0, ClipKind::image).empty());
  EXPECT_TRUE(store->item(gone)->deleted);
}

// Several kinds are kept by the query itself, so a page counts only the rows that pass: texts
// older than a page of newer images are still found, by the newest-rows query and by search.
TEST_F(ClipStoreTest, KindFiltersApplyBeforeTheLimit) {
  const auto note = insertText("release note", kT0);
  const CapturedContent link(ClipKind::url, {{"public.url", 0, bytesOf("https://example.org")}},
                             "https://example.org release", "https://example.org");
  const auto address = store->insert(link, fromApp("org.example.browser"), kT0 + 1).id();
  std::vector<std::string> images;
  for (int i = 0; i < 5; ++i) {
    const CapturedContent picture(ClipKind::image, {{"public.png", 0, Bytes{1, 2, static_cast<std::uint8_t>(i)}}},
                                  "release image " + std::to_string(i));
    images.push_back(store->insert(picture, fromApp("org.example.paint"), kT0 + 10 + i).id());
  }
  const std::vector<ClipKind> textLike{ClipKind::text, ClipKind::rtf, ClipKind::html, ClipKind::url, ClipKind::snippet};
  const ClipKindFilter texts{std::span<const ClipKind>(textLike)};
  EXPECT_EQ(ids(store->recent(2, 0, texts)), (std::vector<std::string>{address, note}));
  EXPECT_EQ(ids(store->recent(5, 1, texts)), (std::vector<std::string>{note}));
  EXPECT_EQ(ids(store->search({{"\"release\"*", 0}}, 2, texts)), (std::vector<std::string>{address, note}));
  EXPECT_EQ(ids(store->recent(1, 0, ClipKind::image)), (std::vector<std::string>{images.back()}));
  EXPECT_EQ(store->recent(60, 0, std::nullopt).size(), 7u);

  store->softDelete({images[0], note}, kT0 + 20);
  EXPECT_EQ(store->liveItemCount(), 5);
}

TEST_F(ClipStoreTest, SearchRanksByTierThenNewest) {
  const auto both = insertText("ghbdsn and привіт", kT0);
  const auto retyped = insertText("привіт only", kT0 + 10);
  const auto plain = insertText("ghbdsn plain", kT0 + 5);
  insertText("unrelated", kT0 + 20);
  const std::vector<MatchExpr> plan{{R"("ghbdsn"*)", 0}, {"\"привіт\"*", 1}};
  EXPECT_EQ(ids(store->search(plan, 60)), (std::vector<std::string>{plain, both, retyped}));
  EXPECT_EQ(ids(store->search(plan, 2)), (std::vector<std::string>{plain, both}));

  // Folding makes the query and the text meet: case, apostrophes, ґ and ё.
  const auto ukr = insertText("Ґанок П'ятниця", kT0 + 30);
  const ClipSearch identity(std::make_shared<IdentityQueryExpander>(), ClipSearch::maxVariants, ClipSearch::maxTerms);
  EXPECT_EQ(ids(store->search("ганок пʼят", identity, 60)), (std::vector<std::string>{ukr}));
  EXPECT_EQ(ids(store->search("гано ,", identity, 60)), (std::vector<std::string>{ukr}));
  EXPECT_TRUE(store->search("zzz", identity, 60).empty());

  // An expression the full-text engine rejects fails the search.
  EXPECT_THROW((void)store->search({{"\"unterminated", 0}}, 60), ClipDatabase::Failure);
}

TEST_F(ClipStoreTest, RowsAreNamedAfterTheirMostRecentSource) {
  const auto unknown = store->insert(textCapture("nobody"), SourceAttribution::unknown(), kT0).id();
  const auto mixed = store->insert(textCapture("mixed"), fromApp("org.example.a", "App A"), kT0).id();
  store->insert(textCapture("mixed"), fromApp("org.example.b"), kT0 + 10);
  store->storeIcon(Bytes{0xB}, "org.example.b", kT0);
  store->storeIcon(Bytes{0xA}, "org.example.a", kT0);

  const auto rows = store->recent(60);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, mixed);
  EXPECT_FALSE(rows[0].sourceAppName.has_value());  // B, the latest source, has no name
  EXPECT_EQ(rows[0].sourceIcon, Bytes{0xB});
  EXPECT_EQ(rows[1].id, unknown);
  EXPECT_FALSE(rows[1].sourceAppName || rows[1].sourceIcon);

  // Filtered by application A: still listed, with A's name and icon.
  const auto filtered = store->recent(60, 0, std::nullopt, std::string("org.example.a"));
  ASSERT_EQ(filtered.size(), 1u);
  EXPECT_EQ(filtered[0].sourceAppName, "App A");
  EXPECT_EQ(filtered[0].sourceIcon, Bytes{0xA});
  const auto searched = store->search({{R"("mixed"*)", 0}}, 60, std::nullopt, std::string("org.example.a"));
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(searched[0].sourceAppName, "App A");
  EXPECT_TRUE(store->search({{R"("mixed"*)", 0}}, 60, ClipKind::url).empty());

  EXPECT_EQ(store->mostRecentSourceBundle(mixed), "org.example.b");
  EXPECT_FALSE(store->mostRecentSourceBundle(unknown).has_value());
  EXPECT_FALSE(store->item(mixed)->sourceAppName.has_value());
}

TEST_F(ClipStoreTest, KnownSourcesCountLiveItemsOnly) {
  insertText("one", kT0, "org.example.a");
  insertText("two", kT0, "org.example.a");
  const auto dropped = insertText("three", kT0, "org.example.b");
  store->insert(textCapture("four"), fromApp("org.example.c", "Zed"), kT0);
  store->insert(textCapture("five"), fromApp("org.example.c", "Cee"), kT0);
  store->insert(textCapture("six"), SourceAttribution::unknown(), kT0);
  store->softDelete({dropped}, kT0 + 1);
  EXPECT_EQ(store->knownSources(200),
            (std::vector<KnownSource>{{"org.example.a", "org.example.a", 2}, {"org.example.c", "Zed", 2}}));
  EXPECT_EQ(store->knownSources(1).size(), 1u);
}

// A history longer than one counting window (5,000 live items) is counted whole, tombstones
// left out, the names as one statement over every item would give them.
TEST_F(ClipStoreTest, KnownSourcesOfAHistoryLongerThanOneWindow) {
  database->withConnection([&](ClipDatabase::Session& s) {
    s.transaction([&] {
      for (int i = 0; i < 12'001; ++i) {
        const std::string id = "item-" + std::to_string(i);
        const std::string bundle = i % 3 == 0 ? "org.example.a" : (i % 3 == 1 ? "org.example.b" : "org.example.c");
        // Items of one time in pairs, so windows end inside a run of equal times.
        const std::int64_t at = kT0 + i / 2;
        s.execute(
            "INSERT INTO item(id, kind, content_hash, preview_text, search_text, byte_size, rep_count, created_at, "
            "updated_at, origin_device_id, deleted) VALUES(?, 'text', ?, 'x', 'x', 1, 1, ?, ?, 'device-1', ?);",
            {id, Bytes{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}, at, at,
             std::int64_t{i % 1000 == 7 ? 1 : 0}});
        const std::optional<std::string> name = i == 10'999 ? std::optional<std::string>("Bee")
                                                            : (i % 3 == 1 ? std::nullopt : std::optional(bundle));
        s.execute(
            "INSERT INTO item_source(item_id, bundle_id, app_name, first_at, last_at, hit_count) "
            "VALUES(?, ?, ?, ?, ?, 1);",
            {id, bundle, name ? SQLValue::text(*name) : SQLValue::null(), at, at});
      }
    });
  });
  // 4,001 a, 4,000 b, 4,000 c; twelve tombstones (i % 1000 == 7): four of each.
  EXPECT_EQ(store->knownSources(200), (std::vector<KnownSource>{{"org.example.a", "org.example.a", 3997},
                                                                {"org.example.b", "Bee", 3996},
                                                                {"org.example.c", "org.example.c", 3996}}));
}

// A list longer than one statement's parameter limit is still named in full.
TEST_F(ClipStoreTest, NamingManyRowsAtOnce) {
  const int limit = database->withConnection([](ClipDatabase::Session& s) { return s.variableLimit(); });
  if (limit > 40'000) GTEST_SKIP() << "parameter limit " << limit << " is too high to exceed cheaply";
  database->withConnection([&](ClipDatabase::Session& s) {
    s.transaction([&] {
      for (int i = 0; i < limit + 5; ++i) {
        const std::string id = "id-" + std::to_string(i);
        s.execute(
            "INSERT INTO item(id, kind, content_hash, created_at, updated_at, origin_device_id) "
            "VALUES(?, 'text', x'00', ?, ?, 'device-1');",
            {id, kT0 + i, kT0 + i});
        s.execute(
            "INSERT INTO item_source(item_id, bundle_id, app_name, first_at, last_at) VALUES(?, 'b', 'Bee', 0, 0);",
            {id});
      }
    });
  });
  const auto rows = store->recent(limit + 5);
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(limit + 5));
  EXPECT_EQ(rows.front().sourceAppName, "Bee");
  EXPECT_EQ(rows.back().sourceAppName, "Bee");
}

// --- Encryption at rest -------------------------------------------------------------------

TEST_F(ClipStoreTest, NoCanaryByteReachesTheDataFolder) {
  const std::string canary = "canary-7Qk3vX9pLm2Zt8Rw";
  const std::string small = "small " + canary;
  std::string large;
  while (large.size() < 100'000) large += canary + " ";
  store->insert(textCapture(small), fromApp("org.example.a"), kT0);
  store->insert(textCapture(large), fromApp("org.example.a"), kT0 + 1);
  ASSERT_GE(count("SELECT count(*) FROM blob;"), 1);
  ASSERT_EQ(store->search({{"\"" + canary.substr(0, 10) + "\"*", 0}}, 60).size(), 2u);

  auto scan = [&] {
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(home.root())) {
      if (!entry.is_regular_file()) continue;
      ++files;
      std::string content(static_cast<std::size_t>(entry.file_size()), '\0');
      std::ifstream in(entry.path(), std::ios::binary);
      in.read(content.data(), static_cast<std::streamsize>(content.size()));
      EXPECT_EQ(content.find(canary), std::string::npos) << entry.path();
      EXPECT_EQ(content.find(canary.substr(0, 12)), std::string::npos) << entry.path();
    }
    return files;
  };
  EXPECT_GE(scan(), 3u);  // database, write-ahead log, blob
  store->compact();
  database->close();
  EXPECT_GE(scan(), 2u);
  database.reset();
}

// Thousands of matches take the index walk; the ranking must equal a plain sort by tier,
// then creation time.
TEST_F(ClipStoreTest, SearchWithManyMatchesRanksLikeASort) {
  struct Made {
    std::string id;
    std::int64_t createdAt;
    bool gamma;
    std::string kind;
    std::string bundle;
  };
  std::vector<Made> made;
  database->withConnection([&](ClipDatabase::Session& s) {
    s.transaction([&] {
      for (int n = 0; n < 2300; ++n) {
        const std::int64_t createdAt = kT0 + (n * 7919) % 2300;  // not in insertion order
        const bool gamma = n % 97 == 0;
        const std::string kind = n % 5 == 0 ? "url" : "text";
        const std::string bundle = n % 3 == 0 ? "org.example.a" : "org.example.b";
        const std::string id = "item-" + std::to_string(n);
        s.execute(
            "INSERT INTO item(id, kind, content_hash, search_text, created_at, updated_at, origin_device_id) "
            "VALUES(?, ?, x'00', ?, ?, ?, 'device-1');",
            {id, kind, std::string(gamma ? "alpha gamma" : "alpha"), createdAt, createdAt});
        s.execute("INSERT INTO item_source(item_id, bundle_id, first_at, last_at) VALUES(?, ?, 0, 0);", {id, bundle});
        made.push_back({id, createdAt, gamma, kind, bundle});
      }
    });
  });
  const std::vector<MatchExpr> plan{{R"("alpha"*)", 1}, {R"("gamma"*)", 0}};
  auto expected = [&](std::optional<std::string> kind, std::optional<std::string> bundle) {
    std::vector<Made> keep;
    for (const auto& m : made) {
      if ((!kind || m.kind == *kind) && (!bundle || m.bundle == *bundle)) keep.push_back(m);
    }
    std::stable_sort(keep.begin(), keep.end(), [](const Made& a, const Made& b) {
      if (a.gamma != b.gamma) return a.gamma;
      return a.createdAt > b.createdAt;
    });
    std::vector<std::string> out;
    for (std::size_t i = 0; i < keep.size() && i < 60; ++i) out.push_back(keep[i].id);
    return out;
  };
  EXPECT_EQ(ids(store->search(plan, 60)), expected(std::nullopt, std::nullopt));
  EXPECT_EQ(ids(store->search(plan, 60, ClipKind::url)), expected("url", std::nullopt));
  EXPECT_EQ(ids(store->search(plan, 60, std::nullopt, std::string("org.example.a"))),
            expected(std::nullopt, "org.example.a"));
}

// What the capture side does with a copied secret: the filter names a detector and only a
// placeholder with that reason is stored; nothing of the secret reaches the data folder.
TEST_F(ClipStoreTest, SecretsBecomeRedactedPlaceholders) {
  const SecretFilter filter(DetectorSet::bundled(), allDetectorIDSet());
  struct Case {
    std::string text;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ\n"
       "-----END OPENSSH PRIVATE KEY-----\n",
       "pem"},
      {"Card: 4111 1111 1111 1111, exp 12/29", "pan"},
  };
  for (const auto& c : cases) {
    const auto verdict = filter.scan(c.text);
    ASSERT_TRUE(verdict.isReject()) << c.text;
    const auto id = store->insertRedacted(ClipKind::text, *verdict.rejectedBy, static_cast<std::int64_t>(c.text.size()),
                                          fromApp("org.example.term"), kT0);
    const auto row = store->item(id);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->redaction, 1);
    EXPECT_EQ(row->redactionReason, c.reason);
    EXPECT_TRUE(store->payload(id).empty());
  }
  EXPECT_EQ(store->recent(60).size(), 2u);
  store->compact();
  database->close();
  for (const auto& entry : fs::recursive_directory_iterator(home.root())) {
    if (!entry.is_regular_file()) continue;
    std::string content(static_cast<std::size_t>(entry.file_size()), '\0');
    std::ifstream in(entry.path(), std::ios::binary);
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    EXPECT_EQ(content.find("b3BlbnNzaC1rZXkt"), std::string::npos) << entry.path();
    EXPECT_EQ(content.find("4111 1111"), std::string::npos) << entry.path();
  }
  database.reset();
}
