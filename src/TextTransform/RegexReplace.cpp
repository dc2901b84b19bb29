#include "TextTransform/RegexReplace.h"

#include <unicode/uchar.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "Platform/Base/RegexGuard.h"
#include "Platform/Base/ThreadLedger.h"

namespace morvelt::transform::detail {
namespace {

icu::UnicodeString toIcu(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// The meeting point of a caller and its background replacement: whoever lets go last frees it.
struct ResultBox {
  std::mutex lock;
  std::condition_variable done;
  // The thread's processor-time clock, told as the thread starts (nothing when it has none).
  bool clockTold = false;
  std::optional<clockid_t> clock;
  std::optional<ReplaceStatus> status;
  std::string text;
  // Set by a caller that stopped waiting, so abandoned work ends early.
  std::atomic<bool> cancelled{false};
};

// The processor time a thread has used; nothing when it cannot be read.
std::optional<std::chrono::nanoseconds> usedTime(clockid_t thread) {
  timespec used{};
  if (::clock_gettime(thread, &used) != 0) return std::nullopt;
  return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

bool isAsciiAlnum(char16_t c) noexcept {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::optional<std::vector<TemplatePiece>> parseTemplate(const icu::RegexPattern& pattern,
                                                        const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> probe(pattern.matcher(status));
  if (U_FAILURE(status) || !probe) return std::nullopt;
  const int32_t groups = probe->groupCount();

  std::vector<TemplatePiece> pieces;
  const auto literal = [&pieces]() -> icu::UnicodeString& {
    if (pieces.empty() || pieces.back().group >= 0) pieces.push_back({});
    return pieces.back().literal;
  };
  const int32_t n = text.length();
  for (int32_t i = 0; i < n;) {
    const UChar32 c = text.char32At(i);
    i += U16_LENGTH(c);
    if (c == u'\\') {
      if (i < n) {
        const UChar32 next = text.char32At(i);
        literal().append(next);
        i += U16_LENGTH(next);
      }
      continue;
    }
    if (c != u'$') {
      literal().append(c);
      continue;
    }
    if (i >= n) return std::nullopt;
    const UChar next = text.charAt(i);
    if (next == u'{') {
      const int32_t close = text.indexOf(u'}', i + 1);
      if (close < 0 || close == i + 1) return std::nullopt;
      for (int32_t k = i + 1; k < close; ++k) {
        if (!isAsciiAlnum(text.charAt(k))) return std::nullopt;
      }
      UErrorCode nameStatus = U_ZERO_ERROR;
      const int32_t group = pattern.groupNumberFromName(text.tempSubStringBetween(i + 1, close), nameStatus);
      if (U_FAILURE(nameStatus)) return std::nullopt;
      pieces.push_back({{}, group});
      i = close + 1;
      continue;
    }
    int32_t group = -1;
    while (i < n && text.charAt(i) >= u'0' && text.charAt(i) <= u'9') {
      const int64_t extended = (group < 0 ? 0 : group) * int64_t{10} + (text.charAt(i) - u'0');
      if (extended > groups) break;
      group = static_cast<int32_t>(extended);
      ++i;
    }
    if (group < 0) return std::nullopt;
    pieces.push_back({{}, group});
  }
  return pieces;
}

}  // namespace

std::optional<CompiledReplace> compileReplace(std::string_view pattern, std::string_view with, bool caseInsensitive,
                                              ReplaceError* error) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError{};
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
      toIcu(pattern), caseInsensitive ? static_cast<uint32_t>(UREGEX_CASE_INSENSITIVE) : 0u, parseError, status));
  if (U_FAILURE(status) || !compiled) {
    if (error) *error = ReplaceError::badPattern;
    return std::nullopt;
  }
  auto pieces = parseTemplate(*compiled, toIcu(with));
  if (!pieces) {
    if (error) *error = ReplaceError::badTemplate;
    return std::nullopt;
  }
  return CompiledReplace{std::shared_ptr<const icu::RegexPattern>(compiled.release()), std::move(*pieces)};
}

ReplaceStatus replaceAll(const CompiledReplace& replace, const icu::UnicodeString& text,
                         const std::atomic<bool>& cancel, std::size_t limitBytes, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(replace.pattern->matcher(text, status));
  if (U_FAILURE(status) || !matcher) return ReplaceStatus::stopped;
  // The waiting caller sets `cancel` when it gives up; ICU's own limit is the backstop.
  const regex::RegexGuard guard(&cancel);
  if (!guard.install(*matcher)) return ReplaceStatus::stopped;

  // A find loop rather than replaceAll: replaceAll hands back the input unchanged, and reports
  // success, when a limit stops it.
  icu::UnicodeString result;
  int32_t copied = 0;
  while (matcher->find(status)) {
    // UTF-16 units never outnumber UTF-8 bytes, so this stops runaway output early: after
    // every piece, since one match of a template that repeats a long group can multiply the
    // text on its own.
    const auto overLimit = [&] { return static_cast<std::size_t>(result.length()) > limitBytes; };
    const int32_t start = matcher->start(status);
    result.append(text, copied, start - copied);
    if (overLimit()) return ReplaceStatus::tooLong;
    for (const TemplatePiece& piece : replace.replacement) {
      if (piece.group < 0) {
        result.append(piece.literal);
      } else if (const int32_t from = matcher->start(piece.group, status); from >= 0) {
        result.append(text, from, matcher->end(piece.group, status) - from);
      }
      if (overLimit()) return ReplaceStatus::tooLong;
    }
    copied = matcher->end(status);
    if (U_FAILURE(status)) return ReplaceStatus::stopped;
  }
  if (U_FAILURE(status)) return ReplaceStatus::stopped;
  if (cancel.load()) return ReplaceStatus::stopped;
  result.append(text, copied, text.length() - copied);
  out.clear();
  result.toUTF8String(out);
  if (out.size() > limitBytes) return ReplaceStatus::tooLong;
  return ReplaceStatus::done;
}

ReplaceOutcome replaceAllWithin(const CompiledReplace& replace, std::string_view text,
                                std::chrono::milliseconds deadline, std::size_t limitBytes,
                                const std::function<void()>& beforeWork) {
  auto box = std::make_shared<ResultBox>();
  try {
    std::thread([box, replace, input = std::string(text), limitBytes, beforeWork] {
      // An abandoned replacement stops at its next step; until then it counts busy.
      ThreadLedger::Busy busy;
      {
        const std::lock_guard guard(box->lock);
        clockid_t clock{};
        if (::pthread_getcpuclockid(::pthread_self(), &clock) == 0) box->clock = clock;
        box->clockTold = true;
      }
      box->done.notify_one();
      if (beforeWork) beforeWork();
      std::string out;
      const ReplaceStatus status = replaceAll(replace, toIcu(input), box->cancelled, limitBytes, out);
      {
        const std::lock_guard guard(box->lock);
        box->status = status;
        box->text = std::move(out);
      }
      box->done.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to run on: report it as work that did not finish in time.
    return {ReplaceStatus::stopped, {}};
  }
  // The deadline counts the processor time the work has had: a machine too busy to run the
  // thread at once, or to keep running it, does not cut a short step off. A thread uses its
  // processor time no faster than the clock on the wall runs, so the caller waits for what is
  // left of the deadline and then looks again. The thread's clock is read only while it has not
  // answered, under the lock it answers under: it is still alive then.
  std::unique_lock guard(box->lock);
  box->done.wait(guard, [&] { return box->clockTold; });
  while (!box->status) {
    const auto used = box->clock ? usedTime(*box->clock) : std::nullopt;
    // Without the thread's clock the work cannot be told apart from waiting for it.
    const auto left = used ? deadline - *used : std::chrono::nanoseconds::zero();
    if (left <= std::chrono::nanoseconds::zero()) {
      box->cancelled = true;
      return {ReplaceStatus::stopped, {}};
    }
    box->done.wait_for(guard, std::max<std::chrono::nanoseconds>(left, std::chrono::milliseconds(1)),
                       [&] { return box->status.has_value(); });
  }
  return {*box->status, std::move(box->text)};
}

}  // namespace morvelt::transform::detail
