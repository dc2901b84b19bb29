/*
 * Turns XKB layouts into layout tables with libxkbcommon. A keymap is compiled from layout names
 * or from text, or adopted ready made, and an XkbKeymap then owns it. decodeGroup puts one
 * xkb_state through the modifier states that KeyLayoutDecoder::build asks for, and translateKey
 * reads each key's text from it. Keys with dead symbols take a path of their own through two
 * lookup tables. During a compilation a CompileContext collects libxkbcommon's first error, which
 * ends up in the Failure's detail.
 */
#include "LayoutXkb/XkbLayoutDecoder.h"

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <optional>

#include "LayoutCore/KeyLayoutDecoder.h"
#include "Platform/Base/Unicode.h"
#include "Platform/Keyboard/KeyCodes.h"

namespace morvelt::xkb {
namespace {

using ContextPtr = UniqueCPtr<xkb_context, xkb_context_unref>;
using StatePtr = UniqueCPtr<xkb_state, xkb_state_unref>;

// Keeps libxkbcommon's first error for the failure's detail instead of printing it.
struct CompileLog {
  // Empty means that no error has been kept yet; keepFirstError and withCause both test for that.
  std::string firstError;
};

// Runs as libxkbcommon's log callback. The context's user data must be null or point to a live
// CompileLog, since the cast cannot check it.
void keepFirstError(xkb_context* context, xkb_log_level level, const char* format, va_list args) {
  auto* log = static_cast<CompileLog*>(xkb_context_get_user_data(context));
  // Log levels grow as messages get less severe, so this passes critical and error messages and
  // drops warnings and below.
  if (log == nullptr || level > XKB_LOG_LEVEL_ERROR || !log->firstError.empty()) return;
  // A message longer than 255 characters is cut here; vsnprintf still ends it with a zero.
  std::array<char, 256> line{};
  std::vsnprintf(line.data(), line.size(), format, args);
  log->firstError = line.data();
  // withCause puts the message inside parentheses, where a trailing line break would split the
  // text.
  while (!log->firstError.empty() && (log->firstError.back() == '\n' || log->firstError.back() == ' ')) {
    log->firstError.pop_back();
  }
}

// A context for one compilation; its log sink lives only as long as this object, while
// the keymaps compiled in it may live on.
class CompileContext {
 public:
  CompileContext()
      // No names from the environment: a decoded table must not depend on XKB_DEFAULT_*.
      : context_(xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_ENVIRONMENT_NAMES))) {
    // A failed context stays null, and the compile functions must test get() before using it.
    if (context_) {
      xkb_context_set_user_data(context_.get(), &log_);
      xkb_context_set_log_fn(context_.get(), keepFirstError);
    }
  }
  ~CompileContext() {
    // A keymap holds its own reference to the context, so the context can outlive this object.
    // With the pointer cleared, a later message finds null in keepFirstError instead of a
    // destroyed log_.
    if (context_) xkb_context_set_user_data(context_.get(), nullptr);
  }
  // The context stores the address of this object's log_, so a copy would share a context that
  // still reports to the first object.
  CompileContext(const CompileContext&) = delete;
  CompileContext& operator=(const CompileContext&) = delete;

  [[nodiscard]] xkb_context* get() const noexcept { return context_.get(); }
  [[nodiscard]] const CompileLog& log() const noexcept { return log_; }

 private:
  // Declared before context_ so that it is destroyed after it: the context's release can still
  // find the log.
  CompileLog log_;
  ContextPtr context_;
};

// For example, detail "us,ua(winkeys)" with the error "x" becomes "us,ua(winkeys) (x)"; without an
// error the detail stays as it is.
std::string withCause(std::string detail, const CompileLog& log) {
  if (!log.firstError.empty()) detail += " (" + log.firstError + ")";
  return detail;
}

