/*
 * Translates key store status numbers in two independent ways: into a sentence to show, and into
 * the condition of the keyring itself. They treat an unknown number differently, the first giving
 * nothing and the second counting it as an answer.
 */
#include "Platform/Secrets/KeyStore.h"

#include <algorithm>

namespace morvelt {

namespace keystatus {
std::optional<std::string> message(std::int32_t status) {
  switch (status) {
    case success: return "No error.";
    case itemNotFound: return "The specified item could not be found in the keyring.";
    case duplicateItem: return "The specified item already exists in the keyring.";
    case notAvailable: return "No keyring is available (no Secret Service answers on the session bus).";
    case interactionNotAllowed: return "The keyring is locked and could not be unlocked without the user.";
    case userCanceled: return "The user canceled the operation.";
    case timedOut: return "The keyring did not answer in time (an unlock prompt may be waiting).";
    case internalComponent: return "An internal component of the keyring failed.";
    case param: return "One or more parameters passed to the keyring were not valid.";
    default: return std::nullopt;
  }
}

Keyring keyringOf(std::int32_t status) noexcept {
  switch (status) {
    case notAvailable: return Keyring::absent;
    case timedOut: return Keyring::notAnswering;
    // Both leave the keyring locked, so -25308 and -128 give the same result though their messages
    // differ.
    case interactionNotAllowed:
    case userCanceled: return Keyring::locked;
    // Success, a missing or duplicate item, a bad parameter and an internal failure all land here.
    default: return Keyring::answered;
  }
}
}  // namespace keystatus

}  // namespace morvelt
