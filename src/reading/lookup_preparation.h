// Lookup mode of the query export: the query is built but not executed; each data file keeps
// what a matching-record lookup (lookup.h) runs again: the whole statement, the qualified key
// column of the index the host chose and that key field's descriptor, and copies of the
// statement's bound parameters.
#ifndef TAMARIND_READING_LOOKUP_PREPARATION_H_
#define TAMARIND_READING_LOOKUP_PREPARATION_H_

#include "tamarind/host_records.h"

namespace tamarind {

struct QueryCall;

// Builds the call's SELECT (BuildQuery) and prepares every table for lookups: its sqlText
// becomes the statement (empty in text-only mode, where the host's QueryTextParts receive the
// texts), its QueryState the lookup prefix (qualifier, ".", the quoted name of the first key
// field of the chosen index: IndexInfo::secondIndex when useSecondChoice is set, else
// chosenIndex), a copy of that field's descriptor (name null, word8 0) and copies of the
// parameters; then, unless in text-only mode, the profile's row limit. Results: those of
// BuildQuery; 7 when a table has no IndexInfo or its chosen index or key field does not
// exist, or the prefix does not fit its 255-byte area; 2 out of memory. Every failure
// releases the QueryState of every table, and in text-only mode leaves no string in the
// host's QueryTextParts.
PhysResult BuildLookupQuery(const QueryCall& call);

}  // namespace tamarind

#endif  // TAMARIND_READING_LOOKUP_PREPARATION_H_
