#include "TextTransform/JSONExtractor.h"

#include <map>
#include <vector>

namespace morvelt::transform {

std::optional<JSONValue> JSONExtractor::value(std::string_view text) {
  if (auto whole = JSONValue::parse(text)) return unwrapped(std::move(*whole));
  if (auto fenced = firstFenced(text)) return fenced;
  if (auto embedded = firstEmbedded(text)) return embedded;
  const auto repaired = repair(text);
  if (!repaired) return std::nullopt;
  if (auto parsed = JSONValue::parse(*repaired)) {
    JSONValue result = unwrapped(std::move(*parsed));
    if (result.isContainer()) return result;
  }
  return std::nullopt;
}

JSONValue JSONExtractor::unwrapped(JSONValue value) {
  if (!value.isString()) return value;
  if (auto inner = JSONValue::parse(value.asString()); inner && inner->isContainer()) return std::move(*inner);
  return value;
}

bool JSONExtractor::isSubstantial(const JSONValue& value) noexcept {
  if (value.isObject()) return !value.asObject().empty();
  if (!value.isArray()) return false;
  for (const JSONValue& element : value.asArray()) {
    if (element.isContainer()) return true;
  }
  return false;
}

std::optional<std::pair<std::size_t, std::size_t>> JSONExtractor::fence(std::string_view bytes, std::size_t from) {
  std::size_t i = from;
  while (i < bytes.size()) {
    if (bytes[i] != '`') {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < bytes.size() && bytes[end] == '`') ++end;
    if (end - i >= 3) return std::pair{i, end};
    i = end;
  }
  return std::nullopt;
}

namespace {
bool isInfoStringByte(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\t' ||
         c == '\r' || c == '+' || c == '-' || c == '.' || c == '_';
}
}  // namespace

std::optional<JSONValue> JSONExtractor::firstFenced(std::string_view bytes) {
  std::size_t search = 0;
  for (;;) {
    const auto opening = fence(bytes, search);
    if (!opening) return std::nullopt;
    const std::size_t s = opening->second;
    std::size_t start = s;
    if (s < bytes.size()) {
      std::size_t lineEnd = bytes.find('\n', s);
      if (lineEnd == std::string_view::npos) lineEnd = bytes.size();
      bool infoOnly = true;
      for (std::size_t k = s; k < lineEnd && infoOnly; ++k) infoOnly = isInfoStringByte(bytes[k]);
      if (infoOnly) start = lineEnd < bytes.size() ? lineEnd + 1 : bytes.size();
    }
    const auto closing = fence(bytes, start);
    const std::size_t end = closing ? closing->first : bytes.size();
    if (auto parsed = parseOrRepair(bytes.substr(start, end - start)); parsed && parsed->isContainer()) {
      return parsed;
    }
    if (!closing) return std::nullopt;
    search = closing->second;
  }
}

namespace {

// Follows JSON strings through text byte by byte, escapes included.
class StringTracker {
 public:
  // Whether the byte belongs to a string: its contents and closing quote do, its opening quote
  // (which starts it) does not.
  bool quoted(char c) noexcept {
    if (!inString_) {
      inString_ = c == '"';
      return false;
    }
    if (escaped_) {
      escaped_ = false;
    } else if (c == '\\') {
      escaped_ = true;
    } else if (c == '"') {
      inString_ = false;
    }
    return true;
  }

  // Whether the next byte is inside a string and not escaped.
  [[nodiscard]] bool inPlainString() const noexcept { return inString_ && !escaped_; }

