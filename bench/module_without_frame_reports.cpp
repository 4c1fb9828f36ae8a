// The browser's web-process module without its frame reports, for
// frames_cost to compare the module with.

#include "browser/web_process/parts.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    vesko::web_process::start_memory_reducer(extension);
}
