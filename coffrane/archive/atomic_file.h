// The archive commands replace the IMG and the DIR through the platform's atomic save
// (platform/core/atomic_save.h). The extract still calls its clean-up by these names.
#pragma once

#include "platform/core/atomic_save.h"

namespace coffrane {

using platform::RemoveQuietly;

}  // namespace coffrane
