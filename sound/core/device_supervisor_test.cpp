// The device's supervisor, in the engine, against a simulated device in virtual time:
// opens that are slow, never come back or come back late, and streams lost to a
// server that freezes, disappears or restarts, in a tune or just as the tunes behind
// it are queued. One worker waits on a frozen server, never one per attempt; the
// tunes that could not be heard during the trouble are heard whole after it, and the
// next runs come at the usual delay.
#include "sound/core/device_supervisor.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sound/testing/engine_simulation.h"
#include "sound/testing/signal_analysis.h"

namespace klaviatura {
namespace {

using namespace engine_simulation;

TEST(DeviceSupervisor, EveryTuneAfterALossOrASlowOpenIsHeardInPlace) {
  const char* intro = kIntro;
  const char* click = kClick;
  const char* warning = kWarning;
  const char* premature = kPremature;
  const char* repeat = kRepeat;
  const Row rows[] = {
      {"a server that freezes for three seconds",
       {{warning, 10 * kMillisecond}, {intro, 4 * kSecond}},
       Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(500 * kMillisecond);
         s.freezeUntil = At(3500 * kMillisecond);
       }),
       1},
      {"a server that disappears and comes back",
       {{warning, 10 * kMillisecond}, {intro, 3 * kSecond}},
       Script([](SimulatedDeviceScript& s) {
         s.goneFrom = At(500 * kMillisecond);
         s.goneUntil = At(1500 * kMillisecond);
       }),
       1},

      // Opening happens on the worker; the engine goes on meanwhile.
      {.name = "a slow open: the first tune waits for it and is heard whole",
       .tunes = {{intro, 10 * kMillisecond}, {warning, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) { s.openTakes = 300 * kMillisecond; }),
       .mostOpens = 1},
      {.name = "an open that never comes back: one worker waits, nothing else is tried",
       .tunes = {{intro, 10 * kMillisecond}, {warning, 3 * kSecond}, {click, 3 * kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(Nanoseconds(0));
         s.freezeUntil = kNeverTime;
       }),
       .firstWholeRun = 3,
       .expectSilence = true,
       .mostOpens = 1},
      {.name = "an open that comes back after three seconds: the tune held meanwhile loses "
               "only its hopelessly late start",
       .tunes = {{premature, 10 * kMillisecond}, {warning, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(Nanoseconds(0));
         s.freezeUntil = At(3 * kSecond);
       }),
       .firstWholeRun = 1,
       .expectSkipped = true,
       .mostOpens = 2},
      {.name = "a tune played while the server is frozen is heard whole after the thaw",
       .tunes = {{click, 10 * kMillisecond}, {intro, 1500 * kMillisecond}, {warning, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(500 * kMillisecond);
         s.freezeUntil = At(3500 * kMillisecond);
       })},
      // The back-off grows while nothing is to sound; a tune asks at once (at most
      // every half second), so a server back after a long time is heard from the first
      // key on, not from the back-off's next turn seconds later.
      {.name = "a server gone for eleven seconds from the middle of a tune, the next tune "
               "half a second after it came back",
       .tunes = {{warning, 10 * kMillisecond}, {click, 10 * kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.goneFrom = At(500 * kMillisecond);
         s.goneUntil = At(12 * kSecond);
       }),
       .firstWholeRun = 1},
      {.name = "a server restarted in the middle of a tune",
       .tunes = {{warning, 10 * kMillisecond}, {intro, 3 * kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.goneFrom = At(500 * kMillisecond);
         s.goneUntil = At(800 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a server frozen for three seconds in the middle of a tune",
       .tunes = {{warning, 10 * kMillisecond}, {intro, 2 * kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(500 * kMillisecond);
         s.freezeUntil = At(3500 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      // A stream given up in a tune is opened again as soon as the server lets it, not
      // when the next tune comes: that tune pays neither the open nor a new stream's
      // start.
      {.name = "a server frozen for three seconds in the middle of a tune, its streams slow to "
               "open, the next tune long after the thaw",
       .tunes = {{warning, 10 * kMillisecond}, {intro, 2 * kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.openTakes = 30 * kMillisecond;
         s.freezeFrom = At(500 * kMillisecond);
         s.freezeUntil = At(3500 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a server frozen for ten seconds in the middle of a tune",
       .tunes = {{warning, 10 * kMillisecond}, {intro, 10 * kSecond}, {click, 700 * kMillisecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(500 * kMillisecond);
         s.freezeUntil = At(10500 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},

      // Trouble in a long tune that the next tunes are queued behind, on its run, after
      // the stream was given up: they sound at their ticks once the stream is back.
      {.name = "a server frozen for three seconds in a long tune, the click and the repeat "
               "tune queued behind it",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(1500 * kMillisecond);
         s.freezeUntil = At(4500 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a server restarted in a long tune, the click and the repeat tune queued behind it",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.goneFrom = At(1500 * kMillisecond);
         s.goneUntil = At(1540 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 1},
      {.name = "a server frozen in a long tune until after the click queued behind it was due",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(1500 * kMillisecond);
         s.freezeUntil = At(6800 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 3},

      // The same trouble begun shortly before or after the long tune's call returns (at
      // 5.52 s, its last note at 5.57 s), when the click and the repeat tune are already handed in
      // on its run: the stream is given up with them in it. Only the long tune may lose notes; the
      // two behind it are heard whole, late as the trouble makes them, and the next
      // run, once they have been heard, comes at the usual delay.
      {.name = "a server frozen for three seconds from half a second before the long tune's "
               "call returns, the click and the repeat tune queued behind it",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, 3 * kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(5000 * kMillisecond);
         s.freezeUntil = At(8000 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 3},
      {.name = "a server frozen for two seconds from just after the long tune's call returns",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, 3 * kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(5700 * kMillisecond);
         s.freezeUntil = At(7700 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 3},
      {.name = "a server frozen for ten seconds from half a second before the long tune's call "
               "returns",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, 8 * kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.freezeFrom = At(5000 * kMillisecond);
         s.freezeUntil = At(15000 * kMillisecond);
       }),
       .firstWholeRun = 3,
       .usualDelayFrom = 3},
      {.name = "a server restarted just after the long tune's call returns",
       .tunes = {{premature, 10 * kMillisecond},
                 {click, Nanoseconds(0), false, true},
                 {repeat, Nanoseconds(0), false, true},
                 {click, 3 * kSecond}},
       .script = Script([](SimulatedDeviceScript& s) {
         s.goneFrom = At(5700 * kMillisecond);
         s.goneUntil = At(6000 * kMillisecond);
       }),
       .firstWholeRun = 1,
       .usualDelayFrom = 3},
  };
  for (const Row& row : rows) ExpectEveryNoteInPlace(row);
}

}  // namespace
}  // namespace klaviatura
