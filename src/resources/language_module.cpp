// A language resource module, QRX4OD<LL>.dll: the plug-in's string table (or a translation of
// it, chosen with TAMARIND_STRINGS_FILE) and dialog templates, and the version function the
// plug-in checks before it uses the module. TAMARIND_RESOURCE_VERSION is the version the
// module reports; the plug-in accepts only 0x03000000.
#include <cstdint>

#include "resources/resource_data.h"

extern "C" {

__attribute__((visibility("default"))) uint32_t TAMARIND_WINAPI GetResDllVersion() {
  return TAMARIND_RESOURCE_VERSION;
}

__attribute__((visibility("default"))) extern const tamarind::resources::ResourceTable
    TamarindResourceTable;
const tamarind::resources::ResourceTable TamarindResourceTable = {
    kStrings, std::size(kStrings), kDialogs, std::size(kDialogs)};

}  // extern "C"
