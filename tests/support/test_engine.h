#pragma once

// The real engine as the engine and window fixtures set it up: dialogs the
// test answers, and the pane's addresses on a loopback server.

#include "browser/pane_addresses.h"
#include "browser/web_engine.h"
#include "tests/support/fake_pane_dialogs.h"
#include "tests/support/test_server.h"

#include <memory>

namespace vesko::test {

// The real engine, its dialogs answered by the test through `dialogs`.
inline std::unique_ptr<WebEngine> engine_with_fake_dialogs(FakePaneDialogs*& dialogs)
{
    auto owned = std::make_unique<FakePaneDialogs>();
    dialogs = owned.get();
    return std::make_unique<WebEngine>(std::move(owned));
}

// A pane's Home, Search and search query on the server instead of the internet.
inline PaneAddresses loopback_addresses(const TestServer& server)
{
    return {"", server.url("/home"), server.url("/search"), server.url("/search?q=")};
}

} // namespace vesko::test
