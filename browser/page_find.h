#pragma once

// Finding text in the page a pane shows, with no toolkit or engine in sight:
// the Find box asks, the pane's engine looks.

#include <sigc++/signal.h>

#include <string>

namespace vesko {

struct FindQuery {
    std::string text;
    bool whole_word = false;
    bool match_case = false;
    bool backwards = false; // towards the top of the page
    bool operator==(const FindQuery&) const = default;
};

class PageFind {
public:
    PageFind() = default;
    PageFind(const PageFind&) = delete;
    PageFind& operator=(const PageFind&) = delete;
    virtual ~PageFind() = default;

    // Looks for the next match after the current one, in the query's
    // direction, going round the page's end; the first time a query is asked,
    // from the selection or the page's start. Every match is highlighted, the
    // one found selected and scrolled into view. The answer comes later,
    // through signal_found(). An empty text finds nothing and asks nothing.
    virtual void find(const FindQuery& query) = 0;
    // The highlights go; the match found stays selected.
    virtual void end_find() = 0;

    // Answers each find: true when a match was found.
    sigc::signal<void(bool)>& signal_found() { return m_found; }

private:
    sigc::signal<void(bool)> m_found;
};

} // namespace vesko
