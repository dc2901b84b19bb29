/*
 * Turns an exception from the clipboard history into a ClipboardFailure: a case to branch on, a
 * sentence to show and, for some cases, a storage fault with its code. The function of asks about
 * a full disk first, then tries one exception family after another by dynamic_cast and ends in a
 * general case. Afterwards keyring reads the case back as a keyring state, while caseName and the
 * stream operator give it a printable form.
 */
#include "MorveltApp/Core/Clipboard/ClipboardFailure.h"

#include <filesystem>

#include "ClipCore/ClipDatabase.h"
#include "ClipCore/ClipStore.h"
#include "ClipCore/DatabaseKey.h"
#include "ClipCore/Keychain.h"
#include "MorveltApp/Core/Failures/FailureText.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Secrets/KeyStore.h"

namespace morvelt::app {

ClipboardFailure ClipboardFailure::of(const std::exception& failure) {
  using Kind = clip::ClipDatabase::Failure::Kind;
  // Asked before the type tests so that a full disk gets its own case instead of that of the
  // exception carrying it, such as sql.
  if (clip::isDiskFull(failure)) return {Case::diskFull, diskFullSentence(), StorageFault::diskFull, 0};
  // The sentence says what went wrong and what to do; the libraries' own words stay out of it.
  const std::string sentence = FailureText::of(failure);
  // Of the branches below, only those for the keychain, the database and the file system pass
  // these two on.
  const auto [fault, code] = FailureText::detail(failure);
  if (const auto* keychain = dynamic_cast<const clip::KeychainFailure*>(&failure)) {
    // Said as it is: nothing refused anything when no keyring runs or it does not answer.
    Case kind = keychain->kind() == clip::KeychainFailure::Kind::denied ? Case::keychainDenied
                                                                        : Case::keychainCannotWrite;
    // The keyring's state overrides the case chosen from the failure's kind: a denied failure
    // whose status maps to locked becomes keyringLocked. Only answered keeps keychainDenied or
    // keychainCannotWrite.
    switch (keystatus::keyringOf(keychain->status())) {
      case keystatus::Keyring::absent: kind = Case::keyringAbsent; break;
      case keystatus::Keyring::notAnswering: kind = Case::keyringNotAnswering; break;
      case keystatus::Keyring::locked: kind = Case::keyringLocked; break;
      case keystatus::Keyring::answered: break;
    }
    return {kind, sentence, fault, code};
  }
  if (const auto* key = dynamic_cast<const clip::DatabaseKey::Failure*>(&failure)) {
    switch (key->kind()) {
      case clip::DatabaseKey::Failure::Kind::keyIsMissing: return {Case::keyIsMissing, sentence};
      // Shares its case with the locked state found through a keychain failure, so keyring()
      // answers locked by either route.
      case clip::DatabaseKey::Failure::Kind::keyringIsLocked: return {Case::keyringLocked, sentence};
      // Leaves the switch for the return below it, which also serves a kind that matches no
      // enumerator.
      case clip::DatabaseKey::Failure::Kind::storedKeyIsMalformed: break;
    }
    return {Case::storedKeyIsMalformed, sentence};
  }
  if (dynamic_cast<const clip::RandomSourceFailure*>(&failure) != nullptr) return {Case::randomSource, sentence};
  if (const auto* database = dynamic_cast<const clip::ClipDatabase::Failure*>(&failure)) {
    Case kind = Case::other;
    switch (database->kind()) {
      case Kind::cannotOpen: kind = Case::cannotOpen; break;
      case Kind::sql: kind = Case::sql; break;
      case Kind::schemaTooNew: kind = Case::schemaTooNew; break;
      case Kind::badKey: kind = Case::badKey; break;
      case Kind::notEncrypted: kind = Case::notEncrypted; break;
      case Kind::closed: kind = Case::closed; break;
    }
    return {kind, sentence, fault, code};
  }
  if (dynamic_cast<const clip::BlobException*>(&failure) != nullptr) {
    // The sentence for the underlying failure replaces %@, so the reader learns both what failed
    // and why.
    return {Case::blob, l10n::localizedFormat(textDomain, "a large item could not be read: %@", {sentence})};
  }
  if (dynamic_cast<const std::filesystem::filesystem_error*>(&failure) != nullptr) {
    return {Case::fileSystem,
            l10n::localizedFormat(textDomain, "a folder of the history could not be made: %@", {sentence}), fault,
            code};
  }
  // The last resort drops the sentence computed above for a general one, and passes on neither
  // fault nor code.
  return {Case::other, l10n::localized(textDomain, "the clipboard history failed unexpectedly")};
}

// Maps back just the three keyring cases. Everything else reports answered, including cases that
// have nothing to do with the keyring, such as sql or diskFull, so that result alone does not show
// that a keyring was asked.
keystatus::Keyring ClipboardFailure::keyring() const noexcept {
  if (kind == Case::keyringAbsent) return keystatus::Keyring::absent;
  if (kind == Case::keyringNotAnswering) return keystatus::Keyring::notAnswering;
  if (kind == Case::keyringLocked) return keystatus::Keyring::locked;
  return keystatus::Keyring::answered;
}

std::string ClipboardFailure::diskFullSentence() { return l10n::localized(textDomain, "the disk is full"); }

// The error itself is not read: the reason in the sentence is the one for an unknown storage
// fault, whatever the error holds.
ClipboardFailure ClipboardFailure::blobFolder(const clip::BlobError&) {
  return {Case::blobFolder, l10n::localizedFormat(textDomain, "the folder of large items could not be made: %@",
                                                  {FailureText::storage(StorageFault::unknown)})};
}

std::string_view caseName(ClipboardFailure::Case kind) noexcept {
  using C = ClipboardFailure::Case;
  // With no default label, compilers that check enum switches can warn when a new case has no name
  // here; the return after the switch covers values outside the enumerators.
  switch (kind) {
    case C::keychainDenied: return "keychainDenied";
    case C::keychainCannotWrite: return "keychainCannotWrite";
    case C::keyringAbsent: return "keyringAbsent";
    case C::keyringNotAnswering: return "keyringNotAnswering";
    case C::storedKeyIsMalformed: return "storedKeyIsMalformed";
    case C::keyIsMissing: return "keyIsMissing";
    case C::keyringLocked: return "keyringLocked";
    case C::randomSource: return "randomSource";
    case C::cannotOpen: return "cannotOpen";
    case C::sql: return "sql";
    case C::schemaTooNew: return "schemaTooNew";
    case C::badKey: return "badKey";
    case C::notEncrypted: return "notEncrypted";
    case C::closed: return "closed";
    case C::blobFolder: return "blobFolder";
    case C::blob: return "blob";
    case C::fileSystem: return "fileSystem";
    case C::diskFull: return "diskFull";
    case C::other: return "other";
  }
  return "other";
}

std::ostream& operator<<(std::ostream& os, const ClipboardFailure& failure) {
  // Gives, for example, "diskFull(the disk is full)" when the sentence is not translated.
  return os << caseName(failure.kind) << "(" << failure.text << ")";
}

}  // namespace morvelt::app
