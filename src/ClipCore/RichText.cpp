/*
 * Turns RTF and HTML into the plain text a reader of the document would see. Both readers move a
 * cursor forward through the input, append UTF-8 to one output string and keep state between
 * tokens: RTF a stack of groups and a run of undecoded bytes, HTML depth counters and a pending
 * space. RTF bytes are decoded by the document's code page along the way, whereas HTML is made
 * valid UTF-8 beforehand and tidied line by line at the end. Cursor and output are not reset, so a
 * reader object serves one read. The extractor's methods wrap the readers and report empty text as
 * nothing.
 */
#include "ClipCore/RichText.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>
#include <vector>

#include "Platform/Base/Unicode.h"

namespace morvelt::clip {
namespace {

// ---------------------------------------------------------------------------------------------
// RTF

// Destinations whose text is not part of the document's visible text.
constexpr std::array<std::string_view, 40> skippedDestinations{"fonttbl",
                                                               "colortbl",
                                                               "stylesheet",
                                                               "info",
                                                               "pict",
                                                               "header",
                                                               "headerl",
                                                               "headerr",
                                                               "headerf",
                                                               "footer",
                                                               "footerl",
                                                               "footerr",
                                                               "footerf",
                                                               "footnote",
                                                               "fldinst",
                                                               "object",
                                                               "objdata",
                                                               "themedata",
                                                               "colorschememapping",
                                                               "latentstyles",
                                                               "datastore",
                                                               "xmlnstbl",
                                                               "listtable",
                                                               "listoverridetable",
                                                               "rsidtbl",
                                                               "generator",
                                                               "filetbl",
                                                               "revtbl",
                                                               "pgdsctbl",
                                                               "expandedcolortbl",
                                                               "mmathPr",
                                                               "bkmkstart",
                                                               "bkmkend",
                                                               "nonshppict",
                                                               "shppict",
                                                               "private",
                                                               "listtext",
                                                               "pntext",
                                                               "xe",
                                                               "tc"};

struct RTFGroup {
  bool skip = false;
  int ucSkip = 1;
};

// Text reaches out_ by two ways: code page bytes may wait in bytes_ to be decoded as a run, while
// characters named by control words are written at once. The second way has to flush the first, or
// the output would change order.
class RTFReader {
 public:
  explicit RTFReader(std::string_view text) : in_(text) {}

  // Gives nothing when there is no RTF header. A document cut off before its closing brace still
  // yields the text read so far.
  std::optional<std::string> read() {
    // A document begins with "{\rtf".
    const auto start = in_.find("{\\rtf");
    if (start == std::string_view::npos) return std::nullopt;
    pos_ = start;
    // A base group below the document's own, so groups_.back() is valid from the start. The first
    // brace raises the size to 2, and a return to 1 means that the document has ended.
    groups_.push_back({});
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '{') {
        ++pos_;
        flushBytes();
        groups_.push_back(groups_.back());
      } else if (c == '}') {
        ++pos_;
        flushBytes();
        if (groups_.size() <= 1) break;
        groups_.pop_back();
        // Whatever follows the document, such as the rest of a package, is left unread.
        if (groups_.size() == 1) break;  // the document's own group closed
      } else if (c == '\\') {
        ++pos_;
        control();
      } else if (c == '\r' || c == '\n') {
        // Line breaks in the source are layout, not text. They leave bytes_ alone, so a multi-byte
        // character split over two source lines still decodes whole.
        ++pos_;
      } else {
        ++pos_;
        character(static_cast<unsigned char>(c));
      }
    }
    // Matters for input that ends without its closing brace, where bytes may still be waiting.
    flushBytes();
    return out_;
  }

 private:
  [[nodiscard]] bool skipping() const { return groups_.back().skip; }

  void emit(char32_t c) {
    flushBytes();
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (!skipping()) unicode::appendUtf8(out_, c);
  }

