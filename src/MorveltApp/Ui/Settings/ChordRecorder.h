#pragma once
// What the Shortcuts tab needs of a chord recorder: a widget that shows an action's chord,
// records a new one after a click and reports it, or why a key was refused
// (`HotkeyChordRecorder` over the hot keys' own field).

#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyID.h"

namespace morvelt::ui {

class ChordRecorder {
 public:
  // The chord to show when not recording.
  using Current = std::function<app::HotkeyBinding()>;
  // A recorded chord, or nothing to clear the user's chord.
  using OnRecord = std::function<void(app::HotkeyID, std::optional<app::HotkeyBinding>)>;
  // Why a key was refused, or nothing to clear that.
  using OnRefusal = std::function<void(app::HotkeyID, std::optional<std::string>)>;

  virtual ~ChordRecorder() = default;
  // The widget (owned by its Qt parent).
  [[nodiscard]] virtual QWidget* widget() = 0;
  // Shows the current chord again (after it was stored).
  virtual void refresh() = 0;
};

// Makes a recorder for an action, as a child of `parent`.
using ChordRecorderFactory = std::function<ChordRecorder*(
    app::HotkeyID, ChordRecorder::Current, ChordRecorder::OnRecord, ChordRecorder::OnRefusal, QWidget* parent)>;

}  // namespace morvelt::ui
