/*
 * Opens the poppler-glib library at run time and looks up the five calls the preview uses, filling
 * one PopplerLibrary kept for the run. poppler_library() tries this once.
 */
#include "browser/page/poppler_library.h"

#include <gmodule.h>

namespace vesko {

namespace {

// Sets the pointer only when the symbol is found and not null.
template <class Function>
bool find(GModule* module, const char* name, Function& function)
{
    gpointer symbol = nullptr;
    if (!g_module_symbol(module, name, &symbol) || !symbol)
        return false;
    function = reinterpret_cast<Function>(symbol);
    return true;
}

const PopplerLibrary* open_library()
{
    // Never closed: what it made may outlive any one preview.
    GModule* module = g_module_open(VESKO_POPPLER_GLIB_SONAME, static_cast<GModuleFlags>(G_MODULE_BIND_LOCAL));
    if (!module)
        return nullptr;
    // Handed out only when every lookup below succeeds; otherwise callers get null.
    static PopplerLibrary library;
    const bool found = find(module, "poppler_document_new_from_file", library.document_new_from_file) &&
                       find(module, "poppler_document_get_n_pages", library.document_get_n_pages) &&
                       find(module, "poppler_document_get_page", library.document_get_page) &&
                       find(module, "poppler_page_get_size", library.page_get_size) &&
                       find(module, "poppler_page_render", library.page_render);
    return found ? &library : nullptr;
}

} // namespace

const PopplerLibrary* poppler_library()
{
    // Initialised on the first call only, so a failed open stays null and is not retried.
    static const PopplerLibrary* const library = open_library();
    return library;
}

} // namespace vesko
