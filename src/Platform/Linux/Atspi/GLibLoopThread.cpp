/*
 * Gives a GLib main loop its own thread and context, with set-up, dispatch and tear-down all
 * happening there in that order. Other threads reach it only through sources put on the context.
 */
#include "Platform/Linux/Atspi/GLibLoopThread.h"

#include <glib.h>

namespace morvelt::atspi {

GLibLoopThread::GLibLoopThread(std::function<void()> setUp, std::function<void()> tearDown)
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
  thread_ = std::thread([this, setUp = std::move(setUp), tearDown = std::move(tearDown)] {
    // This comes before setUp because GDBus delivers a subscription's signals to the context that
    // is the thread's default when subscribing.
    g_main_context_push_thread_default(context_);
    setUp();
    g_main_loop_run(loop_);
    tearDown();
    g_main_context_pop_thread_default(context_);
  });
}

void GLibLoopThread::invoke(std::function<void()> task) {
  auto* boxed = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      context_, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

GLibLoopThread::~GLibLoopThread() {
  // Quitting from here is safe once the loop runs; an idle on its context covers the moment
  // before it starts.
  g_main_context_invoke(
      context_,
      [](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      loop_);
  g_main_loop_quit(loop_);
  // The thread uses the loop and context until it ends, so both are released after the join.
  thread_.join();
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

}  // namespace morvelt::atspi
