// The key store over the Secret Service (libsecret). Reads use libsecret's calls on D-Bus paths
// (its "unstable" part, unchanged since 0.18): they say which found items are locked, where the
// password calls answer "no item" for a locked one.
#define SECRET_API_SUBJECT_TO_CHANGE 1
#include <libsecret/secret.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/Linux/Atspi/DBusSession.h"
#include "Platform/Linux/Secrets/LinuxKeyStore.h"
#include "Platform/Linux/Secrets/SecretServiceUnlocks.h"

namespace morvelt::linux_secrets {
namespace {

const SecretSchema* schema() {
  // Made once and kept for the life of the process.
  static const SecretSchema* const instance = secret_schema_new("com.morvelt.GenericPassword", SECRET_SCHEMA_NONE,
                                                                "service", SECRET_SCHEMA_ATTRIBUTE_STRING, "account",
                                                                SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr);
  return instance;
}

struct HashTableUnref {
  void operator()(GHashTable* t) const noexcept { g_hash_table_unref(t); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// The attribute table borrows the texts; they must outlive the call.
Attributes attributes(const std::string& service, const std::string& account) {
  Attributes table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));  // NOLINT
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));  // NOLINT
  return table;
}

// One asynchronous call in flight. It lives on the heap: when a call has to be abandoned, its
// completion may still be pending on the (then idle) context, and must find valid memory.
struct Call {
  GAsyncResult* result = nullptr;
  bool deadlinePassed = false;
};

void completed(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  static_cast<Call*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean deadline(gpointer data) {
  static_cast<Call*>(data)->deadlinePassed = true;
  return G_SOURCE_REMOVE;
}

struct Outcome {
  GAsyncResult* result = nullptr;  // owned; null when the call was abandoned
  bool timedOut = false;
};

// Starts an asynchronous libsecret call on a private main context and waits for it. After the
// time-out the call is cancelled (which dismisses a pending unlock prompt); should even the
// cancellation not complete within a grace period, the call is abandoned.
template <class Start>
Outcome runWithTimeout(std::chrono::milliseconds timeout, Start&& start) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  auto* call = new Call();

  start(cancellable, &completed, call);

  GSource* timer = g_timeout_source_new(static_cast<guint>(timeout.count()));
  g_source_set_callback(timer, &deadline, call, nullptr);
  g_source_attach(timer, context);
  GSource* grace = nullptr;
  bool timedOut = false;
  bool abandoned = false;
  while (call->result == nullptr) {
    g_main_context_iteration(context, TRUE);
    if (call->deadlinePassed && !timedOut) {
      timedOut = true;
      call->deadlinePassed = false;
      g_cancellable_cancel(cancellable);
      grace = g_timeout_source_new(2000);
      g_source_set_callback(grace, &deadline, call, nullptr);
      g_source_attach(grace, context);
    } else if (call->deadlinePassed && timedOut) {
      abandoned = true;
      break;
    }
  }
  g_source_destroy(timer);
  g_source_unref(timer);
  if (grace != nullptr) {
    g_source_destroy(grace);
    g_source_unref(grace);
  }
  g_main_context_pop_thread_default(context);
  g_object_unref(cancellable);

  Outcome outcome;
  outcome.timedOut = timedOut;
  if (!abandoned) {
    outcome.result = call->result;
    delete call;
    g_main_context_unref(context);
  }
  // An abandoned call keeps its record and its context: the completion, if it ever comes,
  // is queued on a context nobody runs, so nothing touches freed memory.
  return outcome;
}

