// Words typed in the wrong layout with punctuation keys around them, corrected with the
// shipped language models live (word by word at the space) and on the selection: the
// punctuation is retyped on the same keys in the layout the word is corrected to.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <tuple>

#include "LayoutCore/EngineFixtures.h"
#include "LayoutCore/SelectionCorrector.h"
#include "LayoutCore/StreamCorrector.h"
#include "Platform/Base/Unicode.h"

using namespace morvelt::layout;
using namespace morvelt::layout::testing;

namespace {

SelectionCorrector selectionCorrector() {
  return SelectionCorrector(LayoutDetector(shippedModels(), AggressivenessLevel::balanced()), trio(),
                            AggressivenessLevel::balanced(), nullptr);
}

// The text the keys of `meant` (typed on `home`) give in `active`.
std::string typedIn(std::string_view meant, const LayoutTable& home, const LayoutTable& active) {
  std::string out;
  for (const KeyStroke key : keys(meant, home)) out += active.character(key).value();
  return out;
}

// A text typed with `active` on and what both live typing (closed by a space) and the
// selection corrector make of it.
struct BothWays {
  const char* typed;
  const LayoutTable* active;
  const char* corrected;
};

void expectBothWays(std::span<const BothWays> rows) {
  const SelectionCorrector selection = selectionCorrector();
  for (const BothWays& row : rows) {
    StreamCorrector live = shippedLiveCorrector();
    EXPECT_EQ(typeLive(live, row.typed, *row.active), std::string(row.corrected) + " ") << row.typed;
    EXPECT_EQ(selection.correct(row.typed, *row.active, "").corrected, row.corrected) << row.typed;
  }
}

struct Language {
  const char* word;
  const char* home;
  const char* active;
  std::vector<const char*> punctuation;  // every punctuation character of the home layout
};

const std::vector<Language>& languages() {
  static const std::vector<Language> all{
      {"привіт",
       "com.apple.keylayout.Ukrainian-PC",
       "com.apple.keylayout.US",
       {",", ".", ":", ";", "!", "?", "\"", ")", "%", "*", "-"}},
      {"привет",
       "com.apple.keylayout.RussianWin",
       "com.apple.keylayout.US",
       {",", ".", ":", ";", "!", "?", "\"", ")", "%", "*", "-"}},
      {"because",
       "com.apple.keylayout.US",
       "com.apple.keylayout.Ukrainian-PC",
       {",", ".", ":", ";", "!", "?", "\"", "'", ")", "]", ">", "...", "/"}},
      {"because",
       "com.apple.keylayout.US",
       "com.apple.keylayout.RussianWin",
       {",", ".", ":", ";", "!", "?", "\"", "'", ")", "]", ">", "...", "/"}},
  };
  return all;
}

}  // namespace

TEST(PunctuationKeys, AWordFollowedByEachPunctuationKeyIsCorrectedLiveAndOnTheSelection) {
  const SelectionCorrector selection = selectionCorrector();
  for (const Language& language : languages()) {
    const LayoutTable& home = layout(language.home);
    const LayoutTable& active = layout(language.active);
    for (const char* mark : language.punctuation) {
      const std::string meant = std::string(language.word) + mark;
      const std::string typed = typedIn(meant, home, active);
      StreamCorrector live = shippedLiveCorrector();
      EXPECT_EQ(typeLive(live, typed, active), meant + " ") << "live: " << typed << " in " << active.sourceID();
      EXPECT_EQ(selection.correct(typed, active, "").corrected, meant)
          << "selection: " << typed << " in " << active.sourceID();
    }
  }
}

