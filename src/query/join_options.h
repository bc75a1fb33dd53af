// The list of join types the host offers the user when two tables are linked. It comes
// entirely from string resources (so a language resource module can translate it): string
// 102 holds the number of options, option i takes its code from string 200 + i and its
// description from string 300 + i.
#ifndef TAMARIND_QUERY_JOIN_OPTIONS_H_
#define TAMARIND_QUERY_JOIN_OPTIONS_H_

#include <cstdint>

#include "tamarind/host_records.h"

namespace tamarind {

// Option codes lie in strings 200 to 299 and descriptions in 300 to 399, so no resource
// module can describe more options than this; a larger count is cut to it, a negative one
// gives none.
constexpr uint16_t kMaxJoinOptions = 100;

// Sets *count from string 102 and fills the first *count elements of the host's array with
// entries allocated by the plug-in (release them with FreeJoinOptionInfo). An entry that
// cannot be allocated is left null and still counted. The array must have room for the
// count (8 with the plug-in's own resources).
void FetchJoinOptionInfo(JoinOptionEntry** entries, uint16_t* count);

// Releases the first `count` elements and sets them to null; null elements are skipped, so
// releasing twice is harmless.
void FreeJoinOptionInfo(JoinOptionEntry** entries, uint16_t count);

}  // namespace tamarind

#endif  // TAMARIND_QUERY_JOIN_OPTIONS_H_
