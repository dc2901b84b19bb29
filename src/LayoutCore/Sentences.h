#pragma once
// Where sentences end and begin in text as it stands: a full stop, question or exclamation mark
// ends one, and a word with a capital after it begins the next. Both correctors let a new
// sentence choose its language afresh: a Russian sentence after a Ukrainian one is Russian.

#include <string_view>

namespace morvelt::layout::Sentences {

// Whether the text ends a sentence: its last character that is no blank, closing quote or
// closing bracket is a sentence terminal (a full stop, question or exclamation mark, an ellipsis).
[[nodiscard]] bool ends(std::string_view text);

// Whether the first letter of the text is a capital.
[[nodiscard]] bool beginsWithCapital(std::string_view text);

}  // namespace morvelt::layout::Sentences
