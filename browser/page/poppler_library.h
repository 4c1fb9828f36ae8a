#pragma once

// Poppler, which only the print preview uses, opened with the first preview
// rather than with the program: linked in, it and the libraries it brings
// (NSS among them) were loaded and relocated before the program's first line
// on every start, about 8 ms, and their pages counted in every run's memory.

#include <poppler.h>

namespace vesko {

struct PopplerLibrary {
    decltype(&poppler_document_new_from_file) document_new_from_file;
    decltype(&poppler_document_get_n_pages) document_get_n_pages;
    decltype(&poppler_document_get_page) document_get_page;
    decltype(&poppler_page_get_size) page_get_size;
    decltype(&poppler_page_render) page_render;
};

// The library's calls, opened on first use and kept for the run; null when it
// cannot be opened, as when a document cannot be read.
const PopplerLibrary* poppler_library();

} // namespace vesko
