#pragma once

// A real pane in a window of its own, a loopback server, and a recorder of
// every event the pane raises, with what the pane's properties said at that
// moment.

#include "tests/support/pane_probe.h"
#include "app/browser_app.h"
#include "tests/support/fake_pane_dialogs.h"
#include "tests/support/main_loop.h"
#include "tests/support/test_engine.h"
#include "tests/support/test_server.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace vesko::test {

// PaneRecorder holds a reference to the pane, so it must be destroyed first. TearDown resets it
// before the pane.
class PaneRecorder {
public:
    explicit PaneRecorder(BrowserPane& pane) : m_pane(pane)
    {
        pane.signal_before_navigate().connect([this] { events.push_back("navigate " + m_pane.url()); });
        pane.signal_progress_change().connect([this](int p) { events.push_back("progress " + std::to_string(p)); });
        pane.signal_document_complete().connect([this] {
            events.push_back("complete " + m_pane.url());
            // completed counts every document_complete event; load() compares it with the count
            // before the load to spot a new one.
            ++completed;
        });
        pane.signal_status_text_change().connect([this] { events.push_back("status " + m_pane.status_text()); });
        pane.signal_title_change().connect([this] { events.push_back("title " + m_pane.caption()); });
        pane.signal_command_state_change().connect(
            [this](int c, int e) { events.push_back("command " + std::to_string(c) + " " + std::to_string(e)); });
    }

    // Events whose text starts with `prefix`.
    std::vector<std::string> with_prefix(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            // rfind(prefix, 0) == 0 is a starts-with test.
            if (e.rfind(prefix, 0) == 0)
                out.push_back(e);
        }
        return out;
    }
    bool has(const std::string& event) const
    {
        for (const std::string& e : events) {
            if (e == event)
                return true;
        }
        return false;
    }
    // Gives the position of the first exact match, or -1, so tests can compare the order of two
    // events.
    long index_of(const std::string& event) const
    {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i] == event)
                return static_cast<long>(i);
        }
        return -1;
    }

    std::vector<std::string> events;
    int completed = 0;

private:
    BrowserPane& m_pane;
};

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        engine = engine_with_fake_dialogs(dialogs);
        // Made as the Main window makes its pane, opening nothing.
        pane = engine_pane_factory(*engine, loopback_addresses(server))("");
        // Put online before anything loads.
        pane->set_offline(false);
        recorder = std::make_unique<PaneRecorder>(*pane);
        window.set_default_size(649, 447);
        window.add(pane->widget());
        pane->widget().show();
        // A failed assertion here stops the test before its body runs.
        ASSERT_TRUE(show_and_wait(window));
    }

    void TearDown() override
    {
        // Prints the log only on failure, and only if SetUp got as far as making the recorder.
        if (HasFailure() && recorder) {
            for (const std::string& e : recorder->events)
                std::cerr << "  event: " << e << "\n";
        }
        // Detaches the pane's widget first. The rest is reset in reverse order of creation: the
        // recorder before the pane, the pane before its engine.
        window.remove();
        recorder.reset();
        pane.reset();
        engine.reset();
    }

    // Opens the address and waits until the pane has reported it complete.
    bool load(const std::string& address)
    {
        // Counted before set_url, so only completions after this call count. It returns false if
        // there is none within 20 seconds, or if the pane is still loading.
        const int before = recorder->completed;
        pane->set_url(address);
        return wait_until([&] { return recorder->completed > before && !probe::is_loading(*pane); },
                          std::chrono::seconds(20));
    }

    bool wait_for_title(const std::string& title)
    {
        return wait_until([&] { return probe::page_title(*pane) == title; }, std::chrono::seconds(20));
    }

    // Empty when the page has no body or the script gives no value.
    std::string page_text() { return probe::evaluate(*pane, "document.body ? document.body.innerText : ''").value_or(""); }

    TestServer server;
    // Not owned here.
    FakePaneDialogs* dialogs = nullptr;
    std::unique_ptr<WebEngine> engine;
    std::unique_ptr<BrowserPane> pane;
    std::unique_ptr<PaneRecorder> recorder;
    Gtk::Window window;
};

} // namespace vesko::test
