#include "query/query_input.h"

namespace tamarind {

const Layout& LayoutOf(const QueryInput& query) {
  static const Layout kCompact = {", ", " AND ", " OR ", ") ", " ON ", ""};
  static const Layout kDisplay = {",\r\n    ", " AND\r\n    ", " OR\r\n    ", ")\r\n    ",
                                  " ON\r\n        ", "\r\n   "};
  return query.display ? kDisplay : kCompact;
}

}  // namespace tamarind
