#pragma once
// One encrypted SQLite file (SQLCipher) behind one serialised connection.
//
// Opening runs the connection statements (key first), proves the key and migrates the file to
// the schema's version in one transaction, all before the object exists; a file that fails any
// of these is closed again and the failure is thrown. Every store reaches the file through
// `withConnection`, whose callback gets a synchronous `Session`.
//
// This is an input/output layer: failures are thrown, as `ClipDatabase::Failure` (or the file
// system's `std::filesystem::filesystem_error` when the folder cannot be made).

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "ClipCore/SQLValue.h"
#include "Platform/Base/StorageFault.h"

struct sqlite3;

namespace morvelt::clip {

class ClipDatabase {
 public:
  // What a file must contain: the version this build writes and accepts at most, the detector
  // version recorded with each migration, and the statements that take a file from v-1 to v.
  struct Schema {
    std::int64_t version = 0;
    std::int64_t detectorVersion = 1;
    std::map<std::int64_t, std::vector<std::string>> migrations;

    static const Schema& clip();   // "clip.db": version 2
    static const Schema& rules();  // "rules.db": version 3
  };

  class Failure : public std::exception {
   public:
    enum class Kind : std::uint8_t { cannotOpen, sql, schemaTooNew, badKey, notEncrypted, closed };

    static Failure cannotOpen(std::string message, int resultCode = 0, int systemErrno = 0);
    // `resultCode` is SQLite's extended result code and `systemErrno` the errno of the file
    // operation behind it, when there was one (0 otherwise).
    static Failure sql(std::string message, std::string statement, int resultCode = 0, int systemErrno = 0);
    static Failure schemaTooNew(std::int64_t found, std::int64_t supported);
    static Failure badKey();
    static Failure notEncrypted();
    // An operation on a database after `close()`.
    static Failure closed();

    [[nodiscard]] Kind kind() const noexcept { return kind_; }
    [[nodiscard]] const std::string& message() const noexcept { return message_; }
    [[nodiscard]] const std::string& statement() const noexcept { return statement_; }
    [[nodiscard]] std::int64_t found() const noexcept { return found_; }
    [[nodiscard]] std::int64_t supported() const noexcept { return supported_; }
    // A write that found no room: the disk (or the user's quota) is full.
    [[nodiscard]] bool isDiskFull() const noexcept;
    // What kept the file from being read or written, as a user can act on it.
    [[nodiscard]] StorageFault fault() const noexcept;
    // SQLite's extended result code, else the errno of the file operation behind it (0: none).
    [[nodiscard]] int code() const noexcept { return resultCode_ != 0 ? resultCode_ : systemErrno_; }

    // The user-visible text (localised).
    [[nodiscard]] std::string describe() const;
    [[nodiscard]] const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const Failure& a, const Failure& b) noexcept {
      return a.kind_ == b.kind_ && a.message_ == b.message_ && a.statement_ == b.statement_ && a.found_ == b.found_ &&
             a.supported_ == b.supported_;
    }

   private:
    Failure(Kind kind, std::string message, std::string statement, std::int64_t found, std::int64_t supported);
    Kind kind_;
    std::string message_;
    std::string statement_;
    std::int64_t found_ = 0;
    std::int64_t supported_ = 0;
    int resultCode_ = 0;
    int systemErrno_ = 0;
    std::string description_;
  };

  // The synchronous view of the open connection inside one `withConnection` callback. It cannot
  // be copied or moved, and must not be kept after the callback returns.
  class Session {
   public:
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Session(Session&&) = delete;
    Session& operator=(Session&&) = delete;
    ~Session() = default;

    // Runs a statement with its parameters (bound to ?1, ?2, ...) to its end.
    void execute(std::string_view sql, const std::vector<SQLValue>& params = {});
    // Every row of a statement, each the ordered list of its columns.
    std::vector<SQLRow> query(std::string_view sql, const std::vector<SQLValue>& params = {});
    // The first column of the first row of `query`, or nothing when there is no row or column.
    std::optional<SQLValue> scalar(std::string_view sql, const std::vector<SQLValue>& params = {});
    // Rows changed by the latest insert, update or delete on this connection.
    [[nodiscard]] std::int64_t changes() const noexcept;
    // Runs a parameterless statement as the connection statements and migrations do.
    void run(std::string_view sql);
    // The number of parameters one statement may bind on this connection.
    [[nodiscard]] int variableLimit() const noexcept;

