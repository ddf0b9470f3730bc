// How a wrong key is told apart from the typical beginner's mistakes. Both tests work
// on code page 866 codes: `expectedCode` is the next character of the text, and
// `typedCode` the first character of the key string (0 for a key that produces no
// character).
#pragma once

namespace klaviatura {

inline constexpr int kBlankCode = 32;

// The key was typed in the other keyboard layout: a Russian letter (or one of the
// box-drawing characters lying among them, 128..243) was expected and a Latin letter
// or one of [ \ ] ^ _ ` (65..122) typed; or a character 65..126 was expected and one
// of 124..243 typed. Code 123 typed is neither; the ranges are the trainer's own and
// deliberately lopsided (124..127 typed for an expected Latin letter count too).
constexpr bool IsWrongAlphabet(int expectedCode, int typedCode) {
  const bool russianExpected = expectedCode > 127 && expectedCode < 244;
  const bool latinTyped = typedCode > 64 && typedCode < 123;
  const bool latinExpected = expectedCode > 64 && expectedCode < 127;
  const bool russianTyped = typedCode > 123 && typedCode < 244;
  return (russianExpected && latinTyped) || (latinExpected && russianTyped);
}

// A blank was expected and something else typed. Never true together with
// IsWrongAlphabet, since a blank is below 64.
constexpr bool IsMissingSpace(int expectedCode) { return expectedCode == kBlankCode; }

}  // namespace klaviatura
