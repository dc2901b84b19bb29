#pragma once
// Qt's own messages (its warnings about a browser it could not start, a display it could not
// use, …) go to the diagnostic log, never to standard error: a message may carry a user's
// text (a search address holds the copied text), so the log keeps only its kind and shape.
// Debug messages are dropped. When the toolkit says the X connection broke (it then exits on
// its own), the process ends at once with status 1, after at most a second for the work under
// way, without exit's teardown.

namespace morvelt::ui {

struct QtMessageLog {
  QtMessageLog() = delete;
  // Installs the handler for the rest of the process; any thread may then report.
  static void install();
};

}  // namespace morvelt::ui
