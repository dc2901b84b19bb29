#include "MorveltApp/Core/Log/LogLine.h"

namespace morvelt::app {

std::string LogLine::rendered() const {
  std::size_t size = event.size();
  for (const auto& field : fields) size += 2 + field.key().size() + field.value().size();
  std::string out;
  out.reserve(size);
  out += event;
  for (const auto& field : fields) {
    out += ' ';
    out += field.key();
    out += '=';
    out += field.value();
  }
  return out;
}

}  // namespace morvelt::app
