/*
 * Turns a FolderListing into the page for a local folder. The page uses the same script-free
 * policy as the error page, with the escaped path as both title and heading, and a link upward
 * when a parent is given. An empty folder ends after one sentence. Otherwise the entries pass
 * through sorted(), and each row links to its address, marks folders with a slash, shows a size
 * only for files, and formats the time in one zone resolved for the whole table.
 */
#include "browser/rules/folder_listing.h"

#include "browser/gobject_ptr.h"
#include "browser/rules/download_progress.h"
#include "browser/rules/error_page.h"

#include <glib.h>

#include <algorithm>

namespace vesko {

namespace {

using GTimeZonePtr = std::unique_ptr<GTimeZone, CFree<g_time_zone_unref>>;
using GDateTimePtr = std::unique_ptr<GDateTime, CFree<g_date_time_unref>>;

// An empty identifier, or one GLib cannot parse, falls back to the machine's local zone.
GTimeZonePtr time_zone_named(const std::string& identifier)
{
    if (!identifier.empty()) {
        if (GTimeZone* zone = g_time_zone_new_identifier(identifier.c_str()))
            return GTimeZonePtr(zone);
    }
    return GTimeZonePtr(g_time_zone_new_local());
}

// Points into the caller's entries rather than copying them, so the listing must outlive the
// sorted vector.
struct SortedEntry {
    const FolderEntry* entry;
    std::string key;
};

// Keys from g_utf8_collate_key_for_filename compare in plain byte order, which puts "第2章" before
// "第10章". Folders come first, then files, each group ordered by key. stable_sort keeps entries
// with equal keys in their given order.
std::vector<SortedEntry> sorted(const std::vector<FolderEntry>& entries)
{
    std::vector<SortedEntry> out;
    out.reserve(entries.size());
    for (const FolderEntry& entry : entries)
        out.push_back({&entry, GCharPtr(g_utf8_collate_key_for_filename(entry.name.c_str(), -1)).get()});
    std::stable_sort(out.begin(), out.end(), [](const SortedEntry& a, const SortedEntry& b) {
        if (a.entry->is_folder != b.entry->is_folder)
            return a.entry->is_folder;
        return a.key < b.key;
    });
    return out;
}

// A time outside GDateTime's range makes either step return null. The cell is then left empty
// rather than showing a wrong date.
std::string time_text(std::int64_t seconds, GTimeZone* zone)
{
    const GDateTimePtr utc(g_date_time_new_from_unix_utc(seconds));
    if (!utc)
        return {};
    const GDateTimePtr local(g_date_time_to_timezone(utc.get(), zone));
    if (!local)
        return {};
    return GCharPtr(g_date_time_format(local.get(), "%Y年%-m月%-d日 %H:%M")).get();
}

} // namespace

std::string listing_time_text(std::int64_t seconds, const std::string& time_zone)
{
    return time_text(seconds, time_zone_named(time_zone).get());
}

std::string folder_listing_html(const FolderListing& listing, const std::string& time_zone)
{
    const std::string title = html_escape(listing.path) + " 的内容";
    std::string html;
    html += "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
            "<title>";
    html += title;
    html += "</title><style>"
            "body{font-family:sans-serif;margin:1.5em 2em;color:#222;background:#fff}"
            "h1{font-size:1.3em;margin:0 0 .8em;word-break:break-all}"
            "table{border-collapse:collapse}"
            "th{text-align:left;font-weight:normal;color:#555;border-bottom:1px solid #ccc}"
            "th,td{padding:.2em 1.5em .2em 0;vertical-align:top}"
            "td.size,td.time{white-space:nowrap}td.size{text-align:right}"
            "a{text-decoration:none}a:hover{text-decoration:underline}"
            "</style></head><body><h1>";
    html += title;
    html += "</h1>";
    if (!listing.parent_address.empty()) {
        html += "<p><a href=\"";
        html += html_escape(listing.parent_address);
        html += "\">上一级文件夹</a></p>";
    }
    if (listing.entries.empty()) {
        html += "<p>此文件夹是空的。</p></body></html>";
        return html;
    }
    // Looked up once here and shared by every row.
    const GTimeZonePtr zone = time_zone_named(time_zone);
    html += "<table><thead><tr><th>名称</th><th>大小</th><th>修改时间</th></tr></thead><tbody>";
    for (const SortedEntry& sorted_entry : sorted(listing.entries)) {
        const FolderEntry& entry = *sorted_entry.entry;
        html += "<tr><td><a href=\"";
        html += html_escape(entry.address);
        html += "\">";
        html += html_escape(entry.name);
        if (entry.is_folder)
            html += "/";
        html += "</a></td><td class=\"size\">";
        if (!entry.is_folder)
            html += size_text(entry.size);
        html += "</td><td class=\"time\">";
        html += time_text(entry.modified, zone.get());
        html += "</td></tr>";
    }
    html += "</tbody></table></body></html>";
    return html;
}

} // namespace vesko
