// Putting a query's five clause texts together: into the one-line statement the driver
// executes (compact layout, with the host's edit texts from QueryTextEdits), or, in text-only
// mode, into the text fields of the host's QueryTextParts (display layout), which the host
// shows between its own keyword fields.
//
// Sizing. The caller measures every clause text (ClauseLengths) and the assembly's allowance
// K (MeasureStatementAllowance), allocates from them (StatementSize, TextPartSizesFor) and
// passes the sizes back in; the assembly writes through ClauseText, so it never writes beyond
// a size it is given, and a text that would not fit (a measuring pass that was short) is
// refused with 7 rather than handed on cut.
#ifndef TAMARIND_QUERY_STATEMENT_ASSEMBLY_H_
#define TAMARIND_QUERY_STATEMENT_ASSEMBLY_H_

#include <cstddef>

#include "tamarind/host_records.h"

namespace tamarind {

struct QueryInput;

// The five clause texts of one query. Each is a terminated text; null counts as empty. The
// assembly removes trailing blanks from the three non-const texts, in place.
struct ClauseTexts {
  const char* selectList = nullptr;
  const char* fromText = nullptr;
  char* linkConditions = nullptr;
  char* selectionConditions = nullptr;
  char* orderByList = nullptr;  // without the ORDER BY keyword (BuildOrderBy)
};

// The measured lengths of the five texts (S, F, J, W, O), terminators not counted.
struct ClauseLengths {
  size_t selectList = 0;
  size_t fromText = 0;
  size_t linkConditions = 0;
  size_t selectionConditions = 0;
  size_t orderByList = 0;
};

// Sizes in bytes, terminator included, of the four text fields of QueryTextParts that the
// caller allocates in text-only mode; 0 means the field is not allocated and stays null.
struct TextPartSizes {
  size_t selectText = 0;
  size_t fromText = 0;
  size_t whereText = 0;
  size_t orderByText = 0;
};

// K: the room the assembly needs beyond the clause texts. Display layout (query.display):
// the lengths of "SELECT\r\n    ", "\r\nFROM\r\n    ", "\r\nWHERE\r\n    ", " AND\r\n    ",
// "\r\nORDER BY\r\n    " and " ASC". Compact layout: the lengths of "SELECT ", " FROM ",
// " WHERE ", " AND ", " ORDER BY " and " ASC", plus the length of every non-null edit text of
// query.edits (null edits count as none).
size_t MeasureStatementAllowance(const QueryInput& query);

// The statement buffer's size: S + F + J + W + O + K + 1 (saturating, so an impossible size
// makes the allocation fail rather than wrap).
size_t StatementSize(const ClauseLengths& lengths, size_t allowance);

// The text-only sizes: selectText S + K + 1, fromText F + K + 1, whereText J + W + K + 1 only
// when J or W is nonzero, orderByText O + K + 1 only when O is nonzero (saturating).
TextPartSizes TextPartSizesFor(const ClauseLengths& lengths, size_t allowance);

// Compact layout, whatever query.display says. After removing trailing blanks from the link
// conditions, selection conditions and ORDER BY list, writes into `statement`
// (`statementSize` bytes, written from its start):
//   "SELECT " select list " FROM " [fromPrefix] [FROM text unless omitGeneratedFrom]
//   [fromSuffix]
//   the WHERE part, when wherePrefix or whereSuffix is non-empty, or omitGeneratedWhere is 0
//   and a condition text is non-empty: " WHERE " [wherePrefix] [unless omitGeneratedWhere:
//   link conditions, " AND " when both are non-empty, selection conditions] [whereSuffix]
//   the ORDER BY part, when orderByPrefix or orderBySuffix is non-empty, or
//   omitGeneratedOrderBy is 0 and the list is non-empty: " ORDER BY " [orderByPrefix]
//   [the list unless omitGeneratedOrderBy] [orderBySuffix]
// and then turns every character with a code from 8 to 13 (backspace, tab, line feed,
// vertical tab, form feed, carriage return) outside the text literals into a blank, so that
// no line break of an edit text reaches the driver while a literal keeps the characters the
// host typed (a literal: from a quote to the next quote that is not doubled, nor behind a
// backslash where the connection's server takes one as an escape). Results: 0; 7 when `statement` is null or the text does not fit
// (never with a buffer of StatementSize bytes; the buffer then holds a cut text).
PhysResult AssembleStatement(const QueryInput& query, const ClauseTexts& texts, char* statement,
                             size_t statementSize);

// Display layout (text-only mode). The caller has allocated the fields of `parts` that
// `sizes` gives a size for (plug-in allocator) and set each to "". After removing trailing
// blanks as above: selectText receives the select list and fromText the FROM text. When a
// condition text is non-empty, whereText receives the link conditions, " AND\r\n    " when
// both are non-empty, and the selection conditions; when both are empty whereText is
// released and set to null. When the ORDER BY list is non-empty it is copied into
// orderByText. Edit texts are not used and the line breaks stay. Results: 0; 7 when a text
// has no field or does not fit in its size (never with TextPartSizesFor sizes).
PhysResult AssembleTextParts(const ClauseTexts& texts, QueryTextParts* parts,
                             const TextPartSizes& sizes);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_STATEMENT_ASSEMBLY_H_
