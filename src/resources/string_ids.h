// The ids of the plug-in's string table (strings.inc), each named once beside what its string
// holds. A test checks the names against strings.inc: every named id, and every id of a named
// range, has its string there, and every string there is named or lies in a range.
#ifndef TAMARIND_RESOURCES_STRING_IDS_H_
#define TAMARIND_RESOURCES_STRING_IDS_H_

namespace tamarind {

// Texts of the plug-in's own.
constexpr unsigned kDataSourcePrefix = 100;     // "ODBC - ": before a data source's name
constexpr unsigned kCountQuestionString = 109;  // the record-count question, with a %lu
constexpr unsigned kCountCaptionString = 110;   // the record-count question's caption
constexpr unsigned kOdbcErrorPrefix = 111;      // "ODBC error: ": before a driver's message
constexpr unsigned kNeedDataText = 112;         // "Data required from application."
constexpr unsigned kInvalidHandleText = 113;    // "Invalid connection/statement handle."
constexpr unsigned kNoDiagnosticText = 114;     // "Error code unavailable."

// Settings kept as strings, so that a language module can change them.
constexpr unsigned kVarcharMemoLimit = 101;  // the VARCHAR length from which a column is a memo
constexpr unsigned kJoinOptionCountString = 102;  // how many join options there are
constexpr unsigned kReplacementCharacter = 104;   // replaces what an alias may not contain
constexpr unsigned kDbmsRBase = 105;              // "R:BASE": the DBMS name of R:BASE
constexpr unsigned kDbmsOracle = 106;             // "ORACLE": the DBMS name of Oracle

// Driver-name lists: module base names separated by ", "; a driver belongs to a list when its
// upper-cased base name occurs anywhere in the text.
constexpr unsigned kListFamily0 = 103;  // outer joins written with *= and =*
constexpr unsigned kListFamily2 = 107;  // outer joins as JOIN ... ON in the FROM clause
constexpr unsigned kListFamily1 = 115;  // Oracle drivers: outer joins written with (+)
constexpr unsigned kListJet = 117;      // the Jet (desktop database) drivers
constexpr unsigned kListSimba = 119;    // the Simba drivers
constexpr unsigned kListFamily4 = 120;  // Informix CLI drivers: the OUTER keyword

// Ranges: the first id; the string of entry i is first + i.
constexpr unsigned kJoinOptionCodeStrings = 200;         // join option i: its join type
constexpr unsigned kJoinOptionDescriptionStrings = 300;  // join option i: its description
constexpr unsigned kFamily0Operators = 400;  // link comparison by join type, driver family 0
constexpr unsigned kOtherOperators = 500;    // link comparison by join type, other families

}  // namespace tamarind

#endif  // TAMARIND_RESOURCES_STRING_IDS_H_
