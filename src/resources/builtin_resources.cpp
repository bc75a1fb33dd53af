// The plug-in's own string table and dialog templates, used whenever no language resource
// module is loaded.
#define TAMARIND_STRINGS_FILE "resources/strings.inc"
#include "resources/resource_data.h"

namespace tamarind::resources {

const ResourceTable kBuiltinResources = {kStrings, std::size(kStrings), kDialogs,
                                         std::size(kDialogs)};

}  // namespace tamarind::resources
