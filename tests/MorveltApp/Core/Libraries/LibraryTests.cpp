/*
 * Drives the two libraries, which hold a list in memory and hand loading and writing to queues.
 * Most tests use queues that run only when told to, so the state between a call and its result can
 * be examined. A load passes from the background queue to the main one and ends in a callback; an
 * accepted save changes the list at once and puts its write on the chain, from which a failure
 * returns as a report. Saves are accepted only after a load has succeeded. One test repeats the
 * path with a real serial queue and a second thread, and the last compares the texts in two
 * languages.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "../UkrainianMessages.h"
#include "LibraryFixtures.h"
#include "MorveltApp/Core/Libraries/LibraryStoreFailure.h"
#include "Platform/Base/SerialQueue.h"

namespace morvelt::app {
namespace {

using testing::itemID;
using testing::RulesFixture;
using testing::SnippetSide;
using testing::TransformSide;
using Work = std::function<void()>;

// The three places a library hands work to, run by hand: the worker that loads, the rules
// write chain and the main thread.
struct Queues {
  std::deque<Work> background, chain, main;

  // The returned function keeps a reference to the queue, so the queue must outlive the library
  // that is given it.
  static std::function<void(Work)> into(std::deque<Work>& queue) {
    return [&queue](Work work) { queue.push_back(std::move(work)); };
  }
  // Runs everything, including work queued meanwhile; main-thread work first, as a posted
  // result reaches the main thread before the next write starts.
  void drain() {
    // The choice is made anew for each job, so a result posted by one write is handled before the
    // next write begins.
    while (!main.empty() || !background.empty() || !chain.empty()) {
      auto& queue = !main.empty() ? main : !background.empty() ? background : chain;
      // The job leaves the queue before it runs, so it can add more work to the same queue.
      auto work = std::move(queue.front());
      queue.pop_front();
      work();
    }
  }
};

template <class Side>
class LibraryTest : public ::testing::Test, protected RulesFixture {
 protected:
  using Item = typename Side::Item;
  using Library = typename Side::Library;

  // Logs into two lists: reports holds the texts, while events holds the order of reports and
  // callbacks, which some tests compare.
  std::unique_ptr<Library> make() {
    auto made = std::make_unique<Library>(
        Queues::into(queues.chain),
        [this](const std::string& text) {
          reports.push_back(text);
          events.push_back("report");
        },
        Queues::into(queues.background), Queues::into(queues.main));
    made->onLoad = [this](const std::vector<Item>& list) { events.push_back("onLoad " + std::to_string(list.size())); };
    made->onUnreadable = [this] { events.push_back("onUnreadable"); };
    return made;
  }
  typename Side::Store store() { return {database, "device-a", clock()}; }
  // Gives the library's own list, so the library must still exist. The two sides name their
  // accessor differently, and if constexpr keeps the wrong name from being compiled.
  const std::vector<Item>& list() const {
    if constexpr (std::is_same_v<Side, SnippetSide>) {
      return library->snippets();
    } else {
      return library->chains();
    }
  }
  // Reads the database through a new store, past the library, to show what has really been
  // written.
  std::vector<Item> stored() {
    auto loaded = store().load();
    EXPECT_TRUE(loaded.ok());
    return loaded.ok() ? *loaded : std::vector<Item>{};
  }
  // Brings the library to the loaded state that saves require, then clears the events so that a
  // test sees only its own.
  void loadFrom(std::vector<Item> initial) {
    ASSERT_TRUE(store().save(initial).ok());
    library->store = store();
    library->load();
    queues.drain();
    ASSERT_TRUE(library->isLoaded());
    events.clear();
  }
  // The rest begins with a space, as the noun is put directly before it: "snippets" + " did not
  // load: ...".
  static std::string text(const char* rest) { return std::string(Side::noun) + rest; }
  static Item item(int n) { return Side::item(n); }

  Queues queues;
  std::vector<std::string> reports;
  std::vector<std::string> events;
  // Declared last because make() hands out references to the members above; it is also destroyed
  // first, before the queues and logs it uses.
  std::unique_ptr<Library> library = make();
};

using Sides = ::testing::Types<SnippetSide, TransformSide>;
class SideNames {
 public:
  template <class T>
  static std::string GetName(int /*index*/) {
    // Gives names such as LibraryTest/Transforms in the test output.
    return std::is_same_v<T, SnippetSide> ? "Snippets" : "Transforms";
  }
};
TYPED_TEST_SUITE(LibraryTest, Sides, SideNames);

