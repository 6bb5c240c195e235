// Display files; none is found until the display-files work lands.
#include "runtime/services/display_files.h"

namespace moki {

uint8_t DisplayFiles::ShowDisplayFile(const PString&, const PString&, bool) {
  return kNotFound;
}

}  // namespace moki
