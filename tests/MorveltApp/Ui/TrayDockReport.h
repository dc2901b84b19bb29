#pragma once
// For the tray fixtures: tells every new place of the tray icon as "docked <x> <y> <w> <h>"
// (y counted from the bottom of the screen), looking every 50 ms. Qt gives the icon a place
// before the tray host has taken it in, so every new place is told and the tests take the one
// the window tree shows inside the host.

#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "MorveltApp/Ui/Tray/TrayStatusItem.h"

namespace morvelt::ui {

inline void reportDocking(QTimer& timer, const TrayStatusItem& tray, std::function<void(const std::string&)> say) {
  auto told = std::make_shared<std::string>();
  QObject::connect(&timer, &QTimer::timeout, [&tray, told, say = std::move(say)] {
    const auto frame = tray.frame();
    if (!frame) return;
    const int height = QGuiApplication::primaryScreen()->geometry().height();
    const std::string line = "docked " + std::to_string(static_cast<int>(frame->x)) + " " +
                             std::to_string(height - static_cast<int>(frame->y + frame->height)) + " " +
                             std::to_string(static_cast<int>(frame->width)) + " " +
                             std::to_string(static_cast<int>(frame->height));
    if (line == *told) return;
    *told = line;
    say(line);
  });
  timer.start(50);
}

}  // namespace morvelt::ui
