#pragma once
// The user's web browser, for every http and https address the program opens (a web search from
// the history, the links of the About and update windows): started as Qt's desktop services start
// it (xdg-open, else the program DEFAULT_BROWSER or BROWSER names; never through a shell), but with
// the user's environment, so that the variables the program set for its own Qt (its platform, its
// accessibility bridge) do not pass on to the browser.

#include <QUrl>

namespace morvelt::ui {

struct WebBrowser {
  // Whether a browser started with the address; false for another scheme, or when none did.
  static bool open(const QUrl& address);
};

}  // namespace morvelt::ui
