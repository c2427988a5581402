// The application configuration, generated into the program at build time.
#pragma once

#include "desktop/app_config.h"

namespace quarn {

AppConfig build_app_config();

}  // namespace quarn
