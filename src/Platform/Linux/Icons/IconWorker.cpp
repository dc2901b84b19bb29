#include "Platform/Linux/Icons/IconWorker.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/Base/TextFile.h"
#include "Platform/Base/ThreadLedger.h"
#include "Platform/Linux/Icons/IconTheme.h"

namespace morvelt::linux_icons {
namespace {

using Clock = std::chrono::steady_clock;
// Answers kept at most; beyond it the oldest are forgotten.
constexpr std::size_t answerLimit = 1024;

}  // namespace

struct IconWorker::State {
  struct Pending {
    std::string key;
    std::string themeName;
    Job job;
    std::promise<std::any> answer;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Pending> queue;
  std::map<std::string, std::shared_future<std::any>> waiting;
  std::map<std::string, std::any> answers;
  std::deque<std::string> answerOrder;
  std::optional<Clock::time_point> busySince;
  bool started = false;

  // The worker thread's own.
  std::unique_ptr<IconTheme> theme;

  void work() {
    for (;;) {
      Pending next;
      {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return !queue.empty(); });
        next = std::move(queue.front());
        queue.pop_front();
        busySince = Clock::now();
      }
      std::any answer;
      {
        // Reading and drawing use the toolkit's image readers, which exit's teardown frees.
        ThreadLedger::Busy busy;
        if (!theme || theme->themeName() != (next.themeName.empty() ? "hicolor" : next.themeName)) {
          theme = std::make_unique<IconTheme>(next.themeName, IconTheme::standardFolders());
        }
        try {
          answer = next.job(*theme);
        } catch (...) {
          // A job that failed answers as its type's empty value would: the caller gets nothing.
          answer.reset();
        }
      }
      {
        std::lock_guard lock(mutex);
        busySince.reset();
        waiting.erase(next.key);
        if (answer.has_value() && answers.emplace(next.key, answer).second) answerOrder.push_back(next.key);
        while (answers.size() > answerLimit) {
          answers.erase(answerOrder.front());
          answerOrder.pop_front();
        }
      }
      next.answer.set_value(std::move(answer));
    }
  }
};

IconWorker& IconWorker::shared() {
  // Never destroyed: the thread may still be inside a read when the process ends.
  static auto* worker = new IconWorker();
  return *worker;
}

IconWorker::IconWorker() : state_(std::make_shared<State>()) {}

IconWorker::~IconWorker() = default;

std::optional<std::any> IconWorker::runAny(const std::string& key, const std::string& themeName, Job job,
                                           std::chrono::milliseconds wait) {
  std::shared_future<std::any> answer;
  {
    std::lock_guard lock(state_->mutex);
    if (const auto known = state_->answers.find(key); known != state_->answers.end()) return known->second;
    // A job that outlived its deadline holds the worker: nothing would be answered in time.
    if (state_->busySince && Clock::now() - *state_->busySince > deadline) return std::nullopt;
    if (const auto queued = state_->waiting.find(key); queued != state_->waiting.end()) {
      answer = queued->second;
    } else {
      State::Pending pending{key, themeName, std::move(job), {}};
      answer = pending.answer.get_future().share();
      state_->waiting.emplace(key, answer);
      state_->queue.push_back(std::move(pending));
      if (!state_->started) {
        state_->started = true;
        // The thread keeps the state alive and is never joined.
        std::thread([state = state_] { state->work(); }).detach();
      }
      state_->wake.notify_one();
    }
  }
  if (answer.wait_for(wait) != std::future_status::ready) return std::nullopt;
  std::any got = answer.get();
  if (!got.has_value()) return std::nullopt;
  return got;
}

std::optional<IconWorker::Png> IconWorker::draw(const std::string& icon, int side, const std::string& themeName,
                                                std::chrono::milliseconds wait) {
  if (icon.empty() || side <= 0) return std::nullopt;
  const std::string key = "icon " + std::to_string(side) + " " + themeName + " " + icon;
  auto drawn = run<std::optional<Png>>(
      key, themeName, [icon, side](IconTheme& theme) { return drawNow(icon, side, theme); }, wait);
  return drawn ? std::move(*drawn) : std::nullopt;
}

std::optional<IconWorker::Png> IconWorker::drawNow(const std::string& icon, int side, IconTheme& theme) {
  std::filesystem::path file;
  if (icon.starts_with('/')) {
    file = icon;
  } else {
    // A theme name may carry the extension of a file name.
    std::string name = icon;
    for (const char* extension : {".png", ".svg", ".xpm"}) {
      if (name.ends_with(extension)) name.resize(name.size() - 4);
    }
    auto found = theme.find(name, side);
    if (!found) return std::nullopt;
    file = std::move(*found);
  }
  const auto bytes = files::readIfPresent(file, fileLimit);
  if (!bytes.ok() || !bytes.value()) return std::nullopt;
  std::string format = file.extension().string();
  if (!format.empty()) format.erase(0, 1);
  if (format != "png" && format != "svg" && format != "xpm") format.clear();
  return drawBytes(*bytes.value(), format, side);
}

std::optional<IconWorker::Png> IconWorker::drawBytes(const std::string& bytes, const std::string& format, int side) {
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer, format.empty() ? QByteArray() : QByteArray::fromStdString(format));
  reader.setAllocationLimit(64);
  // The picture's own size, before anything is decoded.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > pixelLimit || size.height() > pixelLimit)) return std::nullopt;
  // A vector picture is drawn at the square's size; it has no pixels of its own.
  if (reader.format() == "svg" || reader.format() == "svgz") reader.setScaledSize(QSize(side, side));
  const QImage read = reader.read();
  if (read.isNull()) return std::nullopt;
  const QImage image =
      read.convertToFormat(QImage::Format_ARGB32).scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray out;
  QBuffer written(&out);
  if (!written.open(QIODevice::WriteOnly) || !image.save(&written, "PNG")) return std::nullopt;
  return Png(out.begin(), out.end());
}

}  // namespace morvelt::linux_icons
