#include "MorveltApp/Core/Libraries/TransformMenuNode.h"

#include <ostream>

namespace morvelt::app {

void PrintTo(const TransformMenuNode& node, std::ostream* out) {
  switch (node.kind()) {
    case TransformMenuNode::Kind::option:
      *out << "option";
      PrintTo(std::get<TransformOption>(node.payload), out);
      return;
    case TransformMenuNode::Kind::header:
      *out << "header(" << std::get<TransformMenuNode::Header>(node.payload).title << ")";
      return;
    case TransformMenuNode::Kind::submenu: {
      const auto& submenu = std::get<TransformMenuNode::Submenu>(node.payload);
      *out << "submenu(" << submenu.title << ": " << submenu.entries.size() << " entries)";
      return;
    }
    case TransformMenuNode::Kind::separator: *out << "separator"; return;
  }
}

}  // namespace morvelt::app
