/*
 * Turns successive counts of waiting bytes into timed batches whose sizes add up to noted_.
 */
#include "console/core/arrival_stamps.h"

namespace klaviatura {

void ArrivalStamps::Saw(std::size_t waiting, KeyTime now) {
  if (waiting < noted_) {
    batches_.Clear();
    noted_ = 0;
  }
  if (waiting == noted_ || batches_.Full()) return;
  batches_.Push({waiting - noted_, now});
  noted_ = waiting;
}

}  // namespace klaviatura