 private:
  bool inString_ = false;
  bool escaped_ = false;
};

}  // namespace

std::optional<std::size_t> JSONExtractor::balancedEnd(std::string_view bytes, std::size_t from) {
  std::vector<char> expected;
  StringTracker strings;
  for (std::size_t i = from; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (strings.quoted(c)) continue;
    switch (c) {
      case '{': expected.push_back('}'); break;
      case '[': expected.push_back(']'); break;
      case '}':
      case ']':
        if (expected.empty() || expected.back() != c) return std::nullopt;
        expected.pop_back();
        if (expected.empty()) return i;
        break;
      default: break;
    }
  }
  return std::nullopt;
}

namespace {

// Bracket matching for the embedded scan, remembering what each run learns. A run from one
// candidate also settles the later opening brackets it meets outside a string: a run from such
// a bracket would see the same bytes in the same string state, so it closes where this run
// returns to that bracket's depth, and fails wherever this run fails first. The remembered
// answers are exactly those of `balancedEnd`; they only keep a text full of unclosed brackets
// from being scanned once per candidate. A run remembers no more brackets than the scan may
// still ask about.
class BracketMemo {
 public:
  explicit BracketMemo(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::size_t> closing(std::size_t from, int stillAsked) {
    auto found = known_.find(from);
    if (found == known_.end()) {
      run(from, stillAsked);
      found = known_.find(from);
    }
    return found->second;
  }

 private:
  struct Open {
    std::size_t depth;
    std::size_t position;
  };

  void run(std::size_t from, int stillAsked) {
    std::vector<char> expected;
    std::vector<Open> remembered;
    int seen = 0;
    const auto settle = [&] {
      for (const Open& open : remembered) known_.emplace(open.position, std::nullopt);
    };
    StringTracker strings;
    for (std::size_t i = from; i < bytes_.size(); ++i) {
      const char c = bytes_[i];
      if (strings.quoted(c)) {
        if (c == '{' || c == '[') ++seen;
        continue;
      }
      switch (c) {
        case '{':
        case '[':
          expected.push_back(c == '{' ? '}' : ']');
          if (seen++ < stillAsked) remembered.push_back({expected.size(), i});
          break;
        case '}':
        case ']':
          if (expected.empty() || expected.back() != c) return settle();
          if (!remembered.empty() && remembered.back().depth == expected.size()) {
            known_.emplace(remembered.back().position, i);
            remembered.pop_back();
          }
          expected.pop_back();
          if (expected.empty()) return;
          break;
        default: break;
      }
    }
    settle();
  }

  std::string_view bytes_;
  std::map<std::size_t, std::optional<std::size_t>> known_;
};

}  // namespace

std::optional<JSONValue> JSONExtractor::firstEmbedded(std::string_view bytes) {
  BracketMemo brackets(bytes);
  int tried = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '{' && bytes[i] != '[') continue;
    if (tried == maximumCandidates) return std::nullopt;
    ++tried;
    const auto end = brackets.closing(i, maximumCandidates - tried + 1);
    if (!end) continue;
    if (auto parsed = parseOrRepair(bytes.substr(i, *end - i + 1)); parsed && isSubstantial(*parsed)) return parsed;
    i = *end;
  }
  return std::nullopt;
}

std::optional<JSONValue> JSONExtractor::parseOrRepair(std::string_view bytes) {
  if (auto parsed = JSONValue::parse(bytes)) return unwrapped(std::move(*parsed));
  const auto repaired = repair(bytes);
  if (!repaired) return std::nullopt;
  if (auto parsed = JSONValue::parse(*repaired)) return unwrapped(std::move(*parsed));
  return std::nullopt;
}

std::optional<std::string> JSONExtractor::repair(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  StringTracker strings;
  bool dropped = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (strings.inPlainString() && (c == '\n' || c == '\r')) {
      // The break and the indentation after it go; none of them changes the string state.
      dropped = true;
      while (i + 1 < bytes.size() &&
             (bytes[i + 1] == ' ' || bytes[i + 1] == '\t' || bytes[i + 1] == '\r' || bytes[i + 1] == '\n')) {
        ++i;
      }
      continue;
    }
    strings.quoted(c);
    out.push_back(c);
  }
  if (!dropped) return std::nullopt;
  return out;
}

}  // namespace morvelt::transform