TYPED_TEST(LibraryTest, ASaveWhileLoadingIsRefusedThenTheLoadArrives) {
  ASSERT_TRUE(this->store().save({this->item(1), this->item(2)}).ok());
  this->library->store = this->store();
  this->library->load();
  // The load is only queued at this point, which opens the window in which a save must be refused.
  EXPECT_FALSE(this->library->isLoaded());

  EXPECT_EQ(this->library->save({this->item(3)}), LibrarySaveOutcome::notLoadedYet());
  EXPECT_EQ(this->reports, std::vector{this->text(" are still loading — wait a moment and try again")});
  EXPECT_TRUE(this->list().empty());
  // A refused save queues no write; one queued here would later replace the stored items with item
  // 3.
  EXPECT_TRUE(this->queues.chain.empty());

  this->queues.drain();
  EXPECT_TRUE(this->library->isLoaded());
  EXPECT_EQ(this->list(), (std::vector{this->item(1), this->item(2)}));
  // The refusal is reported during the call, before the load arrives.
  EXPECT_EQ(this->events, (std::vector<std::string>{"report", "onLoad 2"}));
}

TYPED_TEST(LibraryTest, LoadingWithoutAStoreMakesEverySaveUnavailable) {
  this->library->load();
  // Nothing was drained: without a store the callback comes from within load() itself, and no text
  // is reported.
  EXPECT_EQ(this->events, std::vector<std::string>{"onUnreadable"});
  EXPECT_TRUE(this->reports.empty());

  EXPECT_EQ(this->library->save({this->item(1)}), LibrarySaveOutcome::unavailable());
  EXPECT_EQ(this->reports, std::vector{this->text(" could not be read — changes are not saved; restart Morvelt")});
  EXPECT_TRUE(this->list().empty());
  EXPECT_TRUE(this->queues.chain.empty());
}

TYPED_TEST(LibraryTest, AFailedLoadIsReportedWithItsCauseThenUnreadable) {
  this->library->store = this->store();
  // Closed after the store was handed over, so the load is queued normally and fails only when it
  // runs.
  this->database->close();
  this->library->load();
  this->queues.drain();
  EXPECT_FALSE(this->library->isLoaded());
  EXPECT_EQ(this->reports, std::vector{this->text(" did not load: the rules database is closed")});
  EXPECT_EQ(this->events, (std::vector<std::string>{"report", "onUnreadable"}));
  // Stands after the check of the reports, because this refusal adds a text of its own.
  EXPECT_EQ(this->library->save({this->item(1)}), LibrarySaveOutcome::unavailable());
}

TYPED_TEST(LibraryTest, AcceptedSavesReplaceTheListAtOnceAndWriteInCallOrder) {
  this->loadFrom({this->item(1)});
  const std::vector first{this->item(2)}, second{this->item(3), this->item(2)}, third{this->item(4)};
  for (const auto& next : {first, second, third}) {
    EXPECT_EQ(this->library->save(next), LibrarySaveOutcome::accepted());
    EXPECT_EQ(this->list(), next);
  }
  EXPECT_EQ(this->queues.chain.size(), 3u);
  // The list already shows the third save while the table still holds item 1, as no write has run.
  EXPECT_EQ(this->stored(), std::vector{this->item(1)});

  // Runs the first write alone to prove that each save carries its own list; a write that read the
  // library's current list would store the third one here.
  this->queues.chain.front()();
  this->queues.chain.pop_front();
  EXPECT_EQ(this->stored(), first);
  this->queues.drain();
  EXPECT_EQ(this->stored(), third);
  EXPECT_TRUE(this->reports.empty());
  // Successful writes are silent: neither a report nor a callback follows them.
  EXPECT_TRUE(this->events.empty());
}

TYPED_TEST(LibraryTest, AFailedWriteIsReportedAndTheNewListStays) {
  this->loadFrom({this->item(1)});
  this->database->close();
  // Accepted means that the list was taken over and the write queued, not that it reached the
  // database.
  EXPECT_EQ(this->library->save({this->item(2)}), LibrarySaveOutcome::accepted());
  this->queues.drain();
  // The list is not rolled back, so the user keeps the edit in view although the table lacks it.
  EXPECT_EQ(this->list(), std::vector{this->item(2)});
  EXPECT_EQ(this->reports, std::vector{this->text(" were not saved: the rules database is closed")});
}

