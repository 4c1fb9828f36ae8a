// A typed host name goes to https first and to http when no secure
// connection can be made, on the real engine. The servers are on 127.0.0.1,
// reached under made-up host names through a loopback proxy set on the
// test's own engine, which also trusts the TLS server's certificate for one
// of those names only.

#include "tests/support/engine_fixture.h"
#include "tests/support/loopback_proxy.h"
#include "tests/support/self_signed_certificate.h"

namespace vesko {
namespace {

class HttpsFirstTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        test::EngineTest::SetUp();
        probe::use_proxy(*pane, proxy.address());
        probe::trust_certificate_for_host(*pane, self_signed_pem, "secure.vesko.test");
        secure.add_page("/page", "<title>secure</title>");
        server.add_page("/page", "<title>plain</title>");
    }

    // The typed text's events: where the pane went, and where it ended.
    std::vector<std::string> navigations() const { return recorder->with_prefix("navigate "); }
    std::vector<std::string> completions() const { return recorder->with_prefix("complete "); }

    test::LoopbackProxy proxy;
    test::TestServer secure{self_signed_pem};
};

TEST_F(HttpsFirstTest, ATypedHostNameOpensOverHttpsWhereTlsAnswers)
{
    const std::string host = "secure.vesko.test:" + std::to_string(secure.port());
    ASSERT_TRUE(load(host + "/page"));
    EXPECT_TRUE(wait_for_title("secure"));
    EXPECT_EQ(completions(), std::vector<std::string>{"complete https://" + host + "/page"});
    EXPECT_EQ(navigations(), std::vector<std::string>{"navigate https://" + host + "/page"});
    // Only secure connections to the host: on a slow machine the engine may
    // open a second one (for the page's icon) while the first is busy.
    const std::vector<std::string> requests = proxy.requests();
    ASSERT_FALSE(requests.empty());
    for (const std::string& request : requests)
        EXPECT_EQ(request, "CONNECT " + host + " HTTP/1.1");
}

TEST_F(HttpsFirstTest, AfterASecureConnectionIsRefusedTheSameAddressOpensOverHttp)
{
    // As on the internet: nothing answers on port 443, the site is on 80.
    proxy.route("plain.vesko.test:443", 0);
    proxy.route("plain.vesko.test:80", server.port());
    ASSERT_TRUE(load("plain.vesko.test/page"));
    EXPECT_TRUE(wait_for_title("plain"));
    EXPECT_EQ(navigations(), (std::vector<std::string>{"navigate https://plain.vesko.test/page",
                                                       "navigate http://plain.vesko.test/page"}));
    // One Ready, for the page that opened.
    EXPECT_EQ(completions(), std::vector<std::string>{"complete http://plain.vesko.test/page"});
    EXPECT_EQ(server.request_count("/page"), 1);
}

TEST_F(HttpsFirstTest, ACertificateRefusedForTheNameAlsoFallsBackToHttpAndIsNeverShown)
{
    // The certificate is trusted for secure.vesko.test only.
    const std::string host = "other.vesko.test:" + std::to_string(secure.port());
    ASSERT_TRUE(load(host + "/page"));
    EXPECT_NE(probe::page_title(*pane), "secure");
    EXPECT_EQ(navigations(),
              (std::vector<std::string>{"navigate https://" + host + "/page", "navigate http://" + host + "/page"}));
    EXPECT_EQ(secure.request_count("/page"), 0);
}

TEST_F(HttpsFirstTest, ATypedSchemeIsObeyed)
{
    const std::string address = "http://plain.vesko.test:" + std::to_string(server.port()) + "/page";
    ASSERT_TRUE(load(address));
    EXPECT_EQ(navigations(), std::vector<std::string>{"navigate " + address});
    EXPECT_TRUE(wait_for_title("plain"));
}

} // namespace
} // namespace vesko
