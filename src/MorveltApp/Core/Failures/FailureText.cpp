/*
 * Turns a failure of the storage layer into one localized sentence for the user and, separately,
 * into a fault name and a number for the log. Both paths sort a caught exception by its dynamic
 * type and end at the unknown fault, so an exception of an unlisted type still gets a sentence.
 * File system errors are reduced to an errno first and then mapped to a StorageFault, which lets
 * them share the sentences and log names of database failures.
 */
#include "MorveltApp/Core/Failures/FailureText.h"

#include <filesystem>
#include <system_error>

#include "ClipCore/ClipDatabase.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Secrets/KeyStore.h"

namespace morvelt::app::FailureText {
namespace {

std::string text(const char* english) { return l10n::localized(textDomain, english); }

// These words go into the log untranslated. The return after the switch serves a value outside the
// enumeration.
LogLiteral word(StorageFault fault) {
  switch (fault) {
    case StorageFault::unknown: return "unknown";
    case StorageFault::readOnly: return "readOnly";
    case StorageFault::diskFull: return "diskFull";
    case StorageFault::damaged: return "damaged";
    case StorageFault::inUse: return "inUse";
    case StorageFault::newerVersion: return "newerVersion";
    case StorageFault::wrongKey: return "wrongKey";
    case StorageFault::ioError: return "ioError";
    case StorageFault::missing: return "missing";
  }
  return "unknown";
}

// The errno of a file system failure, when it carries one.
int errnoOf(const std::filesystem::filesystem_error& e) {
  // A code from another category follows its own numbering, so it becomes 0 here instead of being
  // misread as an errno. The 0 also makes logFields leave the code out.
  const auto& category = e.code().category();
  return category == std::generic_category() || category == std::system_category() ? e.code().value() : 0;
}

}  // namespace

std::string storage(StorageFault fault) {
  switch (fault) {
    case StorageFault::readOnly: return text("its file cannot be written — let your user write to it again");
    case StorageFault::diskFull: return text("the disk is full — free some space");
    case StorageFault::damaged:
      return text("its file is damaged — restore it from a backup, or move it aside to start anew");
    case StorageFault::inUse: return text("another program holds its file — close it and try again");
    case StorageFault::newerVersion: return text("a newer Morvelt wrote it — update Morvelt");
    case StorageFault::wrongKey: return text("the keyring’s key does not open it, or its file is damaged");
    case StorageFault::ioError: return text("the disk could not read or write it — check the disk");
    case StorageFault::missing: return text("a file or folder it needs is missing");
    // Leaves the switch for the general sentence below, which also serves a value outside the
    // enumeration.
    case StorageFault::unknown: break;
  }
  return text("an unexpected error — see: journalctl -t morvelt");
}

std::string keyring(std::int32_t status) {
  switch (keystatus::keyringOf(status)) {
    case keystatus::Keyring::absent: return text("no keyring answers — start your desktop’s keyring");
    case keystatus::Keyring::notAnswering: return text("the keyring did not answer in time — try again");
    case keystatus::Keyring::locked: return text("the keyring is locked — unlock it");
    // The keyring did reply, yet the caller holds a failure, so this case ends in the sentence
    // about a refusal.
    case keystatus::Keyring::answered: break;
  }
  return text("the keyring refused — see: journalctl -t morvelt");
}

std::string of(const std::exception& failure) {
  // A pointer cast gives null when the type does not fit, so the tests run on until one matches.
  if (const auto* database = dynamic_cast<const clip::ClipDatabase::Failure*>(&failure)) {
    return storage(database->fault());
  }
  if (const auto* keychain = dynamic_cast<const clip::KeychainFailure*>(&failure)) return keyring(keychain->status());
  // The key's and the random source's failures are said in the user's words already.
  if (const auto* key = dynamic_cast<const clip::DatabaseKey::Failure*>(&failure)) return key->describe();
  if (const auto* random = dynamic_cast<const clip::RandomSourceFailure*>(&failure)) return random->describe();
  if (const auto* files = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
    return storage(storageFaultOfErrno(errnoOf(*files)));
  }
  return storage(StorageFault::unknown);
}

// What the log keeps of a failure: its fault and its code.
std::pair<StorageFault, int> detail(const std::exception& failure) {
  // Key and random source failures are not tested for here: they come out as unknown and 0, and so
  // add no fields to the log.
  if (const auto* database = dynamic_cast<const clip::ClipDatabase::Failure*>(&failure)) {
    return {database->fault(), database->code()};
  }
  if (const auto* keychain = dynamic_cast<const clip::KeychainFailure*>(&failure)) {
    // The keyring's status has no StorageFault to go with it, so the number alone tells these
    // failures apart in the log.
    return {StorageFault::unknown, keychain->status()};
  }
  if (const auto* files = dynamic_cast<const std::filesystem::filesystem_error*>(&failure)) {
    const int error = errnoOf(*files);
    return {storageFaultOfErrno(error), error};
  }
  return {StorageFault::unknown, 0};
}

std::vector<LogField> logFields(StorageFault fault, int code) {
  std::vector<LogField> fields;
  // Unknown and 0 stand for nothing to report: diskFull with 13 gives two fields, unknown with 5
  // only the code, unknown with 0 an empty list.
  if (fault != StorageFault::unknown) fields.push_back(LogField::word("fault", word(fault)));
  if (code != 0) fields.push_back(LogField("code", code));
  return fields;
}

std::vector<LogField> logFields(const std::exception& failure) {
  const auto [fault, code] = detail(failure);
  return logFields(fault, code);
}

}  // namespace morvelt::app::FailureText