TYPED_TEST(LibraryTest, WorkThatOutlivesTheLibraryDoesNothing) {
  this->loadFrom({this->item(1)});
  // With the database closed, both the write and the load queued below would fail and report if
  // the library were still there, so silence has a meaning.
  this->database->close();
  EXPECT_EQ(this->library->save({this->item(2)}), LibrarySaveOutcome::accepted());
  this->library->load();
  // Destroyed before the drain, so both jobs run without their library and must not touch it.
  this->library.reset();
  this->queues.drain();
  EXPECT_TRUE(this->reports.empty());
  EXPECT_TRUE(this->events.empty());
}

TYPED_TEST(LibraryTest, DescribeWordsEachRefusal) {
  using Described = typename TypeParam::Library;
  // An accepted save has nothing to explain and gives no text.
  EXPECT_EQ(Described::describe(LibrarySaveOutcome::accepted()), std::nullopt);
  EXPECT_EQ(Described::describe(LibrarySaveOutcome::notLoadedYet()),
            this->text(" are still loading — wait a moment and try again"));
  EXPECT_EQ(Described::describe(LibrarySaveOutcome::unavailable()),
            this->text(" could not be read — changes are not saved; restart Morvelt"));
  // The noun comes from the library and the cause from the error, so the transform library reads
  // "transforms were not saved: there are more than 500 snippets".
  EXPECT_EQ(Described::describe(LibrarySaveOutcome::overLimit(SnippetStoreError::tooMany())),
            this->text(" were not saved: there are more than 500 snippets"));
}

// A list the store would refuse never becomes the library's list.
TEST(SnippetLibraryLimits, AListOverTheLimitsIsRefusedAtOnce) {
  struct Case {
    std::size_t count;
    // Written into list[1], so each case needs a count of at least 2.
    std::size_t bodyBytes;  // of the second snippet
    LibrarySaveOutcome expected;
    // Null when the save is accepted and nothing may be reported.
    const char* report;
  };
  const Case cases[] = {
      {500, 65'536, LibrarySaveOutcome::accepted(), nullptr},
      {501, 10, LibrarySaveOutcome::overLimit(SnippetStoreError::tooMany()),
       "snippets were not saved: there are more than 500 snippets"},
      {2, 65'537, LibrarySaveOutcome::overLimit(SnippetStoreError::tooLarge(itemID(1))),
       "snippets were not saved: a snippet is longer than 64 KB"},
  };
  for (const auto& c : cases) {
    // The using lines make the fixture's protected members public for this test. Each case builds
    // its own, so nothing is left over from the case before.
    struct Fixture : RulesFixture {
      using RulesFixture::clock;
      using RulesFixture::database;
    } db;
    Queues queues;
    std::vector<std::string> reports;
    SnippetLibrary library(
        Queues::into(queues.chain), [&](const std::string& text) { reports.push_back(text); },
        Queues::into(queues.background), Queues::into(queues.main));
    library.store = SQLiteSnippetStore(db.database, "device-a", db.clock());
    library.load();
    // The load has to finish first, or every save would be refused as not loaded yet and no limit
    // would be reached.
    queues.drain();

    std::vector<transform::Snippet> list;
    for (std::size_t i = 0; i < c.count; ++i) list.push_back(SnippetSide::item(static_cast<int>(i)));
    list[1].body = std::string(c.bodyBytes, 'x');
    EXPECT_EQ(library.save(list), c.expected) << c.count;
    if (c.report == nullptr) {
      EXPECT_TRUE(reports.empty());
      EXPECT_EQ(library.snippets().size(), c.count);
      // Runs the queued write as well, so the store is seen to accept the largest list the library
      // accepts.
      queues.drain();
      EXPECT_TRUE(reports.empty());
    } else {
      EXPECT_EQ(reports, std::vector<std::string>{c.report});
      EXPECT_TRUE(library.snippets().empty());
      // Nothing is queued, so the refused list cannot reach the database later.
      EXPECT_TRUE(queues.chain.empty());
    }
  }
}

// The application's arrangement: the store works on serial queues, results come back to the
// thread that owns the library.
TEST(LibraryThreads, LoadsAndWritesOnQueuesAndReportsOnTheOwningThread) {
  struct Fixture : RulesFixture {
    using RulesFixture::clock;
    using RulesFixture::database;
  } db;
  // Guards mainWork, which the worker thread fills and the test's thread empties.
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<Work> mainWork;
  const auto post = [&](Work work) {
    std::lock_guard lock(mutex);
    mainWork.push_back(std::move(work));
    posted.notify_all();
  };
  // Plays the main thread: runs posted work until the condition holds, and returns false if
  // nothing arrives before the ten seconds are over. The condition is read without the lock, since
  // it looks at state that changes only in work run here.
  const auto runMainUntil = [&](const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      std::unique_lock lock(mutex);
      if (!posted.wait_until(lock, deadline, [&] { return !mainWork.empty(); })) return false;
      auto work = std::move(mainWork.front());
      mainWork.pop_front();
      // Released before the job runs, because a job that posts again would lock the same mutex and
      // hang.
      lock.unlock();
      work();
    }
    return true;
  };

  SerialQueue writes("com.morvelt.test.rules-writes");
  const auto owner = std::this_thread::get_id();
  std::vector<std::string> reports;
  // One queue serves as both the loader and the write chain, so loads and writes cannot overlap.
  TransformLibrary library([&](Work work) { writes.async(std::move(work)); },
                           [&](const std::string& text) {
                             // Fails if a report is made straight from the worker instead of
                             // through post.
                             EXPECT_EQ(std::this_thread::get_id(), owner);
                             reports.push_back(text);
                           },
                           [&](Work work) { writes.async(std::move(work)); }, post);
  library.store = SQLiteTransformStore(db.database, "device-a", db.clock());
  library.load();
  ASSERT_TRUE(runMainUntil([&] { return library.isLoaded(); }));

  EXPECT_EQ(library.save({TransformSide::item(1)}), LibrarySaveOutcome::accepted());
  EXPECT_EQ(library.save({TransformSide::item(2), TransformSide::item(3)}), LibrarySaveOutcome::accepted());
  // The empty job waits behind both writes on the serial queue, so the table is settled when this
  // returns.
  writes.sync([] {});
  EXPECT_EQ(*SQLiteTransformStore(db.database, "device-a", db.clock()).load(),
            (std::vector{TransformSide::item(2), TransformSide::item(3)}));

  // Comes after the writes have finished, so only the next save meets a closed database.
  db.database->close();
  EXPECT_EQ(library.save({}), LibrarySaveOutcome::accepted());
  ASSERT_TRUE(runMainUntil([&] { return !reports.empty(); }));
  EXPECT_EQ(reports, std::vector<std::string>{"transforms were not saved: the rules database is closed"});
}

