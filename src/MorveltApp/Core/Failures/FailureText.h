#pragma once
// What the user reads when the program could not open, read or write what it keeps (its
// databases, the keyring's items, its files): what went wrong and what to do about it, in the
// user's language and short enough for the menu's status line. The libraries' own words (a
// statement, SQLite's or the JSON parser's message, the keyring's English text, a path) never
// reach the user; the log keeps the cause by its name and its code instead.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "MorveltApp/Core/Log/LogField.h"
#include "Platform/Base/StorageFault.h"

namespace morvelt::app::FailureText {

// What kept a file or a database from being read or written, and what to do ("the disk is
// full — free some space").
[[nodiscard]] std::string storage(StorageFault fault);
// A keyring that refused, by its status (KeyStore's numbering).
[[nodiscard]] std::string keyring(std::int32_t status);
// Whatever the storage layer threw: a database's failure, the keyring's, the key's (whose own
// sentences are the user's already), the secure random source's, a folder's or a file's.
[[nodiscard]] std::string of(const std::exception& failure);

// What the log keeps of it: "fault" (the cause's name, when one is known) and "code" (the
// database's result code, the keyring's status, the JSON parser's error id or the errno, when
// there is one).
[[nodiscard]] std::vector<LogField> logFields(StorageFault fault, int code);
// The cause and code of a failure of the database, the keyring or the file system; unknown and 0
// for any other.
[[nodiscard]] std::pair<StorageFault, int> detail(const std::exception& failure);
[[nodiscard]] std::vector<LogField> logFields(const std::exception& failure);

}  // namespace morvelt::app::FailureText
