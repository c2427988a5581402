// The interface's files, generated into the program at build time.
#pragma once

#include "desktop/assets.h"

namespace quarn {

const AssetTable& embedded_assets();

}  // namespace quarn