    // BEGIN IMMEDIATE; the callback; COMMIT. When the callback throws or COMMIT fails, ROLLBACK
    // runs (its own failure ignored) and the callback's or the commit's error is rethrown.
    template <class F>
    auto transaction(F&& body) -> decltype(body()) {
      execute("BEGIN IMMEDIATE;");
      try {
        if constexpr (std::is_void_v<decltype(body())>) {
          body();
          execute("COMMIT;");
        } else {
          auto result = body();
          execute("COMMIT;");
          return result;
        }
      } catch (...) {
        rollbackQuietly();
        throw;
      }
    }

   private:
    friend class ClipDatabase;
    explicit Session(sqlite3* handle) noexcept : handle_(handle) {}
    void rollbackQuietly() noexcept;
    sqlite3* handle_;
  };

  // Opens (creating it and its folder when missing) and migrates the file. `hexKey` must be 64
  // lower-case hexadecimal characters; `appBuild` is recorded by migrations.
  ClipDatabase(std::filesystem::path url, std::string_view hexKey, std::string_view appBuild, const Schema& schema);
  // Closes the connection if the owner has not (a connection is never leaked).
  ~ClipDatabase();
  ClipDatabase(const ClipDatabase&) = delete;
  ClipDatabase& operator=(const ClipDatabase&) = delete;

  // Closes the connection if one is open; calling it again does nothing. Called from inside a
  // `withConnection` callback, it closes when that callback returns.
  void close() noexcept;
  [[nodiscard]] bool isOpen() const;
  // Whether the file opened for reading only: it refuses writes (read-only, or immutable), so it
  // reads as always and every write fails. False once closed.
  [[nodiscard]] bool isReadOnly() const;
  [[nodiscard]] const std::filesystem::path& url() const noexcept { return url_; }

  // Runs one statement without parameters to its end.
  void execute(std::string_view sql);
  // Runs one statement with text parameters bound to ?1, ?2, ...
  void execute(std::string_view sql, const std::vector<std::string>& bind);
  // The first column of the first row as text (only the first row is stepped); nothing when
  // there is no row or the column is NULL.
  std::optional<std::string> scalar(std::string_view sql, const std::vector<std::string>& bind = {});
  // "PRAGMA user_version;" as an integer (no row, NULL or a non-integer counts as 0).
  std::int64_t schemaVersion();
  // "PRAGMA cipher_version;", or nothing.
  std::optional<std::string> cipherVersion();
  // "PRAGMA integrity_check;" is "ok", then the full-text index's own check passes. For the
  // clipboard database: it names the clipboard's full-text table.
  bool integrityCheck();
  // The sizes of the file and its "-wal" and "-shm" companions; an unreadable one counts 0.
  std::int64_t fileByteSize() const;
  // "PRAGMA incremental_vacuum;", then "PRAGMA wal_checkpoint(TRUNCATE);".
  void compact();

  // Calls `body` once with a Session over the open connection, as one turn of this object:
  // no other user of the database runs until it returns. The callback must not call back into
  // the same database (that would be refused, not deadlocked).
  template <class F>
  auto withConnection(F&& body) -> decltype(body(std::declval<Session&>())) {
    Turn turn(*this);
    Session session(turn.handle());
    return body(session);
  }

  // Whether the file does not begin with the plain SQLite header. A missing or unreadable file
  // is not encrypted; a file shorter than the header counts as encrypted.
  static bool fileLooksEncrypted(const std::filesystem::path& file);

  // Prepares `sql`, steps it to its end ignoring rows and finalizes it.
  static void run(std::string_view sql, sqlite3* handle);

 private:
  // One turn of the serialised object: holds the lock, refuses re-entry from the same thread
  // and operations after close().
  class Turn {
   public:
    explicit Turn(ClipDatabase& db);
    ~Turn();
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    [[nodiscard]] sqlite3* handle() const noexcept { return handle_; }

   private:
    ClipDatabase& db_;
    std::unique_lock<std::mutex> lock_;
    sqlite3* handle_ = nullptr;
  };

  void openAndMigrate(std::string_view hexKey, std::string_view appBuild, const Schema& schema);
  static void migrate(sqlite3* handle, std::string_view appBuild, const Schema& schema);
  static std::int64_t readUserVersion(sqlite3* handle);

  std::filesystem::path url_;
  sqlite3* handle_ = nullptr;
  mutable std::mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  bool closeRequested_ = false;  // guarded by mutex_
};

}  // namespace morvelt::clip
