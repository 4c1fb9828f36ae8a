#pragma once

#include <map>
#include <optional>
#include <string>

namespace vesko {

// Typed host names being tried over https, each with the http address to
// open instead should no secure connection be made. One list for the whole
// engine: the window that bears a target name, not the pane that was asked,
// loads an address opened in it.
class HttpsFirstTries {
public:
    void add(const std::string& https_address, const std::string& http_address);
    // A load of `address` could not connect: its http address when it was a
    // try, which then ends.
    std::optional<std::string> fall_back(const std::string& address);
    // A load of `address` has connected, or failed in a way http would too.
    void end(const std::string& address);

private:
    std::map<std::string, std::string> m_tries; // by comparable https address
};

// An address as the engine reports it after loading: scheme and host in
// lower case, the host in its ASCII (IDNA) form, "/" for an empty path.
std::string comparable_address(const std::string& address);

} // namespace vesko
