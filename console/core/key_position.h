// Which physical key was pressed, where the terminal says so: the key named by the
// character the US Latin layout types on it unshifted (the keyboard protocol's
// base-layout key), with the Shift and Caps Lock states of the moment.
#pragma once

namespace klaviatura {

enum class Shift : bool { kUp, kDown };
enum class CapsLock : bool { kOff, kOn };

struct KeyPosition {
  char32_t usKey = 0;
  Shift shift = Shift::kUp;
  CapsLock capsLock = CapsLock::kOff;
  friend bool operator==(const KeyPosition&, const KeyPosition&) = default;
};

}  // namespace klaviatura
