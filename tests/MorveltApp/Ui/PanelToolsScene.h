#pragma once
// The panel tools' bodies with believable content, and a stand-in for the history panel's card
// frame (a 360 × 480 panel, the card's title and hint where the search field sits, the body
// below), so the bodies can be looked at as the panel will show them.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "MorveltApp/Core/Appearance/Ink.h"
#include "MorveltApp/Core/Appearance/SurfaceStyle.h"
#include "MorveltApp/Core/History/Tools/CompareTool.h"
#include "MorveltApp/Core/History/Tools/InspectorReport.h"
#include "MorveltApp/Core/History/Tools/InspectorTool.h"
#include "MorveltApp/Core/History/Tools/ResultCard.h"
#include "MorveltApp/Core/History/Tools/SnippetFields.h"
#include "MorveltApp/Core/History/Tools/TransformTool.h"
#include "MorveltApp/Ui/Common/LayerPaint.h"
#include "MorveltApp/Ui/Common/QtInk.h"
#include "MorveltApp/Ui/Common/SurfaceViews.h"
#include "MorveltApp/Ui/Common/SystemFont.h"
#include "MorveltApp/Ui/History/Tools/CompareBody.h"
#include "MorveltApp/Ui/History/Tools/InspectorBody.h"
#include "MorveltApp/Ui/History/Tools/SnippetFieldsBody.h"
#include "MorveltApp/Ui/History/Tools/ToolText.h"
#include "TextTransform/SnippetTemplate.h"

namespace morvelt::ui::testing {

// A copied text with a Cyrillic look-alike, invisible and unusual spaces, Windows line ends and
// a decomposed letter.
inline std::string inspectedText() {
  return "Invoice p\u0430id\u200B for caf\u0065\u0301 order\u00A0#42\r\n"
         "Olena\u2009Kovalenko, \u0441lient since 2019\r\n"
         "Total:\u00A0120\u202FUAH \u2014 thank you!";
}

inline std::pair<std::string, std::string> comparedJSON() {
  return {R"({"name": "Olena", "city": "Lviv", "tags": ["vip"], "orders": 12, "active": true})",
          "{\n  \"name\": \"Olena Kovalenko\",\n  \"city\": \"Kyiv\",\n  \"tags\": [\"vip\", \"wholesale\"],\n"
          "  \"orders\": 12,\n  \"since\": 2019\n}"};
}

inline std::pair<std::string, std::string> comparedText() {
  return {
      "Dear team,\nthe meeting moves to Tuesday.\nRoom 4 on the second floor.\nBring the drafts.\n"
      "Agenda:\n1. Budget\n2. Hiring\n3. Release\n4. Any other business\nThanks,\nOlena\n",
      "Dear team,\nthe meeting moves to Wednesday.\nRoom 4 on the second floor.\n"
      "Agenda:\n1. Budget\n2. Hiring\n3. Release\n4. Any other business\nThanks,\nOlena\nP.S. Coffee is on me.\n"};
}

inline app::SnippetCard snippetCard() {
  transform::Snippet snippet{*Uuid::parse("0000abcd-0000-4000-8000-000000000011"), "Reply to a customer",
                             "Dear {Name},\n\nthank you for your order {order number} of {date}.\n"
                             "It leaves our {city} store today.{cursor}\n\nKind regards,\n{signature}"};
  auto parts = transform::SnippetTemplate::parse(snippet.body);
  return app::SnippetCard::of(std::move(snippet), std::move(parts), std::nullopt);
}

inline app::SnippetMoment fixedMoment() {
  return {std::chrono::system_clock::time_point(std::chrono::seconds(1'717'000'000)), "en_US", "Europe/Kyiv"};
}

// The stand-in panel: a card over the whole panel with the title and hint on top and the body
// 12 inside its edges.
class CardFrame final : public QWidget {
 public:
  CardFrame(const std::string& title, const std::string& hint, QWidget* body) {
    setObjectName(QStringLiteral("panel"));
    resize(360, 480);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = SurfaceViews::card(nullptr, app::SurfaceStyle::card(true, false));
    delete card->layout();
    outer->addWidget(card);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(12, 10, 12, 12);
    v->setSpacing(8);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    QFont titleFont = SystemFont::of(13, QFont::DemiBold);
    title_ = ToolText::label(ToolText::qt(title), titleFont, false, card);
    title_->setObjectName(QStringLiteral("cardTitle"));
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hint_ = ToolText::label(ToolText::qt(hint), SystemFont::of(11), true, card);
    hint_->setObjectName(QStringLiteral("cardHint"));
    header->addWidget(title_, 1);
    header->addWidget(hint_, 0);
    v->addLayout(header);
    v->addWidget(body, 1);
    LayerPaint::keep(this, [](QWidget* w, app::InkAppearance a) {
      QPalette p = w->palette();
      p.setColor(QPalette::Window, QtInk::color(app::Ink::surface(a)));
      w->setPalette(p);
      w->setAutoFillBackground(true);
    });
  }

  [[nodiscard]] QLabel* titleLabel() const noexcept { return title_; }
  [[nodiscard]] QLabel* hintLabel() const noexcept { return hint_; }

 private:
  QLabel* title_ = nullptr;
  QLabel* hint_ = nullptr;
};

// A plain read-only text body, as the panel's frame shows a result.
inline QWidget* resultBody(const std::string& text) {
  auto* view = new MarkedTextView(text, SystemFont::of(12));
  return view;
}

}  // namespace morvelt::ui::testing