  // A byte of the document's code page (a plain character or a \'hh escape).
  void character(unsigned char byte) {
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    if (skipping()) return;
    // ASCII may go straight out only while no bytes wait. Otherwise it would overtake them, and in
    // a double-byte code page it may be the second half of a character: in code page 932, \'83
    // followed by "A" is the single character U+30A2.
    if (byte < 0x80 && bytes_.empty()) {
      out_.push_back(static_cast<char>(byte));
      return;
    }
    bytes_.push_back(static_cast<char>(byte));
  }

  // Decodes the waiting bytes as one run, so multi-byte characters stay together. A code page that
  // ICU does not know gives a bogus string, and the run is then read as windows-1252.
  void flushBytes() {
    if (bytes_.empty()) return;
    const std::string codepage = codepage_ == 0 ? std::string("windows-1252") : "windows-" + std::to_string(codepage_);
    icu::UnicodeString text(bytes_.data(), static_cast<int32_t>(bytes_.size()), codepage.c_str());
    if (text.isBogus()) text = icu::UnicodeString(bytes_.data(), static_cast<int32_t>(bytes_.size()), "windows-1252");
    text.toUTF8String(out_);
    bytes_.clear();
  }

  // Entered with the cursor just past the backslash. Letters start a control word with an optional
  // number; any other character is a symbol of its own. A backslash that ends the input is
  // ignored.
  void control() {
    if (pos_ >= in_.size()) return;
    const char c = in_[pos_];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      const std::size_t begin = pos_;
      while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) ++pos_;
      const std::string_view word = in_.substr(begin, pos_ - begin);
      std::optional<long> param;
      if (pos_ < in_.size() && (in_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(in_[pos_])))) {
        const bool negative = in_[pos_] == '-';
        if (negative) ++pos_;
        long value = 0;
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
          // Further digits are consumed but no longer counted, so the value stays below
          // 1,000,000,000 and cannot overflow a 32-bit long.
          if (value < 100'000'000) value = value * 10 + (in_[pos_] - '0');
          ++pos_;
        }
        param = negative ? -value : value;
      }
      // One space after a control word belongs to it: "\b bold" gives "bold", and a second space
      // would be text.
      if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
      controlWord(word, param);
      return;
    }
    ++pos_;
    switch (c) {
      case '\\':
      case '{':
      // Escaped characters take the same way as plain ones, so they too can be fallback characters
      // or the second byte of a pair.
      case '}': character(static_cast<unsigned char>(c)); break;
      case '~': emit(0x00A0); break;
      case '_': emit(0x2011); break;
      case '-': break;  // optional hyphen
      // Marks a destination that a reader may ignore if it does not know it. Here the rest of the
      // group is skipped, together with the groups nested in it.
      case '*': groups_.back().skip = true; break;
      case '\r':
      // A backslash before a line break means the same as \par.
      case '\n': emit('\n'); break;
      case '\'': {
        // Both digits must lie within the input. \'e9 gives 14 * 16 + 9 = 233, which is "é" in
        // windows-1252. If either is not a hex digit, the cursor stays and the two characters are
        // read as ordinary input.
        if (pos_ + 2 <= in_.size()) {
          const auto hex = [](char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
          };
          const int hi = hex(in_[pos_]);
          const int lo = hex(in_[pos_ + 1]);
          if (hi >= 0 && lo >= 0) {
            pos_ += 2;
            character(static_cast<unsigned char>(hi * 16 + lo));
          }
        }
        break;
      }
      default: break;
    }
  }

  // Words not handled here have no effect, so formatting disappears while the text it applies to
  // stays.
  void controlWord(std::string_view word, std::optional<long> param) {
    if (std::find(skippedDestinations.begin(), skippedDestinations.end(), word) != skippedDestinations.end()) {
      // The mark lasts until the group closes and the outer group's state comes back into force.
      groups_.back().skip = true;
      return;
    }
    if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
      emit('\n');
    } else if (word == "tab" || word == "cell") {
      emit('\t');
    } else if (word == "emdash") {
      emit(0x2014);
    } else if (word == "endash") {
      emit(0x2013);
    } else if (word == "bullet") {
      emit(0x2022);
    } else if (word == "lquote") {
      emit(0x2018);
    } else if (word == "rquote") {
      emit(0x2019);
    } else if (word == "ldblquote") {
      emit(0x201C);
    } else if (word == "rdblquote") {
      emit(0x201D);
    } else if (word == "emspace") {
      emit(0x2003);
    } else if (word == "enspace") {
      emit(0x2002);
    } else if (word == "uc" && param) {
      groups_.back().ucSkip = static_cast<int>(std::clamp(*param, 0L, 16L));
    } else if (word == "u" && param) {
      long unit = *param;
      // RTF writes the unit as a signed 16-bit number, so values from 32768 up appear negative:
      // -10179 + 65536 = 55357, which is 0xD83D.
      if (unit < 0) unit += 65536;
      unicodeUnit(static_cast<char32_t>(unit & 0xFFFF));
      // Set after the unit is written, and even in a skipped group, where the fallback has to be
      // consumed as well.
      pendingSkip_ = groups_.back().ucSkip;
    } else if (word == "ansicpg" && param) {
      codepage_ = *param;
    } else if (word == "bin" && param && *param > 0) {
      // Raw data may contain bytes that look like braces or backslashes, so it is jumped over
      // whole. This must also happen in skipped groups such as pict, or the group stack would go
      // wrong.
      pos_ = std::min(in_.size(), pos_ + static_cast<std::size_t>(*param));
    }
  }

  // Takes one UTF-16 unit. Characters beyond U+FFFF arrive as two escapes, so the first half is
  // held until the second comes: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // U+1F600. A second half with no first is dropped.
  void unicodeUnit(char32_t unit) {
    flushBytes();
    if (skipping()) return;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      highSurrogate_ = unit;
      return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      if (highSurrogate_) unicode::appendUtf8(out_, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
      highSurrogate_ = 0;
      return;
    }
    highSurrogate_ = 0;
    unicode::appendUtf8(out_, unit);
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::vector<RTFGroup> groups_;
  std::string out_;
  // Bytes in the document's code page, not yet decoded.
  std::string bytes_;
  long codepage_ = 1252;
  int pendingSkip_ = 0;
  // First half of a surrogate pair waiting for its second, or 0 when there is none.
  char32_t highSurrogate_ = 0;
};

