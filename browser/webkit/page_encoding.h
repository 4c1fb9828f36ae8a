#pragma once

// Internal to browser/: how a page that does not say how its text is encoded
// (no charset in the HTTP header, no byte-order mark, no <meta> in its first
// 1024 bytes) is read, and the user's own choice from the page's menu.
//
// The engine decodes a page in its web process as the bytes arrive, and no
// call lets the program see them before it does: it reads an unlabeled page
// in the view's default encoding. So a page from the network is read first as
// GB18030, like the Chinese code page it was most likely written in, while
// the program looks at the bytes the engine has (as soon as the load commits,
// and at its end); where they say otherwise (UTF-8, Big5, Shift_JIS…), the
// page is read once more, in that encoding, as Firefox does with its
// detector. A posted form's answer is never read again by itself: that would
// send the form again. A page from a local file is judged by all its bytes
// before the engine opens it, which reading a file allows.

#include "browser/gobject_ptr.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vesko {

class PageEncoding {
public:
    // `reload(resend)` reads the page shown once more, as Refresh does; a
    // posted form goes again only where `resend` says so. `confirm_resend`
    // asks the user whether a posted form may go again.
    PageEncoding(WebKitWebView* view, std::function<void(bool resend)> reload,
                 std::function<bool()> confirm_resend);
    ~PageEncoding();
    PageEncoding(const PageEncoding&) = delete;
    PageEncoding& operator=(const PageEncoding&) = delete;

    // A navigation the engine goes on with: the address a form is posted to
    // is noted, for its answer is never read again by itself.
    void navigation(const std::string& address, bool posted);
    // The answer for the page's own document, before the engine reads it.
    void response(WebKitURIResponse* response);
    void committed();
    // The load has finished: `finish` tells the window so, now or once the
    // page's bytes have been judged; never, when the page is being read again
    // (that reading finishes in its place).
    void finished(std::function<void()> finish);
    // The load failed or was stopped (Stop): it is not read again.
    void failed();
    // The engine ends a reading stopped for the next one as it ends any load:
    // true once for that end, which is not the page's.
    bool take_stopped_reading();
    // The page may still be read again: until then its title may read wrong.
    bool may_read_again() const;

    // The user's choice: an encoding, or "" to go back to the automatic one.
    // The answer to a posted form is read again only if the user agrees,
    // since that sends the form again. Taken from the loop, once the menu
    // that offered it has gone.
    void choose_later(const std::string& encoding);
    bool automatic() const { return m_user_choice.empty(); }
    // Empty once the pane has gone: for what may outlive it, such as a menu.
    std::weak_ptr<PageEncoding*> token() const { return m_alive; }
    // Which of the menu's encodings the page shown is read in (GBK and GB2312
    // as GB18030, which reads them alike); "" where none or not known.
    std::string in_use() const { return m_in_use; }

private:
    struct Inquiry;
    void choose(const std::string& encoding);
    void inquire(bool complete);
    void judge(std::string_view bytes, bool complete);
    void read_again(const std::string& encoding, bool resend);
    // Reads the page again, the reading under way (if any) not the window's.
    void reload(bool resend);
    void release_finish();
    void set_default(const std::string& encoding);

    WebKitWebView* m_view;
    std::function<void(bool)> m_reload;
    std::function<bool()> m_confirm_resend;
    std::shared_ptr<PageEncoding*> m_alive; // inquiries answered after the pane has gone find it empty
    unsigned m_serial = 0;                  // of the page read: answers for another are dropped

    std::string m_address;        // of the page read
    std::string m_posted_address; // where the last form went
    std::string m_used;           // the encoding the engine reads the page in, when unlabeled
    bool m_undecided = false;     // unlabeled, and its bytes not judged yet
    bool m_reading_asked = false; // a reading of our own comes next
    std::string m_next_reading;   // in this encoding
    bool m_stopped_reading = false;
    std::function<void()> m_held_finish;
    std::string m_user_choice;                  // for m_address, kept through its Refreshes
    std::map<std::string, std::string> m_found; // what the bytes of pages already judged said
    std::string m_in_use;
};

} // namespace vesko