TEST(PunctuationKeys, QuotesAroundAWordAreRetypedWithIt) {
  const SelectionCorrector selection = selectionCorrector();
  struct Row {
    const char* meant;
    const char* home;
    const char* active;
  };
  const Row rows[] = {
      // Quotes typed on the US layout by someone writing Ukrainian or Russian are "@".
      {"\"привіт\"", "com.apple.keylayout.Ukrainian-PC", "com.apple.keylayout.US"},
      {"\"досвід\"", "com.apple.keylayout.Ukrainian-PC", "com.apple.keylayout.US"},
      {"досвід\"", "com.apple.keylayout.Ukrainian-PC", "com.apple.keylayout.US"},
      {"\"привет\",", "com.apple.keylayout.RussianWin", "com.apple.keylayout.US"},
      // ...and on the Ukrainian layout by someone writing English, "Є".
      {"\"because\"", "com.apple.keylayout.US", "com.apple.keylayout.Ukrainian-PC"},
      {"following:", "com.apple.keylayout.US", "com.apple.keylayout.Ukrainian-PC"},
  };
  for (const Row& row : rows) {
    const LayoutTable& active = layout(row.active);
    const std::string typed = typedIn(row.meant, layout(row.home), active);
    StreamCorrector live = shippedLiveCorrector();
    EXPECT_EQ(typeLive(live, typed, active), std::string(row.meant) + " ") << "live: " << typed;
    EXPECT_EQ(selection.correct(typed, active, "").corrected, row.meant) << "selection: " << typed;
  }
}

TEST(PunctuationKeys, WordsThatReadRightKeepTheirEdges) {
  // Typed in their own layouts, the edge keys are punctuation or letters of the word itself.
  const SelectionCorrector selection = selectionCorrector();
  const std::pair<const char*, const LayoutTable*> rows[] = {
      {"\"hello\",", &us()},  {"(because)", &us()}, {"всіх,", &ukrainian()},
      {"її", &ukrainian()},   {"быть", &russian()}, {"ещё", &russian()},
      {"объём.", &russian()}, {"/usr", &us()},      {"IPv4", &us()},
  };
  for (const auto& [text, active] : rows) {
    StreamCorrector live = shippedLiveCorrector();
    EXPECT_EQ(typeLive(live, text, *active), std::string(text) + " ") << text;
    EXPECT_EQ(selection.correct(text, *active, "").corrected, text) << text;
  }
}

TEST(PunctuationKeys, CodeAndQuotedWordsTypedRightStayAsTyped) {
  const SelectionCorrector selection = selectionCorrector();
  struct Row {
    const char* text;
    const LayoutTable* active;
    bool onTheSelection;  // also the selection leaves it (the short words alone it converts as it always did)
  };
  const Row rows[] = {
      // Live, punctuation around a short word or code marks around any tell nothing of a wrong
      // layout: the word is peeled of them only when they do.
      {"use *ctx, here", &us(), false},
      {"see fd) and (ctx)", &us(), false},
      {"call fputc() now", &us(), false},
      {"#ifdef DEBUG", &us(), false},
      {"two (SVCs) here", &us(), true},
      {"ggg -xn,... here", &us(), true},
      // Quotes are no part of the word they wrap.
      {"the word 'hello' here", &us(), true},
      {"a 'new shoe' today", &us(), true},
      // Dots of an abbreviation are no word.
      {"процесс (т.е., ядро)", &russian(), true},
      {"Ёсида приехал", &russian(), true},
  };
  for (const Row& row : rows) {
    StreamCorrector live = shippedLiveCorrector();
    EXPECT_EQ(typeLive(live, row.text, *row.active), std::string(row.text) + " ") << row.text;
    if (row.onTheSelection) {
      EXPECT_EQ(selection.correct(row.text, *row.active, "").corrected, row.text) << row.text;
    }
  }
  // Latin code words in a Ukrainian text: a colon typed on the US layout is "Ж" in the
  // Ukrainian one, and quotes are "Є", so neither is shed to make a Ukrainian word of them.
  for (const char* text : {"файл crc: та", "файл \"udf\" та"}) {
    EXPECT_EQ(selection.correct(text, ukrainian(), "").corrected, text) << text;
  }
}

