// How the reference host prints the rows of a report: an aligned table (the default) or CSV,
// and the progress of a long read.
//
// Table: a heading line, a rule, one line per row, columns two blanks apart, numbers aligned
// to the right, NULL shown as NULL; control characters in values (line breaks, tabs, escapes)
// become blanks and long text (memos) is cut to 60 characters with "...". The rows are kept
// until the end, to size the columns. CSV (RFC 4180 quoting, lines ended by a line feed): a
// heading line, then each row as it is read; a NULL is an empty field and an empty text is
// "", values are written whole.
#ifndef TAMARIND_TOOLS_HOST_ROW_OUTPUT_H_
#define TAMARIND_TOOLS_HOST_ROW_OUTPUT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host_values.h"

namespace tamarind::host {

class RowPrinter {
 public:
  RowPrinter(std::vector<std::string> headings, bool csv);

  // False once the output cannot be written any more (its reader has gone).
  bool Add(std::vector<Cell> row);
  // Prints what is still to be printed: the table, or nothing for CSV.
  void Finish();

 private:
  std::vector<std::string> headings_;
  bool csv_;
  std::vector<std::vector<std::string>> rows_;  // table: display texts
  std::vector<std::vector<bool>> rightAligned_;
};

// A count of rows read on stderr, redrawn in place, shown only when stderr is a terminal.
class Progress {
 public:
  explicit Progress(int32_t expected);  // expected rows, or 0 when not known
  ~Progress();                          // clears the line
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Row(uint32_t rowsRead);

 private:
  bool shown_;
  int32_t expected_;
  bool drawn_ = false;
};

// The number of characters of a UTF-8 text (its code points).
size_t CharacterCount(const std::string& text);

}  // namespace tamarind::host

#endif  // TAMARIND_TOOLS_HOST_ROW_OUTPUT_H_
