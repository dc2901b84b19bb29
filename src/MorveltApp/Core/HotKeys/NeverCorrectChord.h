#pragma once
// The never-correct chord is global only while an offer is open: after a hot-key correction
// of one word is shown, the chord (Ctrl+Alt+E unless the user chose another) is registered,
// and it is dropped as soon as the offer ends, so that the rest of the time the chord belongs
// to the application in front. It also keeps what the chord would act on. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "LayoutCore/CorrectionJournal.h"
#include "LayoutCore/ExceptionKey.h"
#include "MorveltApp/Core/HotKeys/HotkeyBinding.h"
#include "MorveltApp/Core/HotKeys/HotkeyCenter.h"

namespace morvelt::app {

class NeverCorrectChord {
 public:
  // The word the chord would keep from correction, and where it was corrected.
  struct Offer {
    layout::ExceptionKey key;
    std::string sample;  // the word as typed
    std::string scope;   // the application's id
    std::int32_t pid = 0;
    friend bool operator==(const Offer&, const Offer&) = default;
  };

  // The chord to arm, asked at every offer.
  using ChordProvider = std::function<HotkeyBinding()>;

  NeverCorrectChord(HotkeyCenter& center, ChordProvider chord) : center_(center), chord_(std::move(chord)) {}

  // The offer of a correction: only one with a scope and exactly one rule (one word changed,
  // not forced).
  [[nodiscard]] static std::optional<Offer> offerFor(const layout::AppliedCorrection* correction);

  // Closes any open offer, then opens the new one by registering the chord; the chord shown
  // with the offer, or nothing when there is no offer or the chord could not be registered.
  std::optional<HotkeyBinding> hold(std::optional<Offer> offer);
  // The open offer, handed over; the chord is released either way.
  std::optional<Offer> take();
  // Closes any offer and releases the chord.
  void release();
  // Another application came to the front (`pid`, or nothing when unknown): closes the offer
  // unless it is the offer's own application; whether it closed one.
  bool activated(std::optional<std::int32_t> pid);

  [[nodiscard]] const std::optional<Offer>& offer() const noexcept { return offer_; }

 private:
  HotkeyCenter& center_;
  ChordProvider chord_;
  std::optional<Offer> offer_;
};

}  // namespace morvelt::app
