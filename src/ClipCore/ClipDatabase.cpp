#include "ClipCore/ClipDatabase.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "ClipCore/BlobStore.h"
#include "ClipCore/ClipSchema.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/RulesSchema.h"
#include "ClipCore/TextDomain.h"
#include "Platform/Base/Crypto.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/SystemClock.h"
#include "Platform/Base/Unicode.h"

namespace morvelt::clip {
namespace {

// What a failing key statement is reported as: the key itself never enters an error text.
constexpr std::string_view redactedKeyStatement = "PRAGMA key = <redacted>;";

// Owning the statement this way finalizes it on every path out, thrown failures included.
struct StatementFinalizer {
  void operator()(sqlite3_stmt* s) const noexcept { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// SQLite owns the message and may overwrite it on the next call, so it is copied at once.
std::string errorMessage(sqlite3* handle) {
  const char* text = handle != nullptr ? sqlite3_errmsg(handle) : nullptr;
  return text != nullptr ? std::string(text) : std::string("?");
}

// The connection's last failure, with its codes, for a statement.
ClipDatabase::Failure statementFailure(sqlite3* handle, std::string_view sql) {
  // The codes belong to the latest call on the connection, so this has to run before any other
  // call. In a throw expression it does: the failure is built before unwinding finalizes the
  // statement.
  return ClipDatabase::Failure::sql(errorMessage(handle), std::string(sql),
                                    handle != nullptr ? sqlite3_extended_errcode(handle) : 0,
                                    handle != nullptr ? sqlite3_system_errno(handle) : 0);
}

// True when what follows a prepared statement is only blanks, semicolons and comments.
bool isOnlyTrivia(std::string_view tail) noexcept {
  // For example "; -- done" is trivia, while "; SELECT 1" stops at the S and is not. A comment
  // left open runs to the end of the text.
  std::size_t i = 0;
  while (i < tail.size()) {
    const char c = tail[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';') {
      ++i;
    } else if (tail.substr(i, 2) == "--") {
      const auto end = tail.find('\n', i);
      i = end == std::string_view::npos ? tail.size() : end + 1;
    } else if (tail.substr(i, 2) == "/*") {
      const auto end = tail.find("*/", i + 2);
      i = end == std::string_view::npos ? tail.size() : end + 2;
    } else {
      return false;
    }
  }
  return true;
}

// Prepares one statement. A text holding a second statement is refused rather than having the
// rest silently ignored. Returns null for a text without any statement (blank or comments).
Statement prepare(sqlite3* handle, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  // The length is passed along, so the view needs no terminating zero.
  const int rc = sqlite3_prepare_v2(handle, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  Statement statement(raw);
  if (rc != SQLITE_OK) throw statementFailure(handle, sql);
  if (tail != nullptr) {
    // The tail points into the same text, so the difference is the number of bytes used. "SELECT
    // 1; " uses 9 of 10 and leaves a blank, which is accepted; a DELETE after it would be refused
    // before anything is stepped.
    const auto consumed = static_cast<std::size_t>(tail - sql.data());
    if (consumed < sql.size() && !isOnlyTrivia(sql.substr(consumed))) {
      throw ClipDatabase::Failure::sql("more than one statement in one call", std::string(sql));
    }
  }
  return statement;
}

std::string statementText(sqlite3_stmt* statement) {
  const char* text = sqlite3_sql(statement);
  return text != nullptr ? std::string(text) : std::string("?");
}

// Named apart from `bind`: with a temporary list, argument-dependent lookup would prefer
// std::bind, which binds nothing and compiles silently.
void bindParams(sqlite3_stmt* statement, const std::vector<SQLValue>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    // SQLite numbers parameters from 1, so params[0] goes to index 1. A value beyond the last
    // placeholder makes the bind fail and throws; a placeholder without a value stays NULL.
    const int index = static_cast<int>(i + 1);
    const auto& value = params[i];
    int rc = SQLITE_OK;
    switch (value.kind()) {
      case SQLValue::Kind::integer: rc = sqlite3_bind_int64(statement, index, *value.intValue()); break;
      case SQLValue::Kind::real: rc = sqlite3_bind_double(statement, index, *value.doubleValue()); break;
      case SQLValue::Kind::text: {
        const std::string& s = *value.textIf();
        // Text binds up to its first zero byte, as it reads back.
        const auto length = static_cast<sqlite3_uint64>(::strnlen(s.data(), s.size()));
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the parameters may be destroyed
        // before the statement is stepped.
        rc = sqlite3_bind_text64(statement, index, s.data(), length, SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
      }
      case SQLValue::Kind::blob: {
        const Bytes& b = *value.blobIf();
        // An empty vector may have a null data pointer, which SQLite would bind as NULL. A
        // zero-length zeroblob keeps an empty blob distinct from NULL.
        rc = b.empty() ? sqlite3_bind_zeroblob(statement, index, 0)
                       : sqlite3_bind_blob64(statement, index, b.data(), b.size(), SQLITE_TRANSIENT);
        break;
      }
      case SQLValue::Kind::null: rc = sqlite3_bind_null(statement, index); break;
    }
    if (rc != SQLITE_OK) {
      throw ClipDatabase::Failure::sql("bind " + std::to_string(index) + ": " + sqlite3_errstr(rc),
                                       statementText(statement));
    }
  }
}

// Reads up to the first zero byte, matching how text is bound. Valid UTF-8 is copied as it stands;
// anything else is decoded and encoded again one code point at a time, with decodeNext advancing
// pos.
std::string textOf(const unsigned char* data, int bytes) {
  if (data == nullptr || bytes <= 0) return {};
  const auto* chars = reinterpret_cast<const char*>(data);
  const std::string_view raw(chars, ::strnlen(chars, static_cast<std::size_t>(bytes)));
  if (unicode::isValidUtf8(raw)) return std::string(raw);
  std::string repaired;
  repaired.reserve(raw.size());
  for (std::size_t pos = 0; pos < raw.size();) unicode::appendUtf8(repaired, unicode::decodeNext(raw, pos));
  return repaired;
}

SQLValue column(sqlite3_stmt* statement, int i) {
  switch (sqlite3_column_type(statement, i)) {
    case SQLITE_INTEGER: return SQLValue::integer(sqlite3_column_int64(statement, i));
    case SQLITE_FLOAT: return SQLValue::real(sqlite3_column_double(statement, i));
    case SQLITE_TEXT: {
      // The text is fetched before its length because the first call may convert the value, and
      // the length must be that of the converted form. The pointer lasts only until the next step,
      // hence the copy.
      const auto* data = sqlite3_column_text(statement, i);
      return SQLValue::text(textOf(data, sqlite3_column_bytes(statement, i)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, i));
      const int bytes = sqlite3_column_bytes(statement, i);
      // SQLite returns a null pointer for a zero-length blob, so that reads back as an empty blob
      // and not as NULL.
      return SQLValue::blob(data == nullptr ? Bytes{} : Bytes(data, data + bytes));
    }
    default: return SQLValue::null();
  }
}

// Prepares, binds and steps a statement to its end; collects the rows when asked.
void step(sqlite3* handle, std::string_view sql, const std::vector<SQLValue>& params, std::vector<SQLRow>* rows) {
  Statement statement = prepare(handle, sql);
  // A blank or comment-only text counts as success: nothing is run and the parameters go unused.
  if (!statement) return;
  bindParams(statement.get(), params);
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    // Rows nobody asked for are still stepped through, so that the statement runs to completion.
    if (rows == nullptr) continue;
    const int count = sqlite3_column_count(statement.get());
    SQLRow row;
    row.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) row.push_back(column(statement.get(), i));
    rows->push_back(std::move(row));
  }
  // The loop also ends on an error, possibly after some rows were collected; only SQLITE_DONE
  // means the result is complete.
  if (rc != SQLITE_DONE) throw statementFailure(handle, sql);
}

// Text parameters as values to bind.
std::vector<SQLValue> textParams(const std::vector<std::string>& bindings) {
  std::vector<SQLValue> params;
  params.reserve(bindings.size());
  for (const auto& text : bindings) params.push_back(SQLValue::text(text));
  return params;
}

// The first column of the first row as text (only that row is stepped); nothing for no row
// or NULL.
std::optional<std::string> firstText(sqlite3* handle, std::string_view sql, const std::vector<std::string>& bindings) {
  Statement statement = prepare(handle, sql);
  if (!statement) return std::nullopt;
  // The list of values is a temporary that is gone before the step below, which works because
  // bindParams has SQLite copy text.
  bindParams(statement.get(), textParams(bindings));
  const int rc = sqlite3_step(statement.get());
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw statementFailure(handle, sql);
  if (sqlite3_column_count(statement.get()) == 0 || sqlite3_column_type(statement.get(), 0) == SQLITE_NULL) {
    return std::nullopt;
  }
  return textOf(sqlite3_column_text(statement.get(), 0), sqlite3_column_bytes(statement.get(), 0));
}

// The whole text must be a number in range: "12" and "+12" give 12, while "12a", "+" and an empty
// text give nothing. The plus is skipped by hand because from_chars does not accept one.
std::optional<std::int64_t> parseInteger(std::string_view text) noexcept {
  std::int64_t value = 0;
  const auto* first = text.data();
  if (!text.empty() && text.front() == '+') ++first;
  const auto* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

// A database file (and its companions) readable only by its owner.
void tightenFileModes(const std::filesystem::path& file) {
  // A companion file that does not exist fails the stat and is passed over. A mode of 0644 becomes
  // 0600; a file with no group or other bits is left alone.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string path = file.string() + suffix;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0077) != 0) {
      ::chmod(path.c_str(), info.st_mode & 0700);
    }
  }
}

}  // namespace

// MARK: Failure

ClipDatabase::Failure::Failure(Kind kind, std::string message, std::string statement, std::int64_t found,
                               std::int64_t supported)
    : kind_(kind),
      message_(std::move(message)),
      statement_(std::move(statement)),
      found_(found),
      supported_(supported) {
  // Formatted in the body, once the fields it reads are set. The codes that cannotOpen and sql
  // assign afterwards are not part of the text.
  description_ = describe();
}

ClipDatabase::Failure ClipDatabase::Failure::cannotOpen(std::string message, int resultCode, int systemErrno) {
  Failure failure{Kind::cannotOpen, std::move(message), {}, 0, 0};
  failure.resultCode_ = resultCode;
  failure.systemErrno_ = systemErrno;
  return failure;
}
ClipDatabase::Failure ClipDatabase::Failure::sql(std::string message, std::string statement, int resultCode,
                                                 int systemErrno) {
  Failure failure{Kind::sql, std::move(message), std::move(statement), 0, 0};
  failure.resultCode_ = resultCode;
  failure.systemErrno_ = systemErrno;
  return failure;
}

bool ClipDatabase::Failure::isDiskFull() const noexcept {
  // An extended code carries its primary code in the low byte: SQLITE_IOERR_WRITE is 778, and 778
  // & 0xff is 10, SQLITE_IOERR. A plain I/O error counts as a full disk only when errno says that
  // space or quota ran out.
  const int primary = resultCode_ & 0xff;
  return primary == SQLITE_FULL || (primary == SQLITE_IOERR && (systemErrno_ == ENOSPC || systemErrno_ == EDQUOT));
}
// Kinds with one fixed meaning are answered first; cannotOpen and sql go on to the codes. The full
// disk is tested before the switch because it can also arrive as SQLITE_IOERR, which would
// otherwise be sorted as an I/O problem.
StorageFault ClipDatabase::Failure::fault() const noexcept {
  switch (kind_) {
    case Kind::schemaTooNew: return StorageFault::newerVersion;
    case Kind::badKey: return StorageFault::wrongKey;
    case Kind::notEncrypted: return StorageFault::damaged;
    case Kind::closed: return StorageFault::unknown;
    case Kind::cannotOpen:
    case Kind::sql: break;
  }
  if (isDiskFull()) return StorageFault::diskFull;
  switch (resultCode_ & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return StorageFault::readOnly;
    case SQLITE_CORRUPT: return StorageFault::damaged;
    // An encrypted file that the key does not open reads as no database at all.
    case SQLITE_NOTADB: return StorageFault::wrongKey;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return StorageFault::inUse;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: {
      // The errno is more specific than these two SQLite codes, so it decides where it can.
      // Otherwise SQLITE_IOERR becomes ioError and SQLITE_CANTOPEN becomes missing.
      const StorageFault behind = storageFaultOfErrno(systemErrno_);
      if (behind != StorageFault::unknown) return behind;
      return (resultCode_ & 0xff) == SQLITE_IOERR ? StorageFault::ioError : StorageFault::missing;
    }
    default: return storageFaultOfErrno(systemErrno_);
  }
}

ClipDatabase::Failure ClipDatabase::Failure::schemaTooNew(std::int64_t found, std::int64_t supported) {
  return {Kind::schemaTooNew, {}, {}, found, supported};
}
ClipDatabase::Failure ClipDatabase::Failure::badKey() { return {Kind::badKey, {}, {}, 0, 0}; }
ClipDatabase::Failure ClipDatabase::Failure::notEncrypted() { return {Kind::notEncrypted, {}, {}, 0, 0}; }
ClipDatabase::Failure ClipDatabase::Failure::closed() { return {Kind::closed, {}, {}, 0, 0}; }

std::string ClipDatabase::Failure::describe() const {
  switch (kind_) {
    case Kind::cannotOpen: return l10n::localizedFormat(textDomain, "could not open the database: %@", {message_});
    case Kind::sql: {
      // The first 120 characters of the statement.
      const std::string head(statement_.substr(0, unicode::graphemePrefixBytes(statement_, 120)));
      return l10n::localizedFormat(textDomain, "SQL: %@\n  in: %@", {message_, head});
    }
    case Kind::schemaTooNew:
      return l10n::localizedFormat(textDomain, "schema v%lld is newer than this build (v%lld)",
                                   {static_cast<long long>(found_), static_cast<long long>(supported_)});
    case Kind::badKey: return l10n::localized(textDomain, "the key must be 64 lower-case hexadecimal characters");
    case Kind::notEncrypted:
      return l10n::localized(textDomain, "the file reads as plain SQLite — encryption was not applied");
    case Kind::closed: return l10n::localized(textDomain, "the database is closed");
  }
  return {};
}

// MARK: Schema

const ClipDatabase::Schema& ClipDatabase::Schema::clip() {
  // Built once on first use, with initialization that is thread-safe, and the reference stays
  // valid until the program ends.
  static const Schema schema{ClipSchema::version, ClipSchema::detectorVersion, ClipSchema::migrations()};
  return schema;
}

const ClipDatabase::Schema& ClipDatabase::Schema::rules() {
  static const Schema schema{RulesSchema::version, 1, RulesSchema::migrations()};
  return schema;
}

// MARK: Session

void ClipDatabase::Session::execute(std::string_view sql, const std::vector<SQLValue>& params) {
  step(handle_, sql, params, nullptr);
}

std::vector<SQLRow> ClipDatabase::Session::query(std::string_view sql, const std::vector<SQLValue>& params) {
  std::vector<SQLRow> rows;
  step(handle_, sql, params, &rows);
  return rows;
}

// Runs the query to its end and keeps only the first value. Nothing means there was no row; an SQL
// NULL comes back as a null SQLValue, whereas the scalar of ClipDatabase gives nothing for both.
std::optional<SQLValue> ClipDatabase::Session::scalar(std::string_view sql, const std::vector<SQLValue>& params) {
  auto rows = query(sql, params);
  if (rows.empty() || rows.front().empty()) return std::nullopt;
  return std::move(rows.front().front());
}

// Read this straight after the statement in question: a SELECT in between leaves the count of the
// last INSERT, UPDATE or DELETE in place.
std::int64_t ClipDatabase::Session::changes() const noexcept { return sqlite3_changes64(handle_); }

void ClipDatabase::Session::run(std::string_view sql) { ClipDatabase::run(sql, handle_); }

int ClipDatabase::Session::variableLimit() const noexcept {
  // A limit of -1 asks for the current value without changing it.
  return sqlite3_limit(handle_, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
}

// SQLite reports an error when no transaction is open. That is swallowed as well, so this can be
// called while another failure is being handled.
void ClipDatabase::Session::rollbackQuietly() noexcept {
  try {
    run("ROLLBACK;");
  } catch (...) {  // NOLINT(bugprone-empty-catch): a failed rollback changes nothing for the caller
  }
}

// MARK: Turn

ClipDatabase::Turn::Turn(ClipDatabase& db) : db_(db) {
  // Tested before locking, so a re-entrant call throws instead of waiting for a turn its own
  // thread holds. Reading the owner without the mutex is enough: only this thread ever stores its
  // own id there.
  if (db.owner_.load() == std::this_thread::get_id()) {
    throw std::logic_error("a database callback called back into the same database");
  }
  lock_ = std::unique_lock(db.mutex_);
  // When this throws, the lock already taken is released with the member, and no owner has been
  // recorded that would need clearing.
  if (db.handle_ == nullptr) throw Failure::closed();
  db.owner_.store(std::this_thread::get_id());
  handle_ = db.handle_;
}

ClipDatabase::Turn::~Turn() {
  // The body runs before lock_ is destroyed, so the owner, the handle and the close request are
  // all changed while the mutex is still held.
  db_.owner_.store(std::thread::id());
  if (db_.closeRequested_ && db_.handle_ != nullptr) {
    sqlite3_close_v2(db_.handle_);
    db_.handle_ = nullptr;
  }
  db_.closeRequested_ = false;
}

// MARK: ClipDatabase

ClipDatabase::ClipDatabase(std::filesystem::path url, std::string_view hexKey, std::string_view appBuild,
                           const Schema& schema)
    : url_(std::move(url)) {
  // Checked before the disk is touched, so a malformed key creates neither folder nor file.
  if (!DatabaseKey::isValid(hexKey)) throw Failure::badKey();
  // A bare file name has an empty parent path and needs no folder.
  if (const auto folder = url_.parent_path(); !folder.empty()) {
    if (const auto ec = makePrivateDirectories(folder)) {
      throw std::filesystem::filesystem_error("cannot create the folder", folder, ec);
    }
  }
  openAndMigrate(hexKey, appBuild, schema);
}

ClipDatabase::~ClipDatabase() { close(); }

void ClipDatabase::openAndMigrate(std::string_view hexKey, std::string_view appBuild, const Schema& schema) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(url_.c_str(), &handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // SQLite usually hands back a handle even when opening fails. The message and codes are read
  // from it first and then it is closed; closing a null handle does nothing.
  if (rc != SQLITE_OK || handle == nullptr) {
    const std::string message = handle != nullptr ? errorMessage(handle) : std::string("?");
    const int code = handle != nullptr ? sqlite3_extended_errcode(handle) : rc;
    const int systemErrno = handle != nullptr ? sqlite3_system_errno(handle) : 0;
    sqlite3_close_v2(handle);
    throw Failure::cannotOpen(message, code, systemErrno);
  }
  try {
    auto pragmas = ClipSchema::connectionPragmas(hexKey);
    try {
      run(pragmas.front(), handle);
    } catch (const Failure& failure) {
      // The caught failure quotes the statement, and with it the key. A new one is thrown with the
      // redacted text, after the strings that held the key are wiped.
      for (auto& p : pragmas) crypto::secureZero(p);
      throw Failure::sql(failure.message(), std::string(redactedKeyStatement));
    }
    crypto::secureZero(pragmas.front());
    for (std::size_t i = 1; i < pragmas.size(); ++i) {
      // Setting the vacuum mode rewrites the header page even when the mode is unchanged; a file
      // that already has it is left unwritten (a newer file must be refused without a write).
      if (pragmas[i] == "PRAGMA auto_vacuum = INCREMENTAL;" && firstText(handle, "PRAGMA auto_vacuum;", {}) == "2") {
        continue;
      }
      run(pragmas[i], handle);
    }
    // Setting a key does not test it. This first read of the schema does: with a wrong key it
    // fails here, typically as SQLITE_NOTADB, which fault reports as wrongKey, and the migration
    // never starts.
    run("SELECT count(*) FROM sqlite_master;", handle);
    migrate(handle, appBuild, schema);
  } catch (...) {
    // When a constructor throws, the destructor does not run, and handle_ has not been set yet, so
    // the local handle must be closed here.
    sqlite3_close_v2(handle);
    throw;
  }
  tightenFileModes(url_);
  std::lock_guard lock(mutex_);
  handle_ = handle;
}

void ClipDatabase::close() noexcept {
  // From inside a callback this thread already holds the turn: the connection closes when the
  // turn ends, so the callback's session stays valid until then.
  if (owner_.load() == std::this_thread::get_id()) {
    closeRequested_ = true;
    return;
  }
  // Waits for a turn on another thread to finish. A second close finds no handle and does nothing.
  std::lock_guard lock(mutex_);
  if (handle_ != nullptr) {
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
  }
}

bool ClipDatabase::isOpen() const {
  // The owning thread already holds the mutex and must not lock it again. To it, a connection
  // whose close is pending counts as closed, although the running session can still use it.
  if (owner_.load() == std::this_thread::get_id()) return handle_ != nullptr && !closeRequested_;
  std::lock_guard lock(mutex_);
  return handle_ != nullptr;
}

// A closed database answers false. SQLite returns 1 for read-only, 0 for writable and -1 for an
// unknown name, hence the comparison with 1. A pending close does not change the answer here,
// unlike in isOpen.
bool ClipDatabase::isReadOnly() const {
  // SQLite falls back to reading when the file cannot be opened for writing.
  if (owner_.load() == std::this_thread::get_id())
    return handle_ != nullptr && sqlite3_db_readonly(handle_, "main") == 1;
  std::lock_guard lock(mutex_);
  return handle_ != nullptr && sqlite3_db_readonly(handle_, "main") == 1;
}

void ClipDatabase::run(std::string_view sql, sqlite3* handle) { step(handle, sql, {}, nullptr); }

// SQLite starts a new file at user_version 0, so a fresh database goes through the migrations from
// step 1.
std::int64_t ClipDatabase::readUserVersion(sqlite3* handle) {
  const auto text = firstText(handle, "PRAGMA user_version;", {});
  if (!text) return 0;
  return parseInteger(*text).value_or(0);
}

void ClipDatabase::migrate(sqlite3* handle, std::string_view appBuild, const Schema& schema) {
  const std::int64_t stored = readUserVersion(handle);
  // A file at the current version is left unwritten, and a newer one is refused before any
  // transaction begins.
  if (stored == schema.version) return;
  if (stored > schema.version) throw Failure::schemaTooNew(stored, schema.version);

  // IMMEDIATE takes the write lock at the start, so a competing writer makes this statement fail
  // and not one halfway through the steps.
  run("BEGIN IMMEDIATE;", handle);
  try {
    // From stored version 1 to schema version 3 this runs step 2, then step 3. A step absent from
    // the map throws, and the rollback below undoes those already run.
    for (std::int64_t v = stored + 1; v <= schema.version; ++v) {
      const auto it = schema.migrations.find(v);
      if (it == schema.migrations.end()) throw Failure::schemaTooNew(stored, schema.version);
      for (const auto& statement : it->second) run(statement, handle);
    }
    // One row is added per upgrade, not per step, carrying the version reached. The numbers are
    // written into the text; the build name is bound as a parameter.
    const std::string insert = "INSERT INTO schema_version(version, detector_version, applied_at, app_build) VALUES(" +
                               std::to_string(schema.version) + ", " + std::to_string(schema.detectorVersion) + ", " +
                               std::to_string(SystemClock::shared().wallMilliseconds()) + ", ?);";
    step(handle, insert, {SQLValue::text(std::string(appBuild))}, nullptr);
    run("PRAGMA user_version = " + std::to_string(schema.version) + ";", handle);
    run("COMMIT;", handle);
  } catch (...) {
    try {
      run("ROLLBACK;", handle);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the step's own failure is what the caller needs
    }
    throw;
  }
}

void ClipDatabase::execute(std::string_view sql) {
  Turn turn(*this);
  run(sql, turn.handle());
}

void ClipDatabase::execute(std::string_view sql, const std::vector<std::string>& bindings) {
  Turn turn(*this);
  step(turn.handle(), sql, textParams(bindings), nullptr);
}

std::optional<std::string> ClipDatabase::scalar(std::string_view sql, const std::vector<std::string>& bindings) {
  Turn turn(*this);
  return firstText(turn.handle(), sql, bindings);
}

std::int64_t ClipDatabase::schemaVersion() {
  Turn turn(*this);
  return readUserVersion(turn.handle());
}

std::optional<std::string> ClipDatabase::cipherVersion() {
  Turn turn(*this);
  return firstText(turn.handle(), "PRAGMA cipher_version;", {});
}

bool ClipDatabase::integrityCheck() {
  Turn turn(*this);
  // An intact database gives the single row "ok"; otherwise the rows describe problems, and the
  // first is enough to answer false.
  const auto result = firstText(turn.handle(), "PRAGMA integrity_check;", {});
  if (!result || *result != "ok") return false;
  // This special insert has the full-text index check itself and adds no row. A failed check
  // surfaces as a thrown Failure, not as false, so callers have to expect both.
  run("INSERT INTO item_fts(item_fts) VALUES('integrity-check');", turn.handle());
  return true;
}

// Asks the file system without taking a turn, so it also works on a closed database. A file that
// is absent or cannot be measured adds 0.
std::int64_t ClipDatabase::fileByteSize() const {
  std::int64_t total = 0;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(url_.string() + suffix, ec);
    if (!ec) total += static_cast<std::int64_t>(size);
  }
  return total;
}

void ClipDatabase::compact() {
  Turn turn(*this);
  // Vacuuming comes first because its page changes may go to the write-ahead log. The checkpoint
  // then moves them into the main file and truncates the log, so both can shrink.
  run("PRAGMA incremental_vacuum;", turn.handle());
  run("PRAGMA wal_checkpoint(TRUNCATE);", turn.handle());
}

// True means only that the file does not begin with the plain SQLite header. One that cannot be
// opened gives false, while an empty one, or one shorter than the 15 bytes compared, gives true.
bool ClipDatabase::fileLooksEncrypted(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  char header[16] = {};
  in.read(header, sizeof header);
  // A short file sets the end and fail bits but not the bad bit, so it goes on to the comparison
  // with the count actually read.
  if (in.bad()) return false;
  const auto got = static_cast<std::size_t>(in.gcount());
  constexpr std::string_view plain = "SQLite format 3";
  return !(got >= plain.size() && std::string_view(header, plain.size()) == plain);
}

}  // namespace morvelt::clip