// The spacing character a dead key types when no second key follows; marks without a
// spacing form ride on a no-break space.
std::optional<char32_t> deadKeySpacing(xkb_keysym_t sym) noexcept {
  switch (sym) {
    case XKB_KEY_dead_grave: return U'`';
    case XKB_KEY_dead_acute: return U'\u00B4';
    case XKB_KEY_dead_circumflex: return U'^';
    case XKB_KEY_dead_tilde: return U'~';
    case XKB_KEY_dead_macron: return U'\u00AF';
    case XKB_KEY_dead_breve: return U'\u02D8';
    case XKB_KEY_dead_abovedot: return U'\u02D9';
    case XKB_KEY_dead_diaeresis: return U'\u00A8';
    case XKB_KEY_dead_abovering: return U'\u02DA';
    case XKB_KEY_dead_doubleacute: return U'\u02DD';
    case XKB_KEY_dead_caron: return U'\u02C7';
    case XKB_KEY_dead_cedilla: return U'\u00B8';
    case XKB_KEY_dead_ogonek: return U'\u02DB';
    case XKB_KEY_dead_iota: return U'\u037A';
    case XKB_KEY_dead_voiced_sound: return U'\u309B';
    case XKB_KEY_dead_semivoiced_sound: return U'\u309C';
    case XKB_KEY_dead_belowcomma: return U',';
    case XKB_KEY_dead_currency: return U'\u00A4';
    case XKB_KEY_dead_lowline: return U'_';
    case XKB_KEY_dead_stroke: return U'/';
    default: return std::nullopt;
  }
}

// The combining mark for dead keys that deadKeySpacing does not cover. The two tables share no
// keysym, so the order in which textWithDeadKeys asks them does not change the result.
std::optional<char32_t> deadKeyCombining(xkb_keysym_t sym) noexcept {
  switch (sym) {
    case XKB_KEY_dead_belowdot: return U'\u0323';
    case XKB_KEY_dead_hook: return U'\u0309';
    case XKB_KEY_dead_horn: return U'\u031B';
    case XKB_KEY_dead_abovecomma: return U'\u0313';
    case XKB_KEY_dead_abovereversedcomma: return U'\u0314';
    case XKB_KEY_dead_doublegrave: return U'\u030F';
    case XKB_KEY_dead_belowring: return U'\u0325';
    case XKB_KEY_dead_belowmacron: return U'\u0331';
    case XKB_KEY_dead_belowcircumflex: return U'\u032D';
    case XKB_KEY_dead_belowtilde: return U'\u0330';
    case XKB_KEY_dead_belowbreve: return U'\u032E';
    case XKB_KEY_dead_belowdiaeresis: return U'\u0324';
    case XKB_KEY_dead_invertedbreve: return U'\u0311';
    case XKB_KEY_dead_aboveverticalline: return U'\u030D';
    case XKB_KEY_dead_belowverticalline: return U'\u0329';
    case XKB_KEY_dead_longsolidusoverlay: return U'\u0338';
    default: return std::nullopt;
  }
}

// Dead keysyms lie in three separate runs. One range over all of them would also take in other
// keysyms, such as XKB_KEY_AccessX_Enable. A keysym can pass here and still be in neither lookup
// table; textWithDeadKeys then falls back on its Unicode value.
bool isDeadKey(xkb_keysym_t sym) noexcept {
  return (sym >= XKB_KEY_dead_grave && sym <= XKB_KEY_dead_currency) ||
         (sym >= XKB_KEY_dead_a && sym <= XKB_KEY_dead_greek) ||
         (sym >= XKB_KEY_dead_lowline && sym <= XKB_KEY_dead_longsolidusoverlay);
}

// A key whose symbols include a dead key: each dead key as its spacing form, other symbols
// as their characters.
std::optional<std::string> textWithDeadKeys(std::span<const xkb_keysym_t> syms) {
  std::string text;
  for (const xkb_keysym_t sym : syms) {
    if (const auto spacing = deadKeySpacing(sym)) {
      unicode::appendUtf8(text, *spacing);
    } else if (const auto mark = deadKeyCombining(sym)) {
      // A combining mark attaches to the character before it, so the base must come first:
      // dead_belowdot gives U+00A0 U+0323.
      unicode::appendUtf8(text, U'\u00A0');
      unicode::appendUtf8(text, *mark);
    } else if (const std::uint32_t scalar = xkb_keysym_to_utf32(sym); scalar != 0) {
      unicode::appendUtf8(text, static_cast<char32_t>(scalar));
    }
  }
  // Symbols without a character add nothing; a key made up only of those counts as typing nothing.
  if (text.empty()) return std::nullopt;
  return text;
}

