// The web look-ups: the HTTP client against a loopback server, the sources
// file, the page readers on fixture pages, and the look-up worker.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include "LoopbackServer.h"
#include "assistants/AssistantTestUtil.h"
#include "support/TestSupport.h"
#include "thesaurus/FetchData.h"
#include "thesaurus/HTTPClient.h"
#include "thesaurus/WebSources.h"

namespace {

using Reply = twtest::LoopbackServer::Reply;

Reply page(const std::string& body)
{
    Reply r;
    r.headers = "Content-Type: text/html\r\n";
    r.body = body;
    return r;
}

CHTTPClient::Limits quickLimits()
{
    CHTTPClient::Limits l;
    l.connectTimeoutMs = 30000;
    l.lowSpeedTimeS = 1;
    l.totalTimeoutMs = 60000;
    l.maxBytes = 64 * 1024;
    return l;
}

// For a look-up that must succeed: no time limit a busy machine could reach.
CHTTPClient::Limits patientLimits()
{
    CHTTPClient::Limits l = quickLimits();
    l.lowSpeedTimeS = 3600;
    l.totalTimeoutMs = 3600 * 1000;
    return l;
}

TEST(SplitUrl, SchemeHostPortAndPath)
{
    const struct { const char* address; const char* scheme; const char* host; int port; const char* path; } cases[] = {
        {"h/a/b", "http", "h", 80, "/a/b"},
        {"https://h:8443/x", "https", "h", 8443, "/x"},
        {"https://h", "https", "h", 443, ""},
        {"HTTPS://h/p?q=1", "HTTPS", "h", 443, "/p?q=1"},   // the scheme in capitals is still secure
        {"http://127.0.0.1:8080/w?x=a:b", "http", "127.0.0.1", 8080, "/w?x=a:b"},
        {"ftp://h/x", "ftp", "h", 80, "/x"},
    };
    for (const auto& c : cases) {
        const SplitAddress a = SplitUrl(QString::fromLatin1(c.address));
        EXPECT_EQ(a.scheme, QString::fromLatin1(c.scheme)) << c.address;
        EXPECT_EQ(a.host, QString::fromLatin1(c.host)) << c.address;
        EXPECT_EQ(a.port, c.port) << c.address;
        EXPECT_EQ(a.path, QString::fromLatin1(c.path)) << c.address;
    }
}

TEST(HttpClient, ReadsABodyThatArrivesInPiecesWhole)
{
    twtest::LoopbackServer server;
    std::string body;
    for (int i = 0; i < 40000; ++i)
        body += char('a' + i % 26);
    Reply r = page(body);
    r.pieceSize = 16384;
    r.delayBetweenMs = 20;
    server.setReply("/big", r);
    CHTTPClient client;
    client.m_Limits = patientLimits();
    ASSERT_TRUE(client.Get(QString::fromStdString(server.base() + "/big"), QStringLiteral("Tamblewick/1.0 test")));
    EXPECT_EQ(client.m_ResponseText, body);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].agent, "Tamblewick/1.0 test");
}

// A proxy of the environment (here one that is not there) is never asked for
// this machine, also not when the environment's own list names other hosts.
TEST(HttpClient, LookUpsOnThisMachinePassNoProxy)
{
    twtest::LoopbackServer server;
    server.setDefaultReply(page("<html>mill</html>"));
    const char* names[] = {"http_proxy", "all_proxy", "no_proxy"};
    std::string old[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        had[i] = v != nullptr;
        old[i] = v ? v : "";
    }
    setenv("http_proxy", "http://127.0.0.1:9", 1);
    setenv("all_proxy", "http://127.0.0.1:9", 1);
    setenv("no_proxy", "example.org", 1);
    const std::string port = server.base().substr(server.base().rfind(':'));
    for (const std::string base : {server.base(), "http://localhost" + port}) {
        CHTTPClient client;
        client.m_Limits = patientLimits();
        EXPECT_TRUE(client.Get(QString::fromStdString(base + "/w"), QStringLiteral("Tamblewick/1.0")))
            << base << ": " << client.m_LastError;
    }
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], old[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HttpClient, FailedAnswersGiveAnEmptyPageWithinTheTimeOuts)
{
    twtest::LoopbackServer server;
    Reply oversized = page(std::string(100 * 1024, 'x'));
    Reply oversizedUnannounced = oversized;
    oversizedUnannounced.sendLength = false;
    oversizedUnannounced.pieceSize = 8192;
    Reply slow = page(std::string(200, 'x'));
    slow.pieceSize = 1;
    slow.delayBetweenMs = 1500;
    Reply silent;
    silent.silent = true;
    Reply cut = page(std::string(5000, 'x'));
    cut.cutAt = 100;
    Reply serverError = page("<html>Internal error</html>");
    serverError.status = 500;
    Reply notFound = page("<html>No such page</html>");
    notFound.status = 404;
    const struct { const char* path; Reply reply; } cases[] = {
        {"/oversized", oversized}, {"/oversized-unannounced", oversizedUnannounced}, {"/slow", slow},
        {"/silent", silent}, {"/cut", cut}, {"/500", serverError}, {"/404", notFound},
    };
    for (const auto& c : cases)
        server.setReply(c.path, c.reply);
    for (const auto& c : cases) {
        CHTTPClient client;
        client.m_Limits = quickLimits();
        EXPECT_FALSE(client.Get(QString::fromStdString(server.base() + c.path), QStringLiteral("t"))) << c.path;
        EXPECT_TRUE(client.m_ResponseText.empty()) << c.path;
        EXPECT_FALSE(client.m_LastError.empty()) << c.path;
    }
}