TEST(PunctuationKeys, LiveAWordThatIsNoCorrectionAloneGoesWithTheWordsCorrectedBeforeIt) {
  // "ot" alone might be English; after a word corrected to Ukrainian and typed in the same
  // layout it is "ще", as on the selection.
  StreamCorrector alone = shippedLiveCorrector();
  EXPECT_EQ(typeLive(alone, "ot", us()), "ot ");
  StreamCorrector run = shippedLiveCorrector();
  EXPECT_EQ(typeLive(run, "dsy ot hello", us()), "він ще hello ");
  // A word left as typed, or a broken one, ends the run.
  StreamCorrector ended = shippedLiveCorrector();
  EXPECT_EQ(typeLive(ended, "dsy hello ot", us()), "він hello ot ");
  StreamCorrector broken = shippedLiveCorrector();
  EXPECT_EQ(typeLive(broken, "dsy", us()), "він ");
  broken.invalidate(Invalidation::caretMoved);
  EXPECT_EQ(typeLive(broken, "ot", us()), "ot ");  // the commit after the break clears it
  EXPECT_EQ(typeLive(broken, "ot", us()), "ot ");
}

TEST(PunctuationKeys, LiveAWordCorrectedWithTheRunCarriesTheMarginItWasDecidedOn) {
  // The application applies a live correction unasked from the level's auto-apply margin: a word
  // the run decides must carry the run's margin, not its own weaker one, or the words the run
  // corrects are only offered.
  const AggressivenessLevel& level = AggressivenessLevel::balanced();
  for (const char* typed : {"dsy ot", "crblf' ,eath", "rjkb le;rb?"}) {
    StreamCorrector corrector = shippedLiveCorrector();
    std::vector<Correction> made;
    (void)typeLive(corrector, typed, us(), &made);
    ASSERT_EQ(made.size(), 2u) << typed;
    for (const Correction& c : made) EXPECT_TRUE(level.appliesAutomatically(c.margin)) << typed << ": " << c.original;
  }
}

TEST(PunctuationKeys, AStopOrCommaKeyGluedBeforeAWordIsALetterOfIt) {
  // A comma, stop or angle bracket right before a letter is no punctuation of prose: where its
  // key types a letter in another layout, the word is read with it, alone as in a run.
  const BothWays rows[] = {
      {",elt", &us(), "буде"},
      {"<elt", &us(), "Буде"},
      {"Wt/ ,elt", &us(), "Це. буде"},
      {",eltn", &us(), "будет"},
      // With a comma or question mark after it, also where the word goes only with the words before.
      {"nb lt ,ed&", &us(), "ти де був?"},
      {"gjckt ,erds? rjnjhe.", &us(), "после буквы, которую"},
      // Typed right, such a word stays: a dotted name, an ellipsis, a comma glued by mistake.
      {".net", &us(), ".net"},
      {".bashrc", &us(), ".bashrc"},
      {"wait ...and see", &us(), "wait ...and see"},
      {"red,green", &us(), "red,green"},
      {"<div>", &us(), "<div>"},
  };
  expectBothWays(rows);
}

TEST(PunctuationKeys, ASemicolonOrCommaKeyBetweenLettersIsALetterOfTheWord) {
  // Between two letters, a key that types a letter in another layout is read as that letter
  // there, live as on the selection; lists and code typed right stay as typed.
  const BothWays rows[] = {
      {"le;t lj,ht", &us(), "дуже добре"},
      {"rjkb le;rb?", &us(), "коли дужки,"},
      {"Zroj dcnfyjdktyj? le;rb? rjkb le;jr?", &us(), "Якщо встановлено, дужки, коли дужок,"},
      {"red,green and a;b or i;j", &us(), "red,green and a;b or i;j"},
      {"the point x,y, e.g. here", &us(), "the point x,y, e.g. here"},
  };
  expectBothWays(rows);
}

TEST(PunctuationKeys, AShortWordInBracketsTypedOnACyrillicLayoutGoesToEnglish) {
  // A bracket types the same in every layout and tells nothing of the one meant, so a short
  // word is not turned Cyrillic on its account ("fd)" is code); Cyrillic letters that read as
  // an English word inside one are that word.
  const BothWays rows[] = {
      {"(фтв", &ukrainian(), "(and"},
      {"(іуу фдіщ)", &ukrainian(), "(see also)"},
      {"(ыуу", &russian(), "(see"},
  };
  expectBothWays(rows);
}