// ---------------------------------------------------------------------------------------------
// HTML

struct NamedEntity {
  std::string_view name;
  char32_t code;
};

// Names are matched exactly, including case. One that is not listed stays in the text as it was
// typed.
constexpr std::array<NamedEntity, 44> namedEntities{{
    {"amp", '&'},      {"lt", '<'},        {"gt", '>'},       {"quot", '"'},      {"apos", '\''},    {"nbsp", 0xA0},
    {"copy", 0xA9},    {"reg", 0xAE},      {"trade", 0x2122}, {"hellip", 0x2026}, {"mdash", 0x2014}, {"ndash", 0x2013},
    {"lsquo", 0x2018}, {"rsquo", 0x2019},  {"ldquo", 0x201C}, {"rdquo", 0x201D},  {"laquo", 0xAB},   {"raquo", 0xBB},
    {"euro", 0x20AC},  {"pound", 0xA3},    {"yen", 0xA5},     {"cent", 0xA2},     {"bull", 0x2022},  {"middot", 0xB7},
    {"deg", 0xB0},     {"times", 0xD7},    {"divide", 0xF7},  {"plusmn", 0xB1},   {"para", 0xB6},    {"sect", 0xA7},
    {"shy", 0xAD},     {"thinsp", 0x2009}, {"ensp", 0x2002},  {"emsp", 0x2003},   {"larr", 0x2190},  {"rarr", 0x2192},
    {"uarr", 0x2191},  {"darr", 0x2193},   {"frac12", 0xBD},  {"frac14", 0xBC},   {"iexcl", 0xA1},   {"iquest", 0xBF},
    {"prime", 0x2032}, {"zwj", 0x200D},
}};