TEST(HttpClient, AnAttachmentIsReadAsTextAndNoFileIsWritten)
{
    twtest::TempDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    twtest::LoopbackServer server;
    Reply r = page("word list");
    r.headers = "Content-Type: application/octet-stream\r\n"
                "Content-Disposition: attachment; filename=\"../../evil.txt\";\r\n";
    server.setReply("/file", r);
    CHTTPClient client;
    client.m_Limits = patientLimits();
    EXPECT_TRUE(client.Get(QString::fromStdString(server.base() + "/file"), QStringLiteral("t")));
    EXPECT_EQ(client.m_ResponseText, "word list");
    QDir::setCurrent(old);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/../../evil.txt"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/../evil.txt"));
}

TEST(HttpClient, RefusesOtherSchemesAndControlCharacters)
{
    for (const char* address : {"file:///etc/passwd", "ftp://127.0.0.1/x", "http://127.0.0.1/a\nb", "http:///x"}) {
        CHTTPClient client;
        client.m_Limits = quickLimits();
        EXPECT_FALSE(client.Get(QString::fromLatin1(address), QStringLiteral("t"))) << address;
        EXPECT_TRUE(client.m_ResponseText.empty());
    }
}

TEST(HttpClient, ASchemeInCapitalsStillSpeaksTls)
{
    // The loopback server speaks plain HTTP: a TLS greeting is no request line, and the
    // certificate check never passes, so nothing is read.
    twtest::LoopbackServer server;
    server.setDefaultReply(page("plain text"));
    for (const char* scheme : {"HTTPS", "https", "Https"}) {
        CHTTPClient client;
        client.m_Limits = quickLimits();
        client.m_Limits.connectTimeoutMs = 1000;   // the handshake never ends: no need to wait it out
        const std::string address = server.base().replace(0, 4, scheme) + "/x";
        EXPECT_FALSE(client.Get(QString::fromStdString(address), QStringLiteral("t"))) << address;
        EXPECT_TRUE(client.m_ResponseText.empty()) << address;
    }
    for (const auto& r : server.requests())
        EXPECT_NE(r.target, "/x") << "a plain GET reached the server";
}

TEST(HttpClient, StopEndsASilentTransferQuickly)
{
    twtest::LoopbackServer server;
    Reply silent;
    silent.silent = true;
    server.setDefaultReply(silent);
    CHTTPClient client;
    client.m_Limits.lowSpeedTimeS = 3600;
    // Stopped once the server has the request: the transfer ends by the stop,
    // not by a time-out of its own.
    client.m_ShouldStop = [&server] { return !server.requests().empty(); };
    EXPECT_FALSE(client.Get(QString::fromStdString(server.base() + "/x"), QStringLiteral("t")));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_NE(client.m_LastError.find("abort"), std::string::npos) << client.m_LastError;
}

TEST(WebSources, ReadsSectionsKeysAndEscapes)
{
    WebSourceConfig c;
    QString error;
    ASSERT_TRUE(c.Parse("# sources\r\n[agents]\r\ndefault=Tamblewick/1.0\r\n\n[mode1]\n  address=https://x/?q=\n"
                        "head=<b>\\n\\t\\\\=\nempty=\n",
                        &error))
        << error.toStdString();
    EXPECT_EQ(c.Agent("default"), "Tamblewick/1.0");
    EXPECT_EQ(c.Address(1), "https://x/?q=");
    EXPECT_EQ(c.Marker(1, "head"), "<b>\n\t\\=");
    EXPECT_EQ(c.Marker(1, "empty"), "");
    EXPECT_EQ(c.Marker(2, "head"), "");

    const struct { const char* text; const char* reason; } bad[] = {
        {"key=value\n", "line 1: a key before the first section"},
        {"[mode1]\njust text\n", "line 2: expected key=value"},
        {"[mode1]\n=value\n", "line 2: expected key=value"},
        {"[]\n", "line 1: a section name must stand between [ and ]"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(c.Parse(b.text, &error)) << b.text;
        EXPECT_EQ(error.toStdString(), b.reason);
        EXPECT_TRUE(c.IsEmpty());
    }
}

TEST(WebSources, UnscramblingKeepsEveryByte)
{
    EXPECT_EQ(UnscrambleStringA(""), "");
    EXPECT_EQ(UnscrambleString(""), "");
    const std::string bytes("a\0\xE9\xFF", 4);
    EXPECT_EQ(UnscrambleStringA(bytes), bytes);
    EXPECT_EQ(UnscrambleString("caf\xE9"), QStringLiteral("caf\u00E9"));
}

TEST(WebSources, TheWordIsPercentEncoded)
{
    const struct { std::string word; const char* blank; const char* encoded; } cases[] = {
        {"a/b?c&d#e", "%20", "a%2Fb%3Fc%26d%23e"},
        {"ice cream", "_", "ice_cream"},
        {"ice cream", "%20", "ice%20cream"},
        {"caf\xE9", "%20", "caf%C3%A9"},   // the UTF-8 of the Windows-1252 letter
        {"100%", "%20", "100%25"},
        {"n\x96" "a", "%20", "n%E2%80%93a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeWordForAddress(c.word, QString::fromLatin1(c.blank)), QString::fromLatin1(c.encoded)) << c.word;
    EXPECT_FALSE(EncodeWordForAddress("a\nb", "%20"));
    EXPECT_FALSE(EncodeWordForAddress(std::string("a\0b", 3), "%20"));
}

} // namespace
