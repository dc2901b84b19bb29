#include "MorveltApp/Core/Preferences/ExceptionsPane.h"

#include "ClipRules/RulesModel.h"
#include "MorveltApp/Core/TextDomain.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Uuid.h"

namespace morvelt::app {

namespace RulesModel = rules::RulesModel;

ExceptionsPane::ExceptionsPane(layout::ExceptionIndex& exceptions,
                               std::function<std::vector<layout::LayoutTable>()> layouts,
                               std::function<void()> saveRules, std::function<void()> onChange,
                               std::function<std::optional<std::string>(std::string_view)> appName,
                               std::function<std::int64_t()> now)
    : exceptions_(exceptions),
      layouts_(std::move(layouts)),
      saveRules_(std::move(saveRules)),
      onChange_(std::move(onChange)),
      appName_(std::move(appName)),
      now_(std::move(now)) {}

std::string ExceptionsPane::placeName(std::string_view scope) const {
  if (scope.empty()) return l10n::localized(textDomain, "everywhere");
  if (appName_) {
    if (auto name = appName_(scope); name && !name->empty()) return *name;
  }
  return std::string(scope);
}

std::vector<ExceptionsPane::RuleLine> ExceptionsPane::rules() const {
  std::vector<RuleLine> lines;
  for (const auto& rule : RulesModel::hardRules(exceptions_.rows())) {
    lines.push_back({"«" + rule.word + "» — " + placeName(rule.scope), rule.id.uppercased()});
  }
  return lines;
}

std::vector<ExceptionsPane::PenaltyLine> ExceptionsPane::penalties() const {
  std::vector<PenaltyLine> lines;
  for (const auto& group : RulesModel::penalties(exceptions_.rows())) {
    const auto items = l10n::localizedCount(textDomain, "%lld item", "%lld items", static_cast<long long>(group.count));
    const auto undos = l10n::localizedCount(textDomain, "%lld undo", "%lld undos", static_cast<long long>(group.undos));
    lines.push_back({placeName(group.scope) + ": " + items + ", " + undos, group.scope});
  }
  return lines;
}

std::optional<std::string> ExceptionsPane::addWord(std::string_view text) {
  if (auto rejection = RulesModel::rejection(text, exceptions_.rows())) return rejection;
  const auto key = RulesModel::key(text, layouts_ ? layouts_() : std::vector<layout::LayoutTable>{});
  if (!key) return l10n::localized(textDomain, "the word could not be parsed");
  const auto row = layout::ExceptionRow::hardSkip(*key, "", key->normalizedString, now_());
  exceptions_.add(std::span(&row, 1));
  if (saveRules_) saveRules_();
  if (onChange_) onChange_();
  return std::nullopt;
}

void ExceptionsPane::removeRule(std::string_view idText) {
  const auto id = Uuid::parse(idText);
  if (!id) return;
  changed(RulesModel::removing(*id, exceptions_.rows()));
}

void ExceptionsPane::clearPenalties(std::string_view scope) {
  changed(RulesModel::clearingPenalties(scope, exceptions_.rows()));
}

void ExceptionsPane::changed(std::vector<layout::ExceptionRow> rows) {
  exceptions_.reload(std::move(rows));
  if (saveRules_) saveRules_();
  if (onChange_) onChange_();
}

}  // namespace morvelt::app
