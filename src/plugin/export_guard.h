// The one catch-all of every export: no exception may cross into the host.
#ifndef TAMARIND_PLUGIN_EXPORT_GUARD_H_
#define TAMARIND_PLUGIN_EXPORT_GUARD_H_

#include <new>

#include "odbc/result_codes.h"

namespace tamarind {

// Runs `body` (which returns a PhysResult). Memory running out inside it answers 2; any
// other exception answers 7, the request could not be carried out.
template <typename Body>
PhysResult GuardExport(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kPhysOutOfMemory;
  } catch (...) {
    return kPhysCannotDo;
  }
}

}  // namespace tamarind

#endif  // TAMARIND_PLUGIN_EXPORT_GUARD_H_
