/*
 * Picks the widget for a tool card by the body's kind and passes it that kind's data and
 * callbacks.
 */
#include "MorveltApp/Ui/History/Tools/ToolCardBody.h"

#include <QLabel>

#include "MorveltApp/Ui/History/Tools/CompareBody.h"
#include "MorveltApp/Ui/History/Tools/InspectorBody.h"
#include "MorveltApp/Ui/History/Tools/SnippetFieldsBody.h"

namespace morvelt::ui {

// The result has no parent, so the caller must place or delete it.
QWidget* ToolCardBody::make(const app::PanelToolBody& body) {
  using Kind = app::PanelToolBody::Kind;
  switch (body.kind) {
    case Kind::inspector:
      if (body.report) return new InspectorBody(*body.report, body.fix);
      break;
    case Kind::compare:
      if (body.compare) return new CompareBody(*body.compare, body.toggle);
      break;
    case Kind::snippetFields:
      if (body.snippet) {
        return new SnippetFieldsBody(*body.snippet, body.inputs, body.preview,
                                     SnippetFieldsBody::Callbacks{body.edited, body.paste, body.escape});
      }
      break;
  }
  // A kind whose data is absent ends here, so the caller gets an empty widget rather than null.
  return new QWidget();
}

}  // namespace morvelt::ui
