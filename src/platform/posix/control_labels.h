// Internal to the Linux stand-in: controls named as a person sees them, for the terminal
// front-end and for the notes about actions that were ignored.
#ifndef TAMARIND_PLATFORM_POSIX_CONTROL_LABELS_H_
#define TAMARIND_PLATFORM_POSIX_CONTROL_LABELS_H_

#include <string>

#include "platform/posix/resource_table.h"

namespace tamarind::platform::posix {

// A label as it is shown: "&&" shows '&', a single '&' only marks the access key.
std::string ShownLabel(const char* text);

// The name of control `id`: a button's own text; for an edit or a list box the static text
// that comes before it in the template (its label, which also gives it its access key),
// without a trailing colon; "control ID" when it has neither.
std::string ControlLabel(const resources::DialogTemplate& source, int id);

}  // namespace tamarind::platform::posix

#endif  // TAMARIND_PLATFORM_POSIX_CONTROL_LABELS_H_
