#include "MorveltApp/Core/Log/LogField.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "MorveltApp/Core/Log/TextShape.h"

namespace morvelt::app {
namespace {

std::mutex resolverMutex;
std::shared_ptr<const LogField::AppResolver> installedResolver;

std::shared_ptr<const LogField::AppResolver> currentResolver() {
  std::lock_guard lock(resolverMutex);
  return installedResolver;
}

}  // namespace

LogField LogField::shape(LogLiteral key, std::string_view text) {
  return LogField(Rendered{}, key.view(), TextShape::of(text));
}

LogField LogField::errorCode(LogLiteral key, std::error_code code) {
  return LogField(Rendered{}, key.view(), LogRender::errorCode(code.value()));
}

LogField LogField::errnoName(LogLiteral key, int errnoValue) {
  // The symbolic name is a constant of the C library, the same in every locale.
  const char* name = ::strerrorname_np(errnoValue);
  if (name == nullptr) return LogField(Rendered{}, key.view(), "errno(code: " + std::to_string(errnoValue) + ")");
  return LogField(Rendered{}, key.view(), std::string(name));
}

LogField LogField::app(LogLiteral key, std::int32_t pid) {
  if (const auto resolver = currentResolver(); resolver && *resolver) {
    if (auto id = (*resolver)(pid); id && !id->empty()) return LogField(Rendered{}, key.view(), std::move(*id));
  }
  return LogField(Rendered{}, key.view(), "pid:" + std::to_string(pid));
}

void LogField::setAppResolver(AppResolver resolver) {
  auto next = resolver ? std::make_shared<const AppResolver>(std::move(resolver)) : nullptr;
  std::lock_guard lock(resolverMutex);
  installedResolver = std::move(next);
}

}  // namespace morvelt::app
