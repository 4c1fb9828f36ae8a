#pragma once

#include "browser/pane_dialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vesko::test {

// Answers the pane's dialogs from queues (nothing queued: cancelled) and
// records what it was asked.
class FakePaneDialogs : public PaneDialogs {
public:
    std::optional<SaveTarget> ask_save_target(Gtk::Window*, const std::string& folder,
                                              const std::string& suggested_name) override
    {
        folders_asked.push_back(folder);
        suggested_save_names.push_back(suggested_name);
        // Each call takes one queued answer. A queued nullopt cancels that call and leaves later
        // answers for later calls.
        return pop(save_answers);
    }
    std::optional<std::string> ask_download_target(Gtk::Window*, const std::string& folder,
                                                   const std::string& suggested_name) override
    {
        folders_asked.push_back(folder);
        suggested_download_names.push_back(suggested_name);
        // Runs before the answer is taken from the queue, so the hook can still queue one.
        if (while_asking)
            while_asking();
        return pop(download_answers);
    }
    Glib::RefPtr<Gtk::PageSetup> ask_page_setup(Gtk::Window*, const Glib::RefPtr<Gtk::PageSetup>&,
                                                const Glib::RefPtr<Gtk::PrintSettings>&) override
    {
        ++page_setups_asked;
        // The same answer is given on every call until the test changes it.
        return page_setup_answer;
    }
    void tell_failure(Gtk::Window*, const std::string& message) override { failures.push_back(message); }
    // No when nothing was set.
    bool confirm(Gtk::Window*, const std::string& question, const std::string&) override
    {
        questions.push_back(question);
        if (confirm_answers.empty())
            return false;
        const bool answer = confirm_answers.front();
        confirm_answers.pop_front();
        return answer;
    }
    // As if print_settings were chosen in the dialog, over what it proposed;
    // cancelled when there are none.
    std::optional<PrintChoice> ask_print(Gtk::Window*, const Glib::RefPtr<Gtk::PrintSettings>& proposed,
                                         const Glib::RefPtr<Gtk::PageSetup>& page_setup) override
    {
        ++prints_asked;
        if (!print_settings)
            return std::nullopt;
        // Starts from a copy of the proposed settings, or from empty ones when none were proposed.
        // Each key of print_settings then overwrites its match. With a and b proposed and
        // print_settings holding b, the result has a from the proposal and b from the test.
        auto chosen = proposed ? Glib::wrap(gtk_print_settings_copy(proposed->gobj())) : Gtk::PrintSettings::create();
        print_settings->setting_foreach(
            [&](const Glib::ustring& key, const Glib::ustring& value) { chosen->set(key, value); });
        // The page setup is passed through unchanged.
        return PrintChoice{chosen, page_setup};
    }

    // Runs while a download's target is asked for.
    std::function<void()> while_asking;
    std::deque<std::optional<SaveTarget>> save_answers;
    std::deque<std::optional<std::string>> download_answers;
    Glib::RefPtr<Gtk::PageSetup> page_setup_answer;
    Glib::RefPtr<Gtk::PrintSettings> print_settings;

    std::vector<std::string> suggested_save_names;
    std::vector<std::string> suggested_download_names;
    std::vector<std::string> folders_asked; // by the save and the download dialogs, in order
    std::vector<std::string> failures;
    std::vector<std::string> questions;
    std::deque<bool> confirm_answers;
    int page_setups_asked = 0;
    int prints_asked = 0;

private:
    template <class T>
    static std::optional<T> pop(std::deque<std::optional<T>>& queue)
    {
        // An empty queue means cancelled.
        if (queue.empty())
            return std::nullopt;
        auto answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

} // namespace vesko::test
