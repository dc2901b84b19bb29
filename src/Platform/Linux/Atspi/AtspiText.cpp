#include "Platform/Linux/Atspi/AtspiText.h"

#include <algorithm>

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

namespace morvelt::atspi::AtspiText {
namespace {

constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kComponent = "org.a11y.atspi.Component";

AXRect rectOf(gint32 x, gint32 y, gint32 w, gint32 h) {
  return AXRect{static_cast<double>(x), static_cast<double>(y), static_cast<double>(w), static_cast<double>(h)};
}

guint32 coordinateType(Coordinates coordinates) {
  return static_cast<guint32>(coordinates == Coordinates::window ? ATSPI_COORD_TYPE_WINDOW : ATSPI_COORD_TYPE_SCREEN);
}

}  // namespace

AXResult<std::int32_t> caretOffset(AtspiBus& bus, const AtspiObject& object, std::uint64_t deadlineNS) {
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto caret = bus.call(object, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kText, "CaretOffset"),
                        G_VARIANT_TYPE("(v)"), *ms);
  if (!caret) return fail(caret.error());
  GVariant* value = nullptr;
  g_variant_get(caret.value(), "(v)", &value);
  g_variant_unref(caret.value());
  const bool isInt = value != nullptr && g_variant_is_of_type(value, G_VARIANT_TYPE_INT32);
  const gint32 offset = isInt ? g_variant_get_int32(value) : -1;
  if (value != nullptr) g_variant_unref(value);
  if (offset < 0) return fail(AXError::noValue);
  return offset;
}

AXResult<std::pair<std::int32_t, std::int32_t>> selection(AtspiBus& bus, const AtspiObject& object,
                                                          std::uint64_t deadlineNS) {
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto n = bus.call(object, kText, "GetNSelections", nullptr, G_VARIANT_TYPE("(i)"), *ms);
  if (!n) return fail(n.error());
  gint32 count = 0;
  g_variant_get(n.value(), "(i)", &count);
  g_variant_unref(n.value());
  if (count > 0) {
    ms = remainingMilliseconds(deadlineNS);
    if (!ms) return fail(AXError::cannotComplete);
    auto s = bus.call(object, kText, "GetSelection", g_variant_new("(i)", 0), G_VARIANT_TYPE("(ii)"), *ms);
    if (!s) return fail(s.error());
    gint32 start = 0;
    gint32 end = 0;
    g_variant_get(s.value(), "(ii)", &start, &end);
    g_variant_unref(s.value());
    if (start > end) std::swap(start, end);
    if (start != end) return std::pair{start, end};
  }
  auto caret = caretOffset(bus, object, deadlineNS);
  if (!caret) return fail(caret.error());
  return std::pair{caret.value(), caret.value()};
}

AXResult<std::string> text(AtspiBus& bus, const AtspiObject& object, std::int32_t start, std::int32_t end,
                           std::uint64_t deadlineNS) {
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto t = bus.call(object, kText, "GetText", g_variant_new("(ii)", start, end), G_VARIANT_TYPE("(s)"), *ms);
  if (!t) return fail(t.error());
  const gchar* s = nullptr;
  g_variant_get(t.value(), "(&s)", &s);
  std::string out = s != nullptr ? s : "";
  g_variant_unref(t.value());
  return out;
}

AXResult<AXRect> rangeExtents(AtspiBus& bus, const AtspiObject& object, std::int32_t start, std::int32_t end,
                              std::uint64_t deadlineNS, Coordinates coordinates) {
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  const auto space = coordinateType(coordinates);
  auto reply = end - start <= 1 ? bus.call(object, kText, "GetCharacterExtents", g_variant_new("(iu)", start, space),
                                           G_VARIANT_TYPE("(iiii)"), *ms)
                                : bus.call(object, kText, "GetRangeExtents", g_variant_new("(iiu)", start, end, space),
                                           G_VARIANT_TYPE("(iiii)"), *ms);
  if (!reply) return fail(reply.error());
  gint32 x = 0, y = 0, w = 0, h = 0;
  g_variant_get(reply.value(), "(iiii)", &x, &y, &w, &h);
  g_variant_unref(reply.value());
  return rectOf(x, y, w, h);
}

AXResult<std::pair<std::int32_t, std::int32_t>> lineAt(AtspiBus& bus, const AtspiObject& object, std::int32_t offset,
                                                       std::uint64_t deadlineNS) {
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto reply = bus.call(object, kText, "GetStringAtOffset",
                        g_variant_new("(iu)", offset, static_cast<guint32>(ATSPI_TEXT_GRANULARITY_LINE)),
                        G_VARIANT_TYPE("(sii)"), *ms);
  if (!reply && reply.error() != AXError::cannotComplete) {
    // Toolkits that predate the granularity call (Qt 6.4 among them) answer the boundary one.
    ms = remainingMilliseconds(deadlineNS);
    if (!ms) return fail(AXError::cannotComplete);
    reply = bus.call(object, kText, "GetTextAtOffset",
                     g_variant_new("(iu)", offset, static_cast<guint32>(ATSPI_TEXT_BOUNDARY_LINE_START)),
                     G_VARIANT_TYPE("(sii)"), *ms);
  }
  if (!reply) return fail(reply.error());
  gint32 start = 0;
  gint32 end = 0;
  g_variant_get(reply.value(), "(&sii)", nullptr, &start, &end);
  g_variant_unref(reply.value());
  if (start < 0 || end < start) return fail(AXError::noValue);
  return std::pair{start, end};
}

AXResult<AXRect> extents(AtspiBus& bus, const AtspiObject& object, std::uint64_t deadlineNS, Coordinates coordinates) {
  auto ms = remainingMilliseconds(deadlineNS);
  if (!ms) return fail(AXError::cannotComplete);
  auto reply = bus.call(object, kComponent, "GetExtents", g_variant_new("(u)", coordinateType(coordinates)),
                        G_VARIANT_TYPE("((iiii))"), *ms);
  if (!reply) return fail(reply.error());
  gint32 x = 0, y = 0, w = 0, h = 0;
  g_variant_get(reply.value(), "((iiii))", &x, &y, &w, &h);
  g_variant_unref(reply.value());
  return rectOf(x, y, w, h);
}

}  // namespace morvelt::atspi::AtspiText
