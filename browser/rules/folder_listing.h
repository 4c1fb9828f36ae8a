#pragma once

// The page that shows a folder of this machine: what it holds, in Chinese.

#include <cstdint>
#include <string>
#include <vector>

namespace vesko {

struct FolderEntry {
    std::string name;    // as shown (UTF-8)
    std::string address; // the entry's own address
    bool is_folder = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since 1970 (UTC)
};

struct FolderListing {
    std::string path;           // the folder as shown
    std::string parent_address; // empty at the top
    std::vector<FolderEntry> entries;
};

// A self-contained HTML document that runs no script and loads nothing: the
// folder's entries in a table, folders first, each group in the order a file
// manager sorts names ("第2章" before "第10章"), with sizes and the time of the
// last change in Chinese, in `time_zone` (a GLib identifier such as "+08:00";
// empty: the machine's).
std::string folder_listing_html(const FolderListing& listing, const std::string& time_zone = {});

// "2024年3月5日 14:07".
std::string listing_time_text(std::int64_t seconds, const std::string& time_zone = {});

} // namespace vesko
