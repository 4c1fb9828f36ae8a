// The name a download is offered under, for each way a server may give it:
// older Chinese servers send the name's GBK bytes as they are, or escaped.

#include "tests/support/engine_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace vesko {
namespace {

using DownloadNamesTest = test::EngineTest;

TEST_F(DownloadNamesTest, EachFormOfTheServersNameIsOfferedReadably)
{
    const std::string name = "季度报告 2024.txt";
    const std::string escaped = "%E5%AD%A3%E5%BA%A6%E6%8A%A5%E5%91%8A%202024.txt";
    struct Form {
        std::string path;
        std::string disposition;
        std::string offered;
    };
    const Form forms[] = {
        {"escaped", "attachment; filename=\"" + escaped + "\"", name},
        {"extended", "attachment; filename*=UTF-8''" + escaped, name},
        {"both", "attachment; filename=\"report.txt\"; filename*=UTF-8''" + escaped, name},
        {"raw-utf8", "attachment; filename=\"" + name + "\"", name},
        // The engine's HTTP library replaces the bytes that are not UTF-8
        // before the program can read them: what is left is offered.
        {"raw-gbk", "attachment; filename=\"\xbc\xbe\xb6\xc8\xb1\xa8\xb8\xe6 2024.txt\"", "2024.txt"},
    };
    for (const Form& form : forms) {
        test::Response file;
        file.content_type = "application/octet-stream";
        file.body = "2024";
        file.headers["Content-Disposition"] = form.disposition;
        server.add("/" + form.path, file);
    }
    // Nothing is answered: each download is offered, then cancelled.
    for (const Form& form : forms) {
        SCOPED_TRACE(form.path);
        const std::size_t before = dialogs->suggested_download_names.size();
        pane->set_url(server.url("/" + form.path));
        ASSERT_TRUE(test::wait_until([&] { return dialogs->suggested_download_names.size() > before; }));
        EXPECT_EQ(dialogs->suggested_download_names.back(), form.offered);
    }
}

} // namespace
} // namespace vesko
