#pragma once

#include "browser/rules/error_page.h"

#include <glib.h>

namespace vesko {

// What kind of failure the engine's error for a page's load is.
LoadFailure classify_load_failure(const GError* error);

} // namespace vesko