// The opening and the closing tag both ask for a line break. Entries must be lower case, since tag
// names are lowered before the lookup.
constexpr std::array<std::string_view, 36> blockElements{
    "p",       "div",     "li",     "ul",       "ol",      "dl",      "dt",      "dd",         "h1",
    "h2",      "h3",      "h4",     "h5",       "h6",      "tr",      "table",   "blockquote", "pre",
    "section", "article", "header", "footer",   "nav",     "aside",   "main",    "figure",     "figcaption",
    "hr",      "address", "form",   "fieldset", "details", "summary", "caption", "center",     "body"};

// Elements whose content is never shown.
constexpr std::array<std::string_view, 8> hiddenElements{"script",   "style",  "head",   "title",
                                                         "template", "iframe", "object", "svg"};

bool isBlock(std::string_view name) {
  return std::find(blockElements.begin(), blockElements.end(), name) != blockElements.end();
}

bool isHidden(std::string_view name) {
  return std::find(hiddenElements.begin(), hiddenElements.end(), name) != hiddenElements.end();
}

std::string lowerASCII(std::string_view s) {
  std::string out(s);
  // The cast keeps bytes above 0x7F from reaching tolower as negative values, which would be
  // undefined.
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// A forgiving scanner that builds no tree. Unbalanced tags merely move the depth counters, which
// are kept from falling below zero.
class HTMLReader {
 public:
  explicit HTMLReader(std::string_view html) : in_(html) {}

  // Each handler must move the cursor forward by at least one character, or this loop would not
  // end.
  std::string read() {
    while (pos_ < in_.size()) {
      const char c = in_[pos_];
      if (c == '<') {
        tag();
      } else if (c == '&') {
        entity();
      } else {
        ++pos_;
        text(c);
      }
    }
    return finish();
  }

 private:
  // Outside pre, whitespace is not written but remembered, and becomes one space when the next
  // visible character arrives. "a", a line break, two spaces and "b" thus give "a b".
  void text(char c) {
    if (hiddenDepth_ > 0) return;
    if (preDepth_ == 0 && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f')) {
      pendingSpace_ = true;
      return;
    }
    // No space is written at the start of the output, of a line or of a table cell.
    if (pendingSpace_ && !out_.empty() && out_.back() != '\n' && out_.back() != '\t') out_.push_back(' ');
    pendingSpace_ = false;
    out_.push_back(c);
  }

  // Writes a decoded entity. Going through text() lets &#32; collapse like a typed space; the
  // bytes of a multi-byte character do not match any whitespace test there.
  void textCode(char32_t code) {
    std::string utf8;
    unicode::appendUtf8(utf8, code);
    if (code == 0xA0) {  // a non-breaking space survives collapsing
      if (hiddenDepth_ > 0) return;
      if (pendingSpace_ && !out_.empty() && out_.back() != '\n') out_.push_back(' ');
      pendingSpace_ = false;
      out_ += utf8;
      return;
    }
    for (char ch : utf8) text(ch);
  }

  // Asks for a new line without stacking them: "<p>a</p><p>b</p>" makes two requests between the
  // letters but gets one newline. Nothing is added at the very start.
  void lineBreak() {
    if (hiddenDepth_ > 0) return;
    pendingSpace_ = false;
    while (!out_.empty() && out_.back() == ' ') out_.pop_back();
    if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
  }

  void tag() {
    // Comments, declarations and processing instructions.
    if (in_.compare(pos_, 4, "<!--") == 0) {
      const auto end = in_.find("-->", pos_ + 4);
      pos_ = end == std::string_view::npos ? in_.size() : end + 3;
      return;
    }
    // Has to be tested before the general "<!" case, which would stop at the first ">" inside the
    // section. The content counts as text, with tags and entities in it left unread.
    if (in_.compare(pos_, 9, "<![CDATA[") == 0) {
      const auto end = in_.find("]]>", pos_ + 9);
      const auto stop = end == std::string_view::npos ? in_.size() : end;
      for (std::size_t i = pos_ + 9; i < stop; ++i) text(in_[i]);
      pos_ = end == std::string_view::npos ? in_.size() : end + 3;
      return;
    }
    if (pos_ + 1 < in_.size() && (in_[pos_ + 1] == '!' || in_[pos_ + 1] == '?')) {
      const auto end = in_.find('>', pos_);
      pos_ = end == std::string_view::npos ? in_.size() : end + 1;
      return;
    }
    std::size_t p = pos_ + 1;
    const bool closing = p < in_.size() && in_[p] == '/';
    if (closing) ++p;
    const std::size_t nameStart = p;
    while (p < in_.size() && (std::isalnum(static_cast<unsigned char>(in_[p])) || in_[p] == '-' || in_[p] == ':')) ++p;
    if (p == nameStart) {  // a lone "<" is text
      // Just the "<" is consumed, so in "a < b" the rest is read as usual.
      ++pos_;
      text('<');
      return;
    }
    const std::string name = lowerASCII(in_.substr(nameStart, p - nameStart));
    // Skip the attributes, minding quoted values that may hold ">".
    char quote = 0;
    bool selfClosing = false;
    while (p < in_.size()) {
      const char c = in_[p];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        // The slash must stand directly before ">". It matters for hidden elements: "<svg/>" has
        // no content, so it must not raise the depth.
        selfClosing = p > 0 && in_[p - 1] == '/';
        break;
      }
      ++p;
    }
    // A tag that is never closed takes the rest of the input with it.
    pos_ = p < in_.size() ? p + 1 : in_.size();

    if (isHidden(name)) {
      if (closing) {
        if (hiddenDepth_ > 0) --hiddenDepth_;
      } else if (!selfClosing) {
        // The raw content of script and style ends only at its own closing tag.
        if (name == "script" || name == "style") {
          // Script code may hold "<" and quotes that would be misread as tags, so the element is
          // passed over whole and the depth counter is not touched.
          const std::string close = "</" + name;
          std::size_t q = pos_;
          while (q < in_.size()) {
            const auto found = in_.find("</", q);
            if (found == std::string_view::npos) {
              q = in_.size();
              break;
            }
            if (lowerASCII(in_.substr(found, close.size())) == close) {
              q = found;
              break;
            }
            q = found + 2;
          }
          pos_ = q;
          const auto end = in_.find('>', pos_);
          pos_ = end == std::string_view::npos ? in_.size() : end + 1;
        } else {
          // Hidden elements can nest: head with a title inside goes 1, 2, 1, 0, and text shows
          // again at 0.
          ++hiddenDepth_;
        }
      }
      return;
    }
    if (name == "br") {
      if (hiddenDepth_ == 0) {
        while (!out_.empty() && out_.back() == ' ') out_.pop_back();
        // Unlike a block's line break, this one is added even after another newline, so
        // "a<br><br>b" keeps its blank line.
        out_.push_back('\n');
        pendingSpace_ = false;
      }
      return;
    }
    // A closing tag with no opening one leaves the depth at 0. The element is also a block, so it
    // goes on to the line break below.
    if (name == "pre") preDepth_ += closing ? (preDepth_ > 0 ? -1 : 0) : 1;
    if (name == "td" || name == "th") {
      if (closing && hiddenDepth_ == 0) {
        pendingSpace_ = false;
        // Cells are separated by tabs. A row with cells "a" and "b" gives "a", tab, "b", tab, and
        // finish() strips the last tab.
        out_.push_back('\t');
      }
      return;
    }
    if (isBlock(name)) lineBreak();
  }

  // Decodes the reference at the cursor, or writes a plain "&" when there is none. In "AT&T" the
  // body is "T", which is no known name, so the text stays as typed.
  void entity() {
    const std::size_t start = pos_ + 1;
    std::size_t p = start;
    while (p < in_.size() && p - start < 32 && in_[p] != ';' &&
           (std::isalnum(static_cast<unsigned char>(in_[p])) || in_[p] == '#')) {
      ++p;
    }
    const std::string_view body = in_.substr(start, p - start);
    // The semicolon is optional: "&amp b" decodes too. The name must still match whole, so "&ltd"
    // is left alone.
    const bool terminated = p < in_.size() && in_[p] == ';';
    std::optional<char32_t> code;
    if (!body.empty() && body[0] == '#') {
      const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
      const std::string_view digits = body.substr(hex ? 2 : 1);
      if (!digits.empty()) {
        unsigned long value = 0;
        bool ok = true;
        for (char d : digits) {
          int v = -1;
          if (d >= '0' && d <= '9') v = d - '0';
          else if (hex && d >= 'a' && d <= 'f') v = d - 'a' + 10;
          else if (hex && d >= 'A' && d <= 'F') v = d - 'A' + 10;
          if (v < 0) {
            // One wrong digit voids the reference, and "&#12a;" stays in the text as typed.
            ok = false;
            break;
          }
          value = value * (hex ? 16 : 10) + static_cast<unsigned long>(v);
          // Stops before the value can overflow. It is already out of range and is replaced just
          // below.
          if (value > 0x10FFFF) break;
        }
        if (ok) {
          // NUL, surrogate halves and values past the last code point do not stand for usable
          // text, so they become U+FFFD.
          if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) value = 0xFFFD;
          code = static_cast<char32_t>(value);
        }
      }
    } else {
      for (const auto& e : namedEntities) {
        if (e.name == body) {
          code = e.code;
          break;
        }
      }
    }
    if (!code) {
      // Moves past the "&" alone, and the characters after it are read again as ordinary text.
      ++pos_;
      text('&');
      return;
    }
    pos_ = terminated ? p + 1 : p;
    textCode(*code);
  }

  std::string finish() {
    // Trailing spaces of each line, and blank lines at either end, go.
    std::string cleaned;
    cleaned.reserve(out_.size());
    std::size_t lineStart = 0;
    // The "<=" lets the empty piece after a final newline, or an empty output, pass through once.
    // The next start then lies beyond the end and stops the loop.
    while (lineStart <= out_.size()) {
      auto lineEnd = out_.find('\n', lineStart);
      if (lineEnd == std::string::npos) lineEnd = out_.size();
      std::string_view line(out_.data() + lineStart, lineEnd - lineStart);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
      cleaned.append(line);
      if (lineEnd < out_.size()) cleaned.push_back('\n');
      lineStart = lineEnd + 1;
    }
    const auto first = cleaned.find_first_not_of('\n');
    // Nothing but newlines was left, so there is no visible text.
    if (first == std::string::npos) return {};
    const auto last = cleaned.find_last_not_of('\n');
    return cleaned.substr(first, last - first + 1);
  }

  std::string_view in_;
  std::size_t pos_ = 0;
  std::string out_;
  bool pendingSpace_ = false;
  // Number of open hidden elements; text, tabs and line breaks are written only while it is 0.
  int hiddenDepth_ = 0;
  int preDepth_ = 0;
};

// A view that owns nothing, so the bytes must outlive it.
std::string_view asChars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::optional<std::string> RichTextExtractor::rtfToText(std::string_view rtf) { return RTFReader(rtf).read(); }

std::string RichTextExtractor::htmlToText(std::string_view html) {
  // Malformed UTF-8 becomes U+FFFD before reading.
  const icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(html.data(), static_cast<int32_t>(html.size())));
  // Must live until read() returns, because the reader keeps just a view of it.
  std::string utf8;
  unicode.toUTF8String(utf8);
  return HTMLReader(utf8).read();
}

std::optional<std::string> RichTextExtractor::plainText(std::span<const std::uint8_t> rtf, bool /*flattened*/) const {
  // A flattened RTFD package carries its text as an RTF document inside; the reader starts at
  // the first "{\rtf" either way.
  auto text = rtfToText(asChars(rtf));
  // No RTF header and no visible text look the same to the caller. The text is not trimmed, so a
  // document holding a lone \par gives a newline rather than nothing.
  if (!text || text->empty()) return std::nullopt;
  return text;
}

std::optional<std::string> RichTextExtractor::plainTextOfHTML(std::span<const std::uint8_t> html) const {
  auto text = htmlToText(asChars(html));
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace morvelt::clip