KeyStoreError errorFrom(GError* error, bool expired) {
  using namespace keystatus;
  if (expired) return {keystatus::timedOut, "the keyring did not answer in time"};
  if (error == nullptr) return {internalComponent, "the keyring reported a failure without a reason"};
  KeyStoreError result{internalComponent, error->message != nullptr ? error->message : ""};
  if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED) {
    result.status = userCanceled;
  } else if ((error->domain == G_IO_ERROR && error->code == G_IO_ERROR_TIMED_OUT) ||
             (error->domain == G_DBUS_ERROR &&
              (error->code == G_DBUS_ERROR_TIMEOUT || error->code == G_DBUS_ERROR_TIMED_OUT ||
               error->code == G_DBUS_ERROR_NO_REPLY))) {
    // The bus gave up on a service that owns the name and never answered (its own time-out,
    // 25 s, may come before ours): one is there, and silent.
    result.status = keystatus::timedOut;
  } else if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
    result.status = interactionNotAllowed;
  } else if (error->domain == G_DBUS_ERROR &&
             (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
              error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND || error->code == G_DBUS_ERROR_SPAWN_EXEC_FAILED ||
              error->code == G_DBUS_ERROR_SPAWN_CHILD_EXITED || error->code == G_DBUS_ERROR_SPAWN_FAILED ||
              error->code == G_DBUS_ERROR_NO_SERVER || error->code == G_DBUS_ERROR_FILE_NOT_FOUND ||
              error->code == G_DBUS_ERROR_DISCONNECTED || error->code == G_DBUS_ERROR_UNKNOWN_METHOD)) {
    result.status = notAvailable;
  } else if (error->domain == G_IO_ERROR) {
    // No session bus at all (no address, refused connection, nothing to autolaunch).
    result.status = notAvailable;
  }
  return result;
}

struct ErrorFree {
  void operator()(GError* e) const noexcept { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ObjectUnref {
  void operator()(gpointer object) const noexcept { g_object_unref(object); }
};
using ServicePtr = std::unique_ptr<SecretService, ObjectUnref>;

std::vector<std::string> pathsOf(gchar** paths) {
  std::vector<std::string> out;
  for (gchar** p = paths; p != nullptr && *p != nullptr; ++p) out.emplace_back(*p);
  g_strfreev(paths);
  return out;
}

KeyStoreError stayedLocked() {
  return {keystatus::interactionNotAllowed, "the keyring stayed locked: its unlock was dismissed or failed"};
}

// The Secret Service with a session open (secrets travel through it).
Result<ServicePtr, KeyStoreError> connect(std::chrono::milliseconds timeout) {
  const auto outcome = runWithTimeout(timeout, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_get(SECRET_SERVICE_OPEN_SESSION, c, cb, data);
  });
  if (outcome.result == nullptr) return fail(errorFrom(nullptr, true));
  GError* raw = nullptr;
  SecretService* service = secret_service_get_finish(outcome.result, &raw);
  g_object_unref(outcome.result);
  ErrorPtr error(raw);
  if (service == nullptr || error) return fail(errorFrom(error.get(), outcome.timedOut));
  return ServicePtr(service);
}

// The items that carry the attributes, in every collection, unlocked and locked. No schema
// name is matched: a locked collection read from disk knows only hashed attributes, which
// match the attributes but not a schema name.
struct Found {
  std::vector<std::string> unlocked;
  std::vector<std::string> locked;
};
Result<Found, KeyStoreError> search(SecretService* service, GHashTable* attrs, std::chrono::milliseconds timeout) {
  const auto outcome = runWithTimeout(timeout, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_search_for_dbus_paths(service, nullptr, attrs, c, cb, data);
  });
  if (outcome.result == nullptr) return fail(errorFrom(nullptr, true));
  GError* raw = nullptr;
  gchar** unlocked = nullptr;
  gchar** locked = nullptr;
  const gboolean ok = secret_service_search_for_dbus_paths_finish(service, outcome.result, &unlocked, &locked, &raw);
  g_object_unref(outcome.result);
  ErrorPtr error(raw);
  Found found{pathsOf(unlocked), pathsOf(locked)};
  if (!ok || error) return fail(errorFrom(error.get(), outcome.timedOut));
  return found;
}

// The secret of an unlocked item.
Result<std::optional<std::vector<std::uint8_t>>, KeyStoreError> secretAt(SecretService* service,
                                                                         const std::string& path,
                                                                         std::chrono::milliseconds timeout) {
  const auto outcome = runWithTimeout(timeout, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_get_secret_for_dbus_path(service, path.c_str(), c, cb, data);
  });
  if (outcome.result == nullptr) return fail(errorFrom(nullptr, true));
  GError* raw = nullptr;
  SecretValue* value = secret_service_get_secret_for_dbus_path_finish(service, outcome.result, &raw);
  g_object_unref(outcome.result);
  ErrorPtr error(raw);
  if (error) {
    if (value != nullptr) secret_value_unref(value);
    return fail(errorFrom(error.get(), outcome.timedOut));
  }
  // An item locked again between the search and this read has no secret to give.
  if (value == nullptr) return fail(stayedLocked());
  gsize length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value, &length));
  std::vector<std::uint8_t> secret(bytes, bytes + length);
  secret_value_unref(value);
  return std::optional<std::vector<std::uint8_t>>{std::move(secret)};
}

