// Internal to the Linux stand-in: reading a person's answers at the terminal and writing
// text to fit its width.
#ifndef TAMARIND_PLATFORM_POSIX_TERMINAL_INPUT_H_
#define TAMARIND_PLATFORM_POSIX_TERMINAL_INPUT_H_

#include <cstdio>
#include <string>

namespace tamarind::platform::posix {

enum class Answer {
  kLine,    // a line was typed (it may be empty: Enter alone)
  kEscape,  // Esc: the person cancels
  kEnd,     // the input ended (Ctrl-D on an empty line, or the end of a file or pipe)
};

// Reads one answer from `in`, echoing to `out`. On a terminal the keys are read one by one:
// printable characters are echoed, Backspace takes back a character, Ctrl-U the whole line,
// Enter ends the line, Esc (alone, not the start of an arrow or function key) cancels and
// Ctrl-D on an empty line ends the input; the terminal's own mode is restored before it
// returns. Elsewhere the input is read line by line, and a line that starts with the Esc
// character counts as Esc.
Answer ReadAnswer(FILE* in, FILE* out, std::string* line);

// The width of the terminal behind `out` in columns; 80 when it cannot be told.
int TerminalWidth(FILE* out);

// `text` broken into lines of at most `width` - 1 columns at blanks (a word longer than that
// stands alone on its line); existing line breaks are kept. Each line ends with "\n".
std::string Wrap(const std::string& text, int width);

}  // namespace tamarind::platform::posix

#endif  // TAMARIND_PLATFORM_POSIX_TERMINAL_INPUT_H_
