#include "MorveltApp/Core/Libraries/TransformMenu.h"

#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"

namespace morvelt::app {
namespace {

using transform::BuiltinRecipe;

const char* englishTitle(BuiltinRecipe recipe) {
  switch (recipe) {
    case BuiltinRecipe::base64Decode: return "Base64 → text";
    case BuiltinRecipe::base64Encode: return "Text → Base64";
    case BuiltinRecipe::urlDecode: return "URL encoding → text";
    case BuiltinRecipe::urlEncode: return "Text → URL encoding";
    case BuiltinRecipe::jsonPretty: return "JSON → readable indentation";
    case BuiltinRecipe::unixTime: return "Unix time → date";
    case BuiltinRecipe::linesToCommaList: return "Lines → one line, comma separated";
    case BuiltinRecipe::wordsToLines: return "Words → one per line";
    case BuiltinRecipe::collapseSpaces: return "Collapse extra spaces";
    case BuiltinRecipe::unwrapPDF: return "Remove line breaks from a PDF";
    case BuiltinRecipe::joinLines: return "Join lines into a paragraph";
    case BuiltinRecipe::dedent: return "Remove indentation";
    case BuiltinRecipe::linesJoinedBySemicolon: return "Lines → joined with “; ”";
    case BuiltinRecipe::linesJoinedBySpace: return "Lines → joined with spaces";
    case BuiltinRecipe::linesJoinedByTab: return "Lines → joined with tabs";
    case BuiltinRecipe::linesJoinedByBlankLine: return "Lines → separated by a blank line";
    case BuiltinRecipe::splitByComma: return "Split at commas → lines";
    case BuiltinRecipe::splitBySemicolon: return "Split at “;” → lines";
    case BuiltinRecipe::splitByTab: return "Split at tabs → lines";
    case BuiltinRecipe::sqlFormat: return "SQL → formatted";
  }
  return "";
}

}  // namespace

std::string TransformMenu::title(BuiltinRecipe recipe) {
  return l10n::localized(textDomain, englishTitle(recipe));
}

}  // namespace morvelt::app