TEST(PunctuationKeys, LiveAShortWordInBracketsGoesWithTheWordsCorrectedBeforeIt) {
  // Alone, a bracket says nothing of the layout a short word was meant in; words corrected right
  // before it, long enough to speak for themselves, do, as the whole line does on the selection.
  const BothWays rows[] = {
      {"lbcrt (bkb lbcrtnt", &us(), "диске (или дискете"},
      {"Ht;bv ecnfyjdrb (cvjnhbnt yb;t)", &us(), "Режим установки (смотрите ниже)"},
  };
  expectBothWays(rows);
  // A run of one short word speaks for no bracket, and code stays code.
  for (const char* typed : {"dsy (ot)", "see fd) and (ctx)"}) {
    StreamCorrector live = shippedLiveCorrector();
    const std::string corrected = typeLive(live, typed, us());
    EXPECT_NE(corrected.find(typed[0] == 'd' ? "(ot)" : "fd)"), std::string::npos) << typed << ": " << corrected;
  }
}

TEST(PunctuationKeys, LettersTypedOnTheBracketKeysAroundAWordAreThoseBrackets) {
  // "х" and "ї" are the "[" and "]" keys: around a word that reads as English they are its
  // brackets; a word typed right that begins or ends with them keeps them.
  const BothWays rows[] = {
      {"хщзешщтї", &ukrainian(), "[option]"},
      {"хщзешщтїююю", &ukrainian(), "[option]..."},
      {"хата її", &ukrainian(), "хата її"},
  };
  expectBothWays(rows);
}

TEST(PunctuationKeys, BracketsAroundAWordStayWhateverTheyTypeElsewhere) {
  // "[" and "]" type letters in the Ukrainian layout; around a word they are brackets.
  EXPECT_EQ(selectionCorrector().correct("ghjuhfvf [GFHFVTNH]///", us(), "").corrected, "програма [ПАРАМЕТР]...");
}

TEST(PunctuationKeys, ALetterlessTokenIsNeverConverted) {
  // Two apostrophes typed on the US layout read "єє" on the Ukrainian one; brackets "хї".
  const SelectionCorrector selection = selectionCorrector();
  for (const char* text : {"'' ghbdsn cdsnt ''", "[] ghbdsn cdsnt", "ghbdsn '' cdsnt", ";; ghbdsn"}) {
    const SelectionCorrection correction = selection.correct(text, us(), "");
    for (const Edit& edit : correction.edits) {
      bool letter = false;
      for (std::string_view c : morvelt::unicode::graphemes(edit.original))
        letter = letter || morvelt::unicode::isLetter(c);
      EXPECT_TRUE(letter) << text << ": " << edit.original << " -> " << edit.replacement;
    }
    EXPECT_NE(correction.corrected.find("привіт"), std::string::npos) << text << " -> " << correction.corrected;
    const SelectionCorrection forced = selection.force(text, us(), "");
    for (const Edit& edit : forced.edits) {
      bool letter = false;
      for (std::string_view c : morvelt::unicode::graphemes(edit.original))
        letter = letter || morvelt::unicode::isLetter(c);
      EXPECT_TRUE(letter) << "forced: " << text << ": " << edit.original << " -> " << edit.replacement;
    }
  }
}

TEST(PunctuationKeys, StressMarksAndNumberEndingsAreConverted) {
  const SelectionCorrector selection = selectionCorrector();
  // A stress mark is typed on no key: the letters under it are, and it stays on its letter.
  EXPECT_EQ(selection.correct("vjkj\u0301rj b [kt,", us(), "").corrected, "моло\u0301ко и хлеб");
  // The ending of a number written with a hyphen is a word piece of its own.
  EXPECT_EQ(selection.correct("d 2019-ve hjws", us(), "").corrected, "d 2019-му році");
  // Digits elsewhere in a span still keep it as typed.
  EXPECT_EQ(selection.correct("ghbdsn IPv4 cdsnt", us(), "").corrected, "привіт IPv4 світе");

  // Live the same, the ending decided alone or with the words before it.
  const std::tuple<const char*, const LayoutTable*, const char*> live[] = {
      {"gjxfnjr 2019-uj hjre", &us(), "початок 2019-го року "},
      {"16-ише цшву", &ukrainian(), "16-bit wide "},
      {"ghbdsn IPv4 cdsnt", &us(), "привіт IPv4 світе "},
      {"a 2-way split, x86-64", &us(), "a 2-way split, x86-64 "},
  };
  for (const auto& [typed, active, field] : live) {
    StreamCorrector corrector = shippedLiveCorrector();
    EXPECT_EQ(typeLive(corrector, typed, *active), field) << typed;
  }
}

