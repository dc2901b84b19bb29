/*
 * Reorders the entries still to be pasted and writes a queue as text.
 */
#include "MorveltApp/Core/Queue/PasteQueue.h"

namespace morvelt::app {

void PasteQueue::move(int from, int to) {
  const int size = count();
  if (from < 0 || to < 0 || from >= size || to >= size || from < next || to < next || from == to) return;
  std::string entry = std::move(items[static_cast<std::size_t>(from)]);
  // Erasing first makes `to` the final position: in [a, b, c, d], moving 0 to 2 gives [b, c, a,
  // d].
  items.erase(items.begin() + from);
  items.insert(items.begin() + to, std::move(entry));
}

std::ostream& operator<<(std::ostream& os, const PasteQueue& queue) {
  os << '[';
  for (std::size_t i = 0; i < queue.items.size(); ++i) os << (i == 0 ? "" : ", ") << queue.items[i];
  return os << "] next " << queue.next << (queue.recording ? " recording" : "");
}

}  // namespace morvelt::app
