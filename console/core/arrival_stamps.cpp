#include "console/core/arrival_stamps.h"

namespace klaviatura {

void ArrivalStamps::Saw(std::size_t waiting, std::int64_t nowMs) {
  if (waiting < noted_) {
    batches_.Clear();
    noted_ = 0;
  }
  if (waiting == noted_ || batches_.Full()) return;
  batches_.Push({waiting - noted_, nowMs});
  noted_ = waiting;
}

}  // namespace klaviatura