// Gives the key's text in the modifiers and group the state currently holds, so the caller must
// set these first. Nothing is returned for a key without symbols or without text.
std::optional<std::string> translateKey(xkb_state* state, xkb_keycode_t key) {
  const xkb_keysym_t* syms = nullptr;
  const int count = xkb_state_key_get_syms(state, key, &syms);
  if (count <= 0 || syms == nullptr) return std::nullopt;
  const std::span<const xkb_keysym_t> all(syms, static_cast<std::size_t>(count));
  for (const xkb_keysym_t sym : all) {
    // One dead symbol sends the whole key to textWithDeadKeys, because the state's own translation
    // gives no text for dead keys.
    if (isDeadKey(sym)) return textWithDeadKeys(all);
  }
  // The state's own translation applies the caps-lock capitalisation rules.
  std::array<char, 64> buffer{};
  // The returned length leaves out the closing zero and is the full length even when the text was
  // cut. Thus 63 bytes fit in the buffer, while 64 need the second call below.
  const int length = xkb_state_key_get_utf8(state, key, buffer.data(), buffer.size());
  if (length <= 0) return std::nullopt;
  if (static_cast<std::size_t>(length) < buffer.size())
    return std::string(buffer.data(), static_cast<std::size_t>(length));
  // One byte more than the text, for the zero that libxkbcommon writes; the resize then takes it
  // off again.
  std::string large(static_cast<std::size_t>(length) + 1, '\0');
  xkb_state_key_get_utf8(state, key, large.data(), large.size());
  large.resize(static_cast<std::size_t>(length));
  return large;
}

xkb_mod_mask_t modBit(xkb_keymap* keymap, const char* name) {
  const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
  // A keymap without this modifier gives an empty mask, so pressing it changes nothing; shifting
  // by the invalid index would be undefined.
  if (index == XKB_MOD_INVALID) return 0;
  return xkb_mod_mask_t{1} << index;
}

}  // namespace

std::string XkbKeymap::Failure::describe() const {
  switch (kind) {
    case Kind::noContext: return "the XKB context could not be created";
    case Kind::notCompiled: return "the XKB keymap did not compile: " + detail;
  }
  return "the XKB keymap failed";
}

Result<XkbKeymap, XkbKeymap::Failure> XkbKeymap::compile(std::span<const XkbLayoutName> layouts, std::string_view model,
                                                         std::string_view options) {
  std::string layoutList;
  std::string variantList;
  std::string described;
  // The two lists must stay aligned, so a comma is added to both even when a variant is empty: us
  // and ua(winkeys) give "us,ua" and ",winkeys".
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (i > 0) {
      layoutList += ',';
      variantList += ',';
      described += ',';
    }
    layoutList += layouts[i].layout;
    variantList += layouts[i].variant;
    described += layouts[i].text();
  }
  // libxkbcommon replaces an empty layout list with its default layout, so without this test an
  // empty request would compile into a layout nobody asked for.
  if (layouts.empty()) return fail(Failure{Failure::Kind::notCompiled, "no layouts"});
  const CompileContext context;
  if (context.get() == nullptr) return fail(Failure{Failure::Kind::noContext, {}});
  // The rule names are plain C strings, while a string_view need not end in a zero. These copies
  // must live until the keymap is compiled.
  const std::string modelText(model);
  const std::string optionsText(options);
  const xkb_rule_names names{"evdev", modelText.c_str(), layoutList.c_str(), variantList.c_str(), optionsText.c_str()};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) return fail(Failure{Failure::Kind::notCompiled, withCause(described, context.log())});
  return XkbKeymap(UniqueCPtr<xkb_keymap, xkb_keymap_unref>(keymap));
}

