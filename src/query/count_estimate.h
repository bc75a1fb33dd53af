// The record-count estimate: before the query runs, the plug-in asks the server how many
// records it will return and, above the host's warning threshold, lets the user stop.
#ifndef TAMARIND_QUERY_COUNT_ESTIMATE_H_
#define TAMARIND_QUERY_COUNT_ESTIMATE_H_

#include "tamarind/host_records.h"

namespace tamarind {

struct ClauseTexts;
struct ParameterList;
struct QueryInput;

// Runs the estimate when the host asks for it: not in text-only mode (query.display), and only
// with a HostOptions record (query.hostRecord and its hostOptions set) whose
// countEstimateEnabled is nonzero; otherwise returns 0 at once.
//
// The count statement is the query's compact statement (AssembleStatement, with the host's
// edit texts) with " COUNT(*) " for the SELECT list and no generated ORDER BY list; of
// `texts` only fromText, linkConditions and selectionConditions are used. It is executed on a
// statement of its own, allocated on query.connection->hdbc, directly or, when `parameters`
// holds entries, prepared with them bound (BindParameters). Column 1 of every row is added
// into an unsigned 32-bit sum, so a driver that returns several count rows gives their
// total. The wait cursor is shown while the server works.
//
// Above HostOptions.countWarningThreshold the user is asked (string 109 with the count as the
// question, string 110 as the caption, Yes and No); No gives 6. A string 109 that would make
// wsprintf read anything but the one count (a %s, a second conversion) is not used: the
// plug-in's own string 109 is shown instead. Otherwise every data file of
// the query with a QueryState gets estimatedCount, the sum's low 16 bits, and the result is 0.
//
// A problem on the way (no memory, a text that cannot be assembled, a failing ODBC call) skips
// the estimate quietly: 0, estimatedCount untouched, the statement dropped, nothing left
// allocated, the cursor restored. A failing BindParameters may have put its message in
// query.errorText.
PhysResult EstimateRecordCount(const QueryInput& query, const ClauseTexts& texts,
                               const ParameterList& parameters);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_COUNT_ESTIMATE_H_
