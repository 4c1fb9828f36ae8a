#include "browser/rules/library_messages.h"

#include <glib.h>

#include <optional>
#include <vector>

namespace vesko {

namespace {

// Each library's gettext domain, as its catalogue is named.
constexpr const char* catalogues[] = {"WebKitGTK-4.1", "libsoup-3.0", "glib-networking", "glib20", "gnutls30", "libc"};

// A message that one library writes around another's, whose reason is the
// last "%s" or, where the format ends without one, follows it.
struct Composed {
    const char* catalogue;
    const char* format;
};
constexpr Composed composed_messages[] = {
    {"glib20", "Error resolving “%s”: %s"},
    {"glib20", "Error opening file %s: %s"},
    {"glib20", "Could not connect to %s: "},
    {"glib-networking", "Peer failed to perform TLS handshake: %s"},
    {"glib-networking", "Error performing TLS handshake: %s"},
};

std::optional<std::string> whole_message(const std::string& message)
{
    for (const char* catalogue : catalogues) {
        const char* translated = g_dgettext(catalogue, message.c_str());
        if (message != translated)
            return translated;
    }
    return std::nullopt;
}

std::vector<std::string> split_at_placeholders(const std::string& format)
{
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    for (std::string::size_type at; (at = format.find("%s", start)) != std::string::npos; start = at + 2)
        pieces.push_back(format.substr(start, at - start));
    pieces.push_back(format.substr(start));
    return pieces;
}

// The texts the format's placeholders stood for in `message`, and what
// follows the format's end; nothing when the message is not of that format.
std::optional<std::vector<std::string>> arguments(const std::string& message, const std::string& format)
{
    const std::vector<std::string> pieces = split_at_placeholders(format);
    if (message.compare(0, pieces.front().size(), pieces.front()) != 0)
        return std::nullopt;
    std::vector<std::string> values;
    std::string::size_type at = pieces.front().size();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const bool last = i + 1 == pieces.size();
        const std::string::size_type end =
            last && pieces[i].empty() ? message.size() : message.find(pieces[i], at);
        if (end == std::string::npos)
            return std::nullopt;
        values.push_back(message.substr(at, end - at));
        at = end + pieces[i].size();
    }
    values.push_back(message.substr(at));
    return values;
}

std::string fill_in(const std::string& format, const std::vector<std::string>& values)
{
    const std::vector<std::string> pieces = split_at_placeholders(format);
    std::string out = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i)
        out += (i - 1 < values.size() ? values[i - 1] : std::string()) + pieces[i];
    return out;
}

} // namespace

std::string message_in_program_language(const std::string& message)
{
    if (message.empty())
        return message;
    if (std::optional<std::string> translated = whole_message(message))
        return *translated;
    for (const Composed& composed : composed_messages) {
        std::optional<std::vector<std::string>> values = arguments(message, composed.format);
        if (!values)
            continue;
        // The last value is the reason: the message's own text, with the
        // format's end (empty) or what followed it.
        std::string& reason = values->back().empty() && values->size() > 1 ? (*values)[values->size() - 2]
                                                                           : values->back();
        reason = message_in_program_language(reason);
        const std::string translated = g_dgettext(composed.catalogue, composed.format);
        // A translation that moves the placeholders about (%1$s) is not
        // filled in here; no catalogue on the machine has one.
        if (translated.find('$') != std::string::npos ||
            split_at_placeholders(translated).size() != split_at_placeholders(composed.format).size())
            return message;
        return fill_in(translated, *values) + values->back();
    }
    return message;
}

} // namespace vesko
