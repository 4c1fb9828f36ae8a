// Feeds arbitrary bytes, as a page from the network may have them, to the
// judgement of an unlabeled page's encoding and to the search for a declared
// one. The first byte says whether the rest is the whole page or its first
// bytes. Whatever the bytes, the answer is one of the encodings a page is
// read in, UTF-8 only for bytes that are UTF-8, and nothing only where
// nothing can tell yet.

#include "browser/rules/encoding_detection.h"
#include "browser/rules/text_encoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what, std::string_view bytes, const std::string& answer)
{
    std::fprintf(stderr, "encoding detection: %s (answer \"%s\", %zu bytes)\n", what, answer.c_str(), bytes.size());
    std::abort();
}

const std::set<std::string> readable = {
    "UTF-8",        "GB18030",      "Big5",         "Shift_JIS",    "EUC-JP",       "EUC-KR",
    "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254", "windows-1255",
    "windows-1256", "ISO-8859-2",   "ISO-8859-5",   "ISO-8859-6",   "ISO-8859-7",   "ISO-8859-8",
    "ISO-8859-8-I", "KOI8-R",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool complete = (data[0] & 1) != 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    (void)vesko::starts_with_byte_order_mark(bytes);
    const std::optional<std::string> declared = vesko::prescan_declared_encoding(bytes);
    // Only the first 1024 bytes are looked at for a declaration, and what is
    // found is a label in lower case, never empty.
    if (bytes.size() > 1024 && vesko::prescan_declared_encoding(bytes.substr(0, 1024)) != declared)
        fail("a declaration past the first 1024 bytes counted", bytes, declared.value_or(""));
    if (declared && (declared->empty() || std::any_of(declared->begin(), declared->end(),
                                                      [](char c) { return c >= 'A' && c <= 'Z'; })))
        fail("a declared label empty or not in lower case", bytes, *declared);
    (void)vesko::menu_encoding(declared.value_or(std::string(bytes.substr(0, 64))));

    const std::optional<std::string> answer = vesko::detect_page_encoding(bytes, complete);
    const bool non_ascii =
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    if (!answer) {
        if (non_ascii && complete)
            fail("no answer for a whole page beyond ASCII", bytes, "");
        return 0;
    }
    if (!non_ascii)
        fail("an answer for ASCII, which every encoding reads alike", bytes, *answer);
    if (!readable.count(*answer))
        fail("an encoding no page is read in", bytes, *answer);
    if (complete && (*answer == "UTF-8") != vesko::is_valid_utf8(bytes))
        fail("UTF-8 is the answer exactly where the bytes are UTF-8", bytes, *answer);
    return 0;
}