Result<XkbKeymap, XkbKeymap::Failure> XkbKeymap::fromText(std::string_view keymapText) {
  const CompileContext context;
  if (context.get() == nullptr) return fail(Failure{Failure::Kind::noContext, {}});
  // The length is passed along, so the text needs no closing zero.
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(context.get(), keymapText.data(), keymapText.size(),
                                                  XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap == nullptr) return fail(Failure{Failure::Kind::notCompiled, withCause("keymap text", context.log())});
  return XkbKeymap(UniqueCPtr<xkb_keymap, xkb_keymap_unref>(keymap));
}

// Takes over the caller's reference. The pointer must not be null, as the methods below hand it to
// libxkbcommon unchecked.
XkbKeymap XkbKeymap::adopt(UniqueCPtr<xkb_keymap, xkb_keymap_unref> keymap) { return XkbKeymap(std::move(keymap)); }

std::uint32_t XkbKeymap::groupCount() const noexcept { return xkb_keymap_num_layouts(keymap_.get()); }

std::string XkbKeymap::groupName(std::uint32_t group) const {
  // Null for a group without a name or past the last one, and a std::string must not be built from
  // null.
  const char* name = xkb_keymap_layout_get_name(keymap_.get(), group);
  return name != nullptr ? std::string(name) : std::string();
}

layout::LayoutTable decodeGroup(const XkbKeymap& keymap, std::uint32_t group, std::string sourceID,
                                std::uint32_t keyboardType) {
  xkb_keymap* raw = keymap.get();
  const StatePtr state(xkb_state_new(raw));
  const xkb_mod_mask_t shift = modBit(raw, XKB_MOD_NAME_SHIFT);
  const xkb_mod_mask_t caps = modBit(raw, XKB_MOD_NAME_CAPS);
  // Marks that no state has been set yet. Starting at 0 instead would skip the update for a first
  // plain keystroke, and a request for group 1 would then read group 0.
  std::uint8_t current = 0xFF;
  const auto translate = [&](std::uint16_t keyCode, std::uint8_t modState) -> std::optional<std::string> {
    // Without a state every key decodes to nothing, and the table is still built.
    if (!state) return std::nullopt;
    const auto xcode = keyboard::xKeycode(keyCode);
    if (!xcode) return std::nullopt;
    // Consecutive keys in the same modifier state reuse the mask already set, so the update runs
    // only when the state changes.
    if (modState != current) {
      const xkb_mod_mask_t depressed = (modState & layout::KeyStroke::shiftBit) != 0 ? shift : 0;
      const xkb_mod_mask_t locked = (modState & layout::KeyStroke::capsLockBit) != 0 ? caps : 0;
      // Shift goes in as a held modifier and caps lock as a locked one, as on a real keyboard. The
      // group is passed as the locked layout, which libxkbcommon wraps into range: group 2 of a
      // two-group keymap reads group 0.
      xkb_state_update_mask(state.get(), depressed, 0, locked, 0, 0, group);
      current = modState;
    }
    return translateKey(state.get(), keyboard::rawValue(*xcode));
  };
  return layout::KeyLayoutDecoder::build(std::move(sourceID), keyboardType, translate);
}

Result<layout::LayoutTable, XkbKeymap::Failure> decodeLayout(const XkbLayoutName& name,
                                                             std::optional<std::string> sourceID,
                                                             std::string_view model) {
  auto keymap = XkbKeymap::compile(std::span<const XkbLayoutName>(&name, 1), model);
  if (!keymap) return fail(keymap.error());
  // The keymap was compiled from a single layout, so its group is 0.
  return decodeGroup(*keymap, 0, sourceID ? std::move(*sourceID) : inputSourceID(name),
                     keyboard::keyboardTypeForModel(model));
}

Result<layout::LayoutTable, XkbKeymap::Failure> decodeInputSource(std::string_view sourceID, std::string_view model) {
  const auto name = xkbLayoutName(sourceID);
  if (!name) return fail(XkbKeymap::Failure{XkbKeymap::Failure::Kind::notCompiled, std::string(sourceID)});
  // The identifier is passed on so that the table keeps it: "xkb:us" names the layout us, which
  // would otherwise go by "com.apple.keylayout.US".
  return decodeLayout(*name, std::string(sourceID), model);
}

}  // namespace morvelt::xkb
