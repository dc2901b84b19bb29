#pragma once
// The veto rules of clipboard capture: whether one pasteboard change may be stored at all,
// judged from the privacy setting, the type names and the application the change is
// attributed to, before any content is read.

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Clipboard/Pasteboard.h"

namespace morvelt::clip {

using morvelt::PasteboardAccess;

struct GateVerdict {
  enum class Case : std::uint8_t {
    abortMarker,     // payload: the marker type found
    abortDeniedApp,  // payload: the denied bundle identifier
    abortSelfWrite,  // payload: the caller's expected item identifier, if any
    proceed,
    abortNoPermission,
    abortRemoteClipboard,
  };
  Case kind = Case::proceed;
  std::optional<std::string> payload;

  static GateVerdict abortMarker(std::string type) { return {Case::abortMarker, std::move(type)}; }
  static GateVerdict abortDeniedApp(std::string bundleID) { return {Case::abortDeniedApp, std::move(bundleID)}; }
  static GateVerdict abortSelfWrite(std::optional<std::string> itemID) {
    return {Case::abortSelfWrite, std::move(itemID)};
  }
  static GateVerdict proceed() { return {Case::proceed, std::nullopt}; }
  static GateVerdict abortNoPermission() { return {Case::abortNoPermission, std::nullopt}; }
  static GateVerdict abortRemoteClipboard() { return {Case::abortRemoteClipboard, std::nullopt}; }

  friend bool operator==(const GateVerdict&, const GateVerdict&) = default;
};

std::string_view caseName(GateVerdict::Case kind) noexcept;
// "abortDeniedApp(com.bitwarden.desktop)", "proceed", "abortSelfWrite(nil)".
std::string describe(const GateVerdict& verdict);
std::ostream& operator<<(std::ostream& os, const GateVerdict& verdict);

// The built-in sets and names of the gate, made once and never changed.
namespace GateConstants {
// "com.morvelt.fromMorvelt": on everything the program writes.
std::string_view selfWriteType() noexcept;
// "com.apple.is-remote-clipboard": content that arrived from another device.
std::string_view remoteClipboardType() noexcept;
// Types that mark content as concealed, transient or generated.
const std::set<std::string>& markerVeto();
// Password managers and keychains: their macOS bundle identifiers and their Linux ids.
const std::set<std::string>& defaultDenyList();
}  // namespace GateConstants

// Whether `ids` holds the application id. Application ids compare without case
// (`ApplicationIDs`): window classes and desktop ids come in any case ("Keepassxc", "keepassxc",
// "KeePassXC"), and a list entry stands for every spelling of it.
[[nodiscard]] bool namesApplication(const std::set<std::string>& ids, std::string_view applicationID) noexcept;

struct CapturePolicy {
  std::set<std::string> denyList = GateConstants::defaultDenyList();
  bool captureRemoteClipboard = false;
  // Whether the deny list names the application (in any case).
  [[nodiscard]] bool denies(std::string_view applicationID) const noexcept {
    return namesApplication(denyList, applicationID);
  }
  friend bool operator==(const CapturePolicy&, const CapturePolicy&) = default;
};

struct CaptureGate {
  CapturePolicy policy;

  CaptureGate() = default;
  explicit CaptureGate(CapturePolicy policy_) : policy(std::move(policy_)) {}

  static std::string_view selfWriteType() noexcept { return GateConstants::selfWriteType(); }
  static std::string_view remoteClipboardType() noexcept { return GateConstants::remoteClipboardType(); }
  static const std::set<std::string>& markerVeto() { return GateConstants::markerVeto(); }
  static const std::set<std::string>& defaultDenyList() { return GateConstants::defaultDenyList(); }

  // Whether the access setting lets the program read now: `default` and `alwaysAllow`
  // always, `ask` only for a read the user asked for.
  static bool accessAllows(PasteboardAccess access, bool userInitiated) noexcept;

  // The first rule that refuses the change, or `proceed`. A denied application refuses it as
  // the application in front (`frontmostBundleID`) and as the one that declares itself the
  // source (`declaredSourceBundleID`: on X11 the clipboard's owner, in front or not);
  // `selfWriteItemID` is only handed back in `abortSelfWrite`.
  [[nodiscard]] GateVerdict evaluate(PasteboardAccess access, const std::set<std::string>& boardTypes,
                                     const std::vector<std::vector<std::string>>& itemTypes,
                                     const std::optional<std::string>& frontmostBundleID,
                                     const std::optional<std::string>& declaredSourceBundleID,
                                     const std::optional<std::string>& selfWriteItemID, bool userInitiated) const;
};

}  // namespace morvelt::clip
