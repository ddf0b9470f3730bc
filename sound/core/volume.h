// The loudness of the tunes as a person hears it: a level from 0 to 100 on the curve of
// the desktop's volume sliders, the amplitude (level / 100) cubed. Equal steps of the
// level are heard as roughly equal steps of loudness: 100 is the full level exactly,
// 90 is 2.7 dB below it, 50 is 18 dB below, 20 is 42 dB below, 0 is silence.
#pragma once

#include <optional>

namespace klaviatura {

class Volume {
 public:
  static constexpr int kFullLevel = 100;

  // Full volume: the trainer as it sounds without a volume setting.
  constexpr Volume() = default;

  // The volume at `level`, or nothing when it is outside 0..100.
  static constexpr std::optional<Volume> AtLevel(int level) {
    if (level < 0 || level > kFullLevel) return std::nullopt;
    return Volume(level);
  }

  constexpr int Level() const { return level_; }

  // The factor every sample is scaled by: exactly 1 at 100 and 0 at 0.
  constexpr double Gain() const {
    const double fraction = static_cast<double>(level_) / kFullLevel;
    return fraction * fraction * fraction;
  }

  friend constexpr bool operator==(Volume, Volume) = default;

 private:
  constexpr explicit Volume(int level) : level_(level) {}

  int level_ = kFullLevel;
};

}  // namespace klaviatura