TEST(PunctuationKeys, LiveWordsJoinedByAPunctuationKeyAreCorrectedTogether) {
  // The slash of the Russian layout is typed on the US layout's "|" key; the short word beside
  // it goes with its neighbour, as in a run on the selection.
  struct Row {
    const char* typed;
    const LayoutTable* active;
    const char* field;
  };
  const Row rows[] = {
      {"b|bkb", &us(), "и/или "},
      {"kfnbycrbq|rbhbkkbwf", &us(), "латинский/кириллица "},
      // Words typed right, and letters no longer than a short word, stay as typed.
      {"and/or", &us(), "and/or "},
      {"и/или", &russian(), "и/или "},
      {"f|b", &us(), "f|b "},
  };
  for (const Row& row : rows) {
    StreamCorrector live = shippedLiveCorrector();
    EXPECT_EQ(typeLive(live, row.typed, *row.active), row.field) << row.typed;
  }
}

TEST(PunctuationKeys, APathTypedOnACyrillicLayoutIsRestoredLiveAsOnTheSelection) {
  // The US slash key types a stop on both Cyrillic layouts, and its stop, comma and angle
  // brackets type letters there: the names between are read in English together, capitals that
  // say nothing alone ("ROM") going with the names beside them.
  const SelectionCorrector selection = selectionCorrector();
  for (const LayoutTable* active : {&ukrainian(), &russian()}) {
    for (const char* meant : {"<sys/wait.h>", "Documentation/admin-guide/sysrq.rst", "/proc/sys/net/core/.",
                              "ROM/Flash", "UNIX/Linux", "~/.rhosts", "/etc/resolv.conf,"}) {
      const std::string typed = typedIn(meant, us(), *active);
      StreamCorrector live = shippedLiveCorrector();
      EXPECT_EQ(typeLive(live, typed, *active), std::string(meant) + " ") << "live: " << typed;
      EXPECT_EQ(selection.correct(typed, *active, "").corrected, meant) << "selection: " << typed;
    }
  }
  // A path that says too little alone goes with the words corrected before it.
  StreamCorrector alone = shippedLiveCorrector();
  EXPECT_EQ(typeLive(alone, ".уес.тііцшесрюсщтаю", ukrainian()), ".уес.тііцшесрюсщтаю ");
  StreamCorrector run = shippedLiveCorrector();
  EXPECT_EQ(typeLive(run, "ыуу .уес.тыыцшесрюсщтаю", russian()), "see /etc/nsswitch.conf. ");
}

TEST(PunctuationKeys, PathsAndAbbreviationsTypedRightStayAsTyped) {
  // Code typed on the US layout is never read as a Cyrillic path, nor a member reached through a
  // pointer as a hyphenated word ("skb->len" would read "іли-Юдут"); dotted abbreviations, dates
  // and names typed right on a Cyrillic layout read right as typed.
  const BothWays rows[] = {
      {"/usr/lib/x86_64", &us(), "/usr/lib/x86_64"},
      {"skb->len", &us(), "skb->len"},
      {"a.out", &us(), "a.out"},
      {"/etc/hosts", &us(), "/etc/hosts"},
      {"гггг/мм/дд.", &russian(), "гггг/мм/дд."},
      {"і т.д.", &ukrainian(), "і т.д."},
      {"т.е.", &russian(), "т.е."},
      {"Т.Шевченко", &ukrainian(), "Т.Шевченко"},
      {"слово.слово", &ukrainian(), "слово.слово"},
  };
  expectBothWays(rows);
  // Only what was typed is judged: the same keys typed on a Cyrillic layout are that code.
  EXPECT_EQ(selectionCorrector().correct("іуу руфвук-Ютщвушв", ukrainian(), "").corrected, "see header->nodeid");
}
