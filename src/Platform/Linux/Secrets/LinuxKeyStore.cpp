// The key store over the Secret Service (libsecret).
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "Platform/Linux/Secrets/LinuxKeyStore.h"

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

}  // namespace

Result<std::optional<std::vector<std::uint8_t>>, KeyStoreError> LinuxKeyStore::read(std::string_view service,
                                                                                    std::string_view account) {
  const std::string s(service);
  const std::string a(account);
  auto attrs = attributes(s, a);
  const auto outcome = runWithTimeout(timeout_, [&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_password_lookupv(schema(), attrs.get(), c, cb, data);
  });
  if (outcome.result == nullptr) return fail(errorFrom(nullptr, true));
  GError* raw = nullptr;
  SecretValue* value = secret_password_lookup_binary_finish(outcome.result, &raw);
  g_object_unref(outcome.result);
  ErrorPtr error(raw);
  if (error) return fail(errorFrom(error.get(), outcome.timedOut));
  if (value == nullptr) return std::optional<std::vector<std::uint8_t>>{};
  gsize length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(value, &length));
  std::vector<std::uint8_t> secret(bytes, bytes + length);
  secret_value_unref(value);
  return std::optional<std::vector<std::uint8_t>>{std::move(secret)};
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