// The path of the collection new items go to ("default"); nothing when there is none.
Result<std::optional<std::string>, KeyStoreError> defaultCollection(SecretService* service,
                                                                    std::chrono::milliseconds timeout) {
  const auto outcome = runWithTimeout(timeout, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_read_alias_dbus_path(service, "default", c, cb, data);
  });
  if (outcome.result == nullptr) return fail(errorFrom(nullptr, true));
  GError* raw = nullptr;
  gchar* path = secret_service_read_alias_dbus_path_finish(service, outcome.result, &raw);
  g_object_unref(outcome.result);
  ErrorPtr error(raw);
  if (error) {
    g_free(path);
    return fail(errorFrom(error.get(), outcome.timedOut));
  }
  std::optional<std::string> found;
  if (path != nullptr && std::string_view(path) != "/") found = path;
  g_free(path);
  return found;
}

// Whether the collection at the path is locked, as its properties say now (a proxy of its own,
// so no property cached earlier answers).
Result<bool, KeyStoreError> collectionLocked(SecretService* service, const std::string& path,
                                             std::chrono::milliseconds timeout) {
  const auto outcome = runWithTimeout(timeout, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_collection_new_for_dbus_path(service, path.c_str(), SECRET_COLLECTION_NONE, c, cb, data);
  });
  if (outcome.result == nullptr) return fail(errorFrom(nullptr, true));
  GError* raw = nullptr;
  SecretCollection* collection = secret_collection_new_for_dbus_path_finish(outcome.result, &raw);
  g_object_unref(outcome.result);
  ErrorPtr error(raw);
  if (collection == nullptr || error) return fail(errorFrom(error.get(), outcome.timedOut));
  const bool locked = secret_collection_get_locked(collection) != FALSE;
  g_object_unref(collection);
  return locked;
}

// Unlocks the objects (the keyring prompts for what is locked; what is not comes back at
// once); whether any was unlocked. A dismissed prompt unlocks nothing and is no failure; a
// prompt nobody answers in time is dismissed and reads the same.
Result<bool, KeyStoreError> unlock(SecretService* service, const std::vector<std::string>& paths,
                                   std::chrono::milliseconds timeout) {
  std::vector<const gchar*> list;
  for (const auto& path : paths) list.push_back(path.c_str());
  list.push_back(nullptr);
  const auto outcome = runWithTimeout(timeout, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_unlock_dbus_paths(service, list.data(), c, cb, data);
  });
  if (outcome.result == nullptr) return false;
  GError* raw = nullptr;
  gchar** unlocked = nullptr;
  secret_service_unlock_dbus_paths_finish(service, outcome.result, &unlocked, &raw);
  g_object_unref(outcome.result);
  ErrorPtr error(raw);
  const bool any = !pathsOf(unlocked).empty();
  if (error && !outcome.timedOut && !(error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)) {
    const auto failure = errorFrom(error.get(), false);
    // The keyring itself is gone or broken; anything else is an unlock that did not happen.
    if (failure.status == keystatus::notAvailable) return fail(failure);
  }
  return any;
}

// One unlock at a time. A caller that had to wait while another one's unlock ran takes that
// one's outcome: the user answered the prompt once, for both. After a dismissal nobody is
// prompted until the user asks again (`promptAgain`).
Result<bool, KeyStoreError> unlockInTurn(LinuxKeyStore::UnlockTurns& turns, SecretService* service,
                                         const std::vector<std::string>& paths, std::chrono::milliseconds timeout) {
  std::uint64_t seen = 0;
  {
    std::lock_guard state(turns.state);
    seen = turns.finished;
  }
  std::lock_guard turn(turns.turn);
  {
    std::lock_guard state(turns.state);
    if (turns.finished != seen) return turns.lastUnlocked;
    if (turns.dismissed) return false;
  }
  auto outcome = unlock(service, paths, timeout);
  std::lock_guard state(turns.state);
  ++turns.finished;
  turns.lastUnlocked = outcome.ok() && outcome.value();
  if (outcome.ok()) turns.dismissed = !outcome.value();
  return outcome;
}

}  // namespace

