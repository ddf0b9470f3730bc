// The Console: the trainer's 80 x 25 colour text screen, its keyboard polled without
// waiting, and the warning beep. (The console subsystem completes this file; the
// operations below are the contract the trainer is written against.)
//
//   ClearScreen()                every cell a space in the current colour; cursor 1,1
//   MoveCursor(row, column)      1..25, 1..80, else "Illegal function call"
//   SetColour(foreground)        0..31 (16..31 blink), else "Illegal function call"
//   PrintText(text)              fit rule, then the characters; cursor after the last
//   PrintLine(text)              PrintText, then one line break
//   PrintSpaces(count)           count mod 80 spaces; negative writes nothing
//   PollKey() -> KeyString       at once: "" none waiting, 1 char, or 0 + extended code
//   Beep()                       WaitTuneIdle, then the bell
//
// Every operation's effect is on the display when it returns.
#pragma once
