#include "MorveltApp/Core/History/Tools/PanelTools.h"

#include <utility>

#include "MorveltApp/Core/Announcements/AccessibilityAnnouncer.h"
#include "MorveltApp/Core/History/Tools/InspectorTool.h"
#include "MorveltApp/Core/History/Tools/PanelSnippets.h"
#include "MorveltApp/Core/History/Tools/PanelToolBody.h"
#include "MorveltApp/Core/History/Tools/PanelToolCall.h"
#include "MorveltApp/Core/History/Tools/WebSearchTool.h"
#include "MorveltApp/Core/Log/DiagnosticLog.h"

namespace morvelt::app {

using Kind = ClipboardPanelController::OpenOverlay::Kind;
using Reason = ClipboardPanelController::DismissReason;

PanelTools::PanelTools(MainLoop& loop, ClipboardPanelController& controller, Application application,
                       AccessibilityAnnouncer* announcer)
    : loop_(loop), controller_(controller), app_(std::move(application)), announcer_(announcer) {
  auto& p = controller_.providers();
  p.toolEffect = guarded([this](const PanelEffect& effect) { perform(effect); });
  p.toolCommand = [this, alive = std::weak_ptr<bool>(alive_)](const ClipboardPanelController::OpenOverlay& open,
                                                              const PanelCommand& cmd) {
    return !alive.expired() && command(open, cmd);
  };
}

PanelTools::~PanelTools() {
  alive_.reset();
  auto& p = controller_.providers();
  p.toolEffect = nullptr;
  p.toolCommand = nullptr;
}

// MARK: Effects and commands

void PanelTools::perform(const PanelEffect& effect) {
  const auto call = PanelToolCall::of(effect);
  if (!call) return;
  auto start = [this, call = *call] {
    using Tool = PanelToolCall::Tool;
    switch (call.tool) {
      case Tool::transform: transform(call.itemID, call.marks, call.skipped); return;
      case Tool::inspect: inspect(call.itemID.value_or(std::string())); return;
      case Tool::compare: compare(call.older, call.newer); return;
      case Tool::pasteSnippet: pasteSnippet(call.snippetID); return;
      case Tool::makeSnippet: keepAsSnippet(call.itemID.value_or(std::string())); return;
      case Tool::search: searchWeb(call.itemID.value_or(std::string())); return;
      // The controller shows these itself.
      case Tool::quickLook:
      case Tool::showHelp: return;
    }
  };
  if (call->atOnce) {
    start();
  } else {
    loop_.post(guarded(std::move(start)));
  }
}

bool PanelTools::command(const ClipboardPanelController::OpenOverlay& open, const PanelCommand& command) {
  using Case = PanelCommand::Case;
  switch (open.kind) {
    case Kind::inspector:
      if (command.kind != Case::pasteIndex || !inspectorShown_) return false;
      if (const auto fix = InspectorTool::fixFor(command, *inspectorShown_)) pick(*fix, inspectorShown_);
      return true;
    case Kind::fixResult:
      if (command.kind != Case::escape || !resultShown_ || !resultShown_->fixedFrom) return false;
      {
        const InspectorReport from = *resultShown_->fixedFrom;
        controller_.hideHelp();
        showInspector(from);
      }
      return true;
    case Kind::compare:
      if (command.kind != Case::toggleCompareView || !compareShown_) return false;
      if (const auto other = CompareTool::toggled(*compareShown_)) {
        controller_.hideHelp();
        showCompare(*other);
      }
      return true;
    case Kind::snippetFields:
      if (command.kind != Case::pasteSelected || !snippetShown_) return false;
      pasteRendered(fields_.paste(*snippetShown_, snippetInputs_, moment()));
      return true;
    case Kind::transformResult:
    case Kind::help:
    case Kind::preview: return false;
  }
  return false;
}

// MARK: Transform and merge

void PanelTools::transform(const std::optional<std::string>& itemID, const std::vector<std::string>& marks,
                           int skipped) {
  const std::int64_t opening = controller_.dismissals();
  if (itemID) {
    text(*itemID, [this, opening](std::optional<std::string> found) {
      offerTransform(TransformTool::forItem(std::move(found)), opening);
    });
    return;
  }
  // The marked items' texts one after the other, in the marks' order.
  texts(marks, std::make_shared<std::vector<std::optional<std::string>>>(),
        [this, skipped, opening](std::vector<std::optional<std::string>> found) {
          offerTransform(TransformTool::forMarks(found, static_cast<std::size_t>(skipped)), opening);
        });
}

void PanelTools::texts(std::vector<std::string> itemIDs, std::shared_ptr<std::vector<std::optional<std::string>>> got,
                       std::function<void(std::vector<std::optional<std::string>>)> done) {
  if (got->size() >= itemIDs.size()) {
    done(std::move(*got));
    return;
  }
  const std::string id = itemIDs[got->size()];
  text(id, [this, itemIDs = std::move(itemIDs), got, done = std::move(done)](std::optional<std::string> found) mutable {
    got->push_back(std::move(found));
    texts(std::move(itemIDs), got, std::move(done));
  });
}

void PanelTools::offerTransform(const TransformTool::Texts& texts, std::int64_t opening) {
  const auto chains = app_.chains ? app_.chains() : std::vector<transform::TransformChain>{};
  const auto nodes = TransformTool::menu(texts, chains, dismissedSince(opening));
  if (!nodes || !controller_.view().isBuilt()) return;
  // The menu opens at the selected row, else at the pointer; it is answered once it closed.
  std::optional<ScreenPoint> at;
  if (const auto selected = controller_.model().selection) at = controller_.view().rowAnchor(*selected);
  const std::weak_ptr<bool> alive = alive_;
  const auto chosen = controller_.view().chooseTransform(*nodes, at);
  if (alive.expired()) return;
  const auto step = TransformTool::picked(chosen, texts, dismissedSince(opening));
  if (!settle(step)) return;
  controller_.hideHelp();
  showResult(*step.next);
}

// MARK: Inspector

void PanelTools::inspect(const std::string& itemID) {
  const std::int64_t opening = controller_.dismissals();
  text(itemID, [this, opening](std::optional<std::string> found) {
    auto begun = InspectorTool::begin(std::move(found), dismissedSince(opening));
    if (!settle(begun)) return;
    run<InspectorReport>(std::move(*begun.next), [this, opening](std::optional<InspectorReport> report) {
      const auto ended = InspectorTool::end(std::move(report), dismissedSince(opening));
      if (!settle(ended)) return;
      controller_.hideHelp();
      showInspector(*ended.next);
    });
  });
}

void PanelTools::pick(transform::InspectorFix fix, const std::shared_ptr<const InspectorReport>& report) {
  if (!report) return;
  const std::int64_t opening = controller_.dismissals();
  run<std::string>(InspectorTool::fixJob(fix, *report), [this, fix, report, opening](std::optional<std::string> text) {
    const auto& open = controller_.openOverlay();
    const bool stillShown = open && open->kind == Kind::inspector && inspectorShown_ &&
                            (inspectorShown_ == report || *inspectorShown_ == *report);
    const auto step = InspectorTool::fixed(std::move(text), fix, *report, dismissedSince(opening), stillShown);
    if (!settle(step)) return;
    controller_.hideHelp();
    showResult(*step.next);
  });
}

// MARK: Compare

void PanelTools::compare(const std::string& older, const std::string& newer) {
  const std::int64_t opening = controller_.dismissals();
  text(older, [this, newer, opening](std::optional<std::string> first) {
    auto go = [this, opening](const std::optional<std::string>& a, const std::optional<std::string>& b) {
      auto begun = CompareTool::begin(a, b, dismissedSince(opening));
      if (!settle(begun)) return;
      run<CompareReport>(std::move(*begun.next), [this, opening](std::optional<CompareReport> report) {
        const auto ended = CompareTool::end(std::move(report), dismissedSince(opening));
        if (!settle(ended)) return;
        controller_.hideHelp();
        showCompare(*ended.next);
      });
    };
    // Without the older text the newer one is not needed.
    if (!first) return go(std::nullopt, std::string());
    text(newer, [go, first = std::move(first)](std::optional<std::string> second) { go(first, second); });
  });
}

// MARK: Snippets

void PanelTools::pasteSnippet(const Uuid& snippetID) {
  auto picked = PanelSnippets::pick(controller_.model(), snippetID);
  if (!picked) return;
  using Road = PanelSnippets::Pick::Road;
  switch (picked->road) {
    case Road::pasteNow:
      controller_.dismiss(Reason::pasted);
      loop_.post(guarded([this, text = std::move(picked->text)] {
        if (app_.pasteSnippet) app_.pasteSnippet(text, std::nullopt);
      }));
      return;
    case Road::fields:
      openSnippetCard(SnippetCard::of(std::move(picked->snippet), std::move(picked->parts), std::nullopt));
      return;
    case Road::clipboardFirst: {
      if (!app_.clipboardText) {
        openSnippetCard(SnippetCard::of(std::move(picked->snippet), std::move(picked->parts), std::nullopt));
        return;
      }
      const std::int64_t opening = controller_.dismissals();
      app_.clipboardText(guarded([this, opening, snippet = std::move(picked->snippet),
                                  parts = std::move(picked->parts)](std::optional<std::string> clipboard) mutable {
        if (!PanelSnippets::mayOpenAfterClipboard(dismissedSince(opening), controller_.openOverlay().has_value(),
                                                  controller_.model().showingSnippets)) {
          return;
        }
        openSnippetCard(SnippetCard::of(std::move(snippet), std::move(parts), std::move(clipboard)));
      }));
      return;
    }
  }
}

void PanelTools::openSnippetCard(SnippetCard card) {
  auto opening = fields_.open(std::move(card), moment());
  if (opening.pasteNow) {
    pasteRendered(*opening.pasteNow);
    return;
  }
  if (!controller_.view().isBuilt()) return;
  controller_.hideHelp();
  auto body = std::make_shared<PanelToolBody>();
  body->kind = PanelToolBody::Kind::snippetFields;
  body->snippet = opening.card;
  body->inputs = opening.inputs;
  body->preview = opening.preview;
  body->edited = [this, alive = std::weak_ptr<bool>(alive_)](const std::vector<std::string>& inputs) -> std::string {
    if (alive.expired() || !snippetShown_) return {};
    const auto& open = controller_.openOverlay();
    if (!open || open->kind != Kind::snippetFields) return {};
    snippetInputs_ = inputs;
    return fields_.edited(*snippetShown_, inputs, moment());
  };
  body->paste = guarded([this] { controller_.handle(PanelCommand::pasteSelected()); });
  body->escape = guarded([this] { controller_.handle(PanelCommand::escape()); });
  PanelOverlay overlay;
  overlay.title = opening.card.title();
  overlay.hint = SnippetCard::hint();
  overlay.body = PanelOverlay::Body::tool;
  overlay.tool = std::move(body);
  overlay.style = controller_.cardStyle();
  snippetShown_ = opening.card;
  snippetInputs_ = opening.inputs;
  controller_.raise(overlay, {Kind::snippetFields, {}});
  announce(opening.card.announcement());
}

void PanelTools::pasteRendered(const SnippetFields::Paste& paste) {
  DiagnosticLog::write(paste.log, DiagnosticLog::Channel::clipboard);
  controller_.dismiss(Reason::pasted);
  std::optional<std::int64_t> back;
  if (paste.cursorBack) back = static_cast<std::int64_t>(*paste.cursorBack);
  loop_.post(guarded([this, text = paste.text, back] {
    if (app_.pasteSnippet) app_.pasteSnippet(text, back);
  }));
}

void PanelTools::keepAsSnippet(const std::string& itemID) {
  const std::int64_t opening = controller_.dismissals();
  text(itemID, [this, opening](std::optional<std::string> found) {
    const auto step = PanelSnippets::keep(std::move(found), dismissedSince(opening));
    if (!settle(step)) return;
    controller_.dismiss(Reason::escape);
    if (app_.makeSnippet) app_.makeSnippet(*step.next);
  });
}

// MARK: Web search

void PanelTools::searchWeb(const std::string& itemID) {
  const std::int64_t opening = controller_.dismissals();
  text(itemID, [this, opening](std::optional<std::string> found) {
    const SearchEngine engine = app_.searchEngine ? app_.searchEngine() : SearchEngine{};
    const auto step = WebSearchTool::searched(found, dismissedSince(opening), engine);
    if (!settle(step)) return;
    DiagnosticLog::write(step.next->log, DiagnosticLog::Channel::clipboard);
    controller_.dismiss(Reason::escape);
    if (app_.openURL) app_.openURL(step.next->address);
  });
}

// MARK: Cards

void PanelTools::showResult(const ResultCard& card) {
  if (!controller_.view().isBuilt()) return;
  PanelOverlay overlay;
  overlay.title = card.title;
  overlay.hint = card.hint();
  overlay.body = PanelOverlay::Body::text;
  overlay.text = card.text;
  overlay.style = controller_.cardStyle();
  resultShown_ = card;
  controller_.raise(overlay, {card.isFix() ? Kind::fixResult : Kind::transformResult, card.text});
  announce(ResultCard::announcement());
}

void PanelTools::showInspector(const InspectorReport& report) {
  if (!controller_.view().isBuilt()) return;
  auto shown = std::make_shared<const InspectorReport>(report);
  auto body = std::make_shared<PanelToolBody>();
  body->kind = PanelToolBody::Kind::inspector;
  body->report = report;
  // A button acts as its key does, while this inspector is the card shown.
  body->fix = guarded([this, shown](transform::InspectorFix fix) {
    const auto& open = controller_.openOverlay();
    if (!open || open->kind != Kind::inspector || inspectorShown_ != shown) return;
    if (InspectorTool::offers(*shown, fix)) pick(fix, shown);
  });
  PanelOverlay overlay;
  overlay.title = InspectorTool::title();
  overlay.hint = InspectorTool::hint();
  overlay.body = PanelOverlay::Body::tool;
  overlay.tool = std::move(body);
  overlay.style = controller_.cardStyle();
  inspectorShown_ = shown;
  controller_.raise(overlay, {Kind::inspector, {}});
  announce(InspectorTool::announcement(report));
}

void PanelTools::showCompare(const CompareTool::Card& card) {
  if (!controller_.view().isBuilt()) return;
  auto body = std::make_shared<PanelToolBody>();
  body->kind = PanelToolBody::Kind::compare;
  body->compare = card;
  // The switch acts as Ctrl+J does.
  body->toggle = guarded([this] { controller_.handle(PanelCommand::toggleCompareView()); });
  PanelOverlay overlay;
  overlay.title = CompareTool::title();
  overlay.hint = CompareTool::hint(card);
  overlay.body = PanelOverlay::Body::tool;
  overlay.tool = std::move(body);
  overlay.style = controller_.cardStyle();
  compareShown_ = card;
  controller_.raise(overlay, {Kind::compare, {}});
  announce(CompareTool::announcement(card));
}

// MARK: Helpers

template <class Next>
bool PanelTools::settle(const ToolStep<Next>& step) {
  switch (step.kind) {
    case ToolStep<Next>::Kind::drop: return false;
    case ToolStep<Next>::Kind::notice:
      controller_.showNotice(step.sentence);
      announce(step.sentence);
      return false;
    case ToolStep<Next>::Kind::spoken: announce(step.sentence); return false;
    case ToolStep<Next>::Kind::next: return true;
  }
  return false;
}

template <class Value>
void PanelTools::run(ToolJob<Value> job, std::function<void(std::optional<Value>)> answer) {
  controller_.worker().run<std::optional<Value>>(
      job.deadline,
      [work = std::move(job.work)](const PanelWorker::Stop& stop) -> std::optional<Value> {
        static const std::atomic<bool> never{false};
        return work(stop.flag != nullptr ? *stop.flag : never);
      },
      guarded([answer = std::move(answer)](std::optional<std::optional<Value>> value) {
        answer(value ? std::move(*value) : std::nullopt);
      }));
}

void PanelTools::text(const std::string& itemID, std::function<void(std::optional<std::string>)> reply) {
  auto& provider = controller_.providers().text;
  if (!provider) {
    reply(std::nullopt);
    return;
  }
  provider(itemID, guarded(std::move(reply)));
}

void PanelTools::announce(const std::string& sentence) {
  if (announcer_ != nullptr) announcer_->announce(sentence, SpeechPriority::medium);
}

SnippetMoment PanelTools::moment() const { return app_.moment ? app_.moment() : SnippetMoment::current(); }

}  // namespace morvelt::app
