#pragma once

// Internal to browser/: the name a download is offered under.

#include <string>

typedef struct _WebKitDownload WebKitDownload;

namespace vesko {

// The name the server gives the download in its Content-Disposition, read as
// readable_disposition_name() says, else `suggested`, the engine's own
// proposal (from the address). Not yet made fit for a file.
std::string proposed_download_name(WebKitDownload* download, const std::string& suggested);

} // namespace vesko
