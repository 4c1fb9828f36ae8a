#pragma once

// Names proposed for the files the user saves: made from a page title or a
// server's suggestion, they keep everything a file name may hold, and fit the
// file system with room for our extension and the temporary file written
// beside them. Pure rules, no GTK.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vesko {

// The most a file name may take on Linux file systems, in bytes.
inline constexpr std::size_t max_file_name_bytes = 255;
// What a proposed name leaves free of that: an extension of ours and the
// suffix g_file_set_contents() gives the temporary file beside it.
inline constexpr std::size_t file_name_reserve_bytes = 16;

// A name for saving, made from a page title: the whole title, with each run of
// characters no file name may hold (here or on the systems it may be copied
// to) as one "_", white space folded to single spaces, no dot or space
// leading, cut at a character only where it would not fit; "网页" when nothing
// is left. No extension is added.
std::string file_name_from_title(const std::string& title);

// A name for a download, from the name its server or address suggests: the
// same rules, but a name that must be cut keeps its extension; "下载" when
// nothing is left.
std::string file_name_for_download(const std::string& suggested);

// The file name a server's Content-Disposition gives (its filename
// parameter, unquoted), as text: a name that is not valid UTF-8 is read as
// GB18030, as older Chinese servers send it; one in ASCII with %-escapes is
// decoded where that makes valid UTF-8; of one that holds U+FFFD, the mark of
// bytes lost on the way, the ASCII is kept; anything else is kept as it is.
std::string readable_disposition_name(std::string_view value);

// `name` with `extension` (".mht", say): one of the `ours` extensions that
// `name` ends with is replaced, any other ending is kept and the extension is
// added after it ("Python 3.11.2 documentation" stays whole).
std::string with_extension(const std::string& name, std::string_view extension,
                           std::span<const std::string_view> ours);

// At most `limit` bytes of `text`, cut between characters and with no space
// left at the end.
std::string cut_to_bytes(const std::string& text, std::size_t limit);

} // namespace vesko
