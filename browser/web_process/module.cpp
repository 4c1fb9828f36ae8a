// The module the engine loads into each web process (never into the browser
// itself).

#include "browser/startup_marks.h"
#include "browser/web_process/parts.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    vesko::startup_mark("web process: module");
    vesko::web_process::start_memory_reducer(extension);
    vesko::web_process::start_frame_reports(extension);
}
