// External programs; nothing runs until the external-programs work lands.
#include "runtime/shell/external_programs.h"

namespace moki {

void ExternalPrograms::RunExternal(const PString&) {}

}  // namespace moki