Result<std::optional<std::vector<std::uint8_t>>, KeyStoreError> LinuxKeyStore::read(std::string_view service,
                                                                                    std::string_view account) {
  const std::string s(service);
  const std::string a(account);
  auto attrs = attributes(s, a);
  auto connected = connect(timeout_);
  if (!connected) return fail(connected.error());
  SecretService* secrets = connected.value().get();

  auto found = search(secrets, attrs.get(), timeout_);
  if (!found) return fail(found.error());
  if (!found.value().unlocked.empty()) return secretAt(secrets, found.value().unlocked.front(), timeout_);

  // Locked items, or nothing while the collection new items go to is locked: what is behind
  // the lock has to be seen before "no item" can be said.
  std::vector<std::string> targets = found.value().locked;
  if (targets.empty()) {
    auto collection = defaultCollection(secrets, timeout_);
    if (!collection) return fail(collection.error());
    if (!collection.value()) return std::optional<std::vector<std::uint8_t>>{};
    auto locked = collectionLocked(secrets, *collection.value(), timeout_);
    if (!locked) return fail(locked.error());
    if (!locked.value()) return std::optional<std::vector<std::uint8_t>>{};
    targets.push_back(*collection.value());
  }
  if (unlocking_ == Unlocking::never) return fail(stayedLocked());
  auto unlocked = unlockInTurn(*turns_, secrets, targets, unlockTimeout_);
  if (!unlocked) return fail(unlocked.error());
  if (!unlocked.value()) return fail(stayedLocked());

  found = search(secrets, attrs.get(), timeout_);
  if (!found) return fail(found.error());
  if (!found.value().unlocked.empty()) return secretAt(secrets, found.value().unlocked.front(), timeout_);
  if (!found.value().locked.empty()) return fail(stayedLocked());
  return std::optional<std::vector<std::uint8_t>>{};
}

void LinuxKeyStore::promptAgain() {
  std::lock_guard state(turns_->state);
  turns_->dismissed = false;
}

Registration LinuxKeyStore::observeUnlocks(std::function<void()> onUnlock) {
  auto watch = std::make_shared<SecretServiceUnlocks>(std::move(onUnlock), atspi::sessionBusAddress());
  return Registration([watch = std::move(watch)]() mutable { watch.reset(); });
}

Result<Ok, KeyStoreError> LinuxKeyStore::write(std::string_view service, std::string_view account,
                                               std::span<const std::uint8_t> secret, std::string_view label) {
  const std::string s(service);
  const std::string a(account);
  const std::string l(label);
  auto attrs = attributes(s, a);
  // The items hold text (a hexadecimal key, a UUID), so other keyring tools show them as such.
  SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                                        static_cast<gssize>(secret.size()), "text/plain");
  const auto outcome = runWithTimeout(timeout_, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_password_storev_binary(schema(), attrs.get(), SECRET_COLLECTION_DEFAULT, l.c_str(), value, c, cb, data);
  });
  secret_value_unref(value);
  if (outcome.result == nullptr) return fail(errorFrom(nullptr, true));
  GError* raw = nullptr;
  const gboolean stored = secret_password_store_finish(outcome.result, &raw);
  g_object_unref(outcome.result);
  ErrorPtr error(raw);
  if (!stored || error) return fail(errorFrom(error.get(), outcome.timedOut));
  return Ok{};
}

Result<Ok, KeyStoreError> LinuxKeyStore::remove(std::string_view service, std::string_view account) {
  const std::string s(service);
  const std::string a(account);
  auto attrs = attributes(s, a);
  const auto outcome = runWithTimeout(timeout_, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_password_clearv(schema(), attrs.get(), c, cb, data);
  });
  if (outcome.result == nullptr) return fail(errorFrom(nullptr, true));
  GError* raw = nullptr;
  secret_password_clear_finish(outcome.result, &raw);  // false without an error: nothing to remove
  g_object_unref(outcome.result);
  ErrorPtr error(raw);
  if (error) return fail(errorFrom(error.get(), outcome.timedOut));
  return Ok{};
}

}  // namespace morvelt::linux_secrets
