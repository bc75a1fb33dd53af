// Exports of stored-procedure parameters: the host's own copies of a data file's parameter
// list, edited in the parameter dialog and released again. Each one unpacks its arguments and
// forwards.
#include "plugin/export_guard.h"
#include "procedures/param_prompt.h"
#include "tamarind/host_records.h"

using tamarind::DataFile;
using tamarind::GuardExport;
using tamarind::HostSlot;
using tamarind::kPhysSuccess;
using tamarind::PhysResult;
using tamarind::ProcParamList;

extern "C" {

PhysResult TAMARIND_STDCALL SQLFetchTableParamInfo(DataFile* dataFile, ProcParamList** out,
                                                   HostSlot) {
  return GuardExport([&] { return tamarind::FetchTableParamInfo(*dataFile, out); });
}

PhysResult TAMARIND_STDCALL SQLPromptForTableParams(ProcParamList* list, ProcParamList** out,
                                                    HostSlot) {
  return GuardExport([&] { return tamarind::PromptForTableParams(list, out); });
}

PhysResult TAMARIND_STDCALL SQLFreeTableParamInfo(ProcParamList** list, HostSlot) {
  return GuardExport([&] {
    tamarind::FreeTableParamInfo(list);
    return kPhysSuccess;
  });
}

}  // extern "C"