// Every text a library or its store shows has its Ukrainian translation.
TEST(LibraryTexts, ReadInUkrainian) {
  // A function and not a list, because the wording is chosen when each text is built; it is called
  // once per language.
  const auto texts = [] {
    return std::vector<std::string>{
        SnippetLibrary::loadFailedText(""),
        SnippetLibrary::notLoadedYetText(),
        SnippetLibrary::unavailableText(),
        SnippetLibrary::writeFailedText(""),
        TransformLibrary::loadFailedText(""),
        TransformLibrary::notLoadedYetText(),
        TransformLibrary::unavailableText(),
        TransformLibrary::writeFailedText(""),
        SnippetStoreError::tooMany().describe(),
        SnippetStoreError::tooLarge(itemID(1)).describe(),
        LibraryStoreFailure(clip::ClipDatabase::Failure::cannotOpen("x")).describe(),
        LibraryStoreFailure(clip::ClipDatabase::Failure::sql("x", "y")).describe(),
        LibraryStoreFailure(clip::ClipDatabase::Failure::schemaTooNew(4, 3)).describe(),
        LibraryStoreFailure(clip::ClipDatabase::Failure::badKey()).describe(),
        LibraryStoreFailure(clip::ClipDatabase::Failure::notEncrypted()).describe(),
        LibraryStoreFailure(clip::ClipDatabase::Failure::closed()).describe(),
    };
  };
  // Must be built before the Ukrainian messages are installed, or both lists would be the same.
  const auto english = texts();
  test::UkrainianMessages ukrainianMessages;
  ASSERT_TRUE(ukrainianMessages.ok());
  const auto ukrainian = texts();
  // Both lists come from the same function, so equal positions hold the same text; an untranslated
  // one would come back in English and match.
  for (std::size_t i = 0; i < english.size(); ++i) EXPECT_NE(ukrainian[i], english[i]) << english[i];
  // Position 1 is the snippet library's text for a list that is still loading.
  EXPECT_EQ(ukrainian[1], "фрагменти ще завантажуються — зачекайте трохи й спробуйте знову");
}

}  // namespace
}  // namespace morvelt::app
