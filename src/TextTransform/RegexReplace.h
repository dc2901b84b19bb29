#pragma once
// Regular-expression replacement with ICU, shared by the chain runner and the step check.
// Internal to TextTransform.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace morvelt::transform::detail {

// One piece of a parsed replacement template: literal text, or a capture group to insert.
struct TemplatePiece {
  icu::UnicodeString literal;
  int32_t group = -1;  // -1 for a literal
};

// A compiled `replace` step: the pattern with the runner's options (case-insensitive matching
// when asked, nothing else) and its replacement template, parsed once.
struct CompiledReplace {
  std::shared_ptr<const icu::RegexPattern> pattern;
  std::vector<TemplatePiece> replacement;
};

enum class ReplaceError : std::uint8_t { badPattern, badTemplate };

// Compiles a step's pattern and parses its template against the pattern's groups.
// In a template "$n" inserts group n (0 is the whole match; as many ASCII digits as still name
// a group), "${name}" a named group, and a backslash makes the next character literal (a
// trailing one is dropped); "$" followed by anything else, or a group the pattern does not
// have, is a bad template.
std::optional<CompiledReplace> compileReplace(std::string_view pattern, std::string_view with, bool caseInsensitive,
                                              ReplaceError* error = nullptr);

enum class ReplaceStatus : std::uint8_t { done, stopped, tooLong };

// Replaces every match in the whole text. Stops early, with `stopped`, once `cancel` is set, when
// ICU's own time or backtracking-stack limit is reached; with `tooLong` once the output passes
// `limitBytes` UTF-8 bytes. The output is valid only with `done`.
ReplaceStatus replaceAll(const CompiledReplace& replace, const icu::UnicodeString& text,
                         const std::atomic<bool>& cancel, std::size_t limitBytes, std::string& out);

struct ReplaceOutcome {
  ReplaceStatus status;  // `stopped` also stands for "not finished in time"
  std::string text;
};

// Replaces every match (as `replaceAll`) on a thread of its own while the caller waits until the
// thread has had `deadline` of processor time: a machine too busy to start or keep running the
// thread does not cut a short step off, and on an idle one that is as long on the clock. A late
// result is dropped: the work sees the cancel flag and stops. `beforeWork` runs on that thread
// before the work starts (a test holds the start with it).
ReplaceOutcome replaceAllWithin(const CompiledReplace& replace, std::string_view text,
                                std::chrono::milliseconds deadline, std::size_t limitBytes,
                                const std::function<void()>& beforeWork = {});

}  // namespace morvelt::transform::detail
