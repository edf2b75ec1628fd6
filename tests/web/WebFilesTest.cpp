#include "server/http/WebFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace sabora::server {
namespace {

namespace fs = std::filesystem;

// app/ is the served folder; secret.txt and outside/ lie beside it, out of reach.
class WebFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_top = fs::temp_directory_path() /
                ("sabora-webfiles-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_top / "app" / "sub");
        fs::create_directories(m_top / "app" / "empty");
        fs::create_directories(m_top / "outside");
        write("app/index.html", "<!doctype html>");
        write("app/sabora.wasm", std::string("\0asm", 4));
        write("app/sabora.js", "var Module;");
        write("app/page.js", "'use strict';");
        write("app/a b.txt", "spaced");
        write("app/sub/index.html", "sub index");
        write("app/.hidden", "hidden");
        write("app/DATA.BIN", "bytes");
        write("secret.txt", "secret");
        write("outside/secret.txt", "outside secret");
        fs::create_symlink(m_top / "secret.txt", m_top / "app" / "link-out");
        fs::create_directory_symlink(m_top / "outside", m_top / "app" / "link-dir");
        fs::create_symlink(m_top / "app" / "sabora.js", m_top / "app" / "link-in.js");
    }
    void TearDown() override { fs::remove_all(m_top); }

    void write(const std::string& relative, const std::string& content) {
        std::ofstream(m_top / relative, std::ios::binary) << content;
    }

    fs::path m_top;
};

TEST_F(WebFilesTest, ServesTheAppsFilesWithTheirTypes) {
    const WebFiles files(m_top / "app");
    struct Case {
        const char* path;
        const char* body;
        const char* type;
    };
    const Case cases[] = {
        {"/app/", "<!doctype html>", "text/html; charset=utf-8"},
        {"/app/index.html", "<!doctype html>", "text/html; charset=utf-8"},
        {"/app/sabora.js", "var Module;", "text/javascript; charset=utf-8"},
        {"/app/page.js?v=2", "'use strict';", "text/javascript; charset=utf-8"},
        {"/app/a%20b.txt", "spaced", "text/plain; charset=utf-8"},
        {"/app/sub/", "sub index", "text/html; charset=utf-8"},
        {"/app/DATA.BIN", "bytes", "application/octet-stream"},
        {"/app/link-in.js", "var Module;", "text/javascript; charset=utf-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto file = files.lookup(c.path);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->body, c.body);
        EXPECT_EQ(file->contentType, c.type);
    }
    const auto wasm = files.lookup("/app/sabora.wasm");
    ASSERT_TRUE(wasm);
    EXPECT_EQ(wasm->contentType, "application/wasm");
    EXPECT_EQ(wasm->body, std::string("\0asm", 4));
}

TEST_F(WebFilesTest, EveryReplyForbidsSniffingAndOtherOrigins) {
    const auto file = WebFiles(m_top / "app").lookup("/app/");
    ASSERT_TRUE(file);
    auto header = [&](const std::string& name) {
        for (const auto& [n, v] : file->headers)
            if (n == name)
                return v;
        return std::string();
    };
    EXPECT_EQ(header("X-Content-Type-Options"), "nosniff");
    EXPECT_NE(header("Content-Security-Policy").find("connect-src 'self'"), std::string::npos);
}

TEST_F(WebFilesTest, RefusesEveryPathThatLeavesTheFolderOrListsIt) {
    const WebFiles files(m_top / "app");
    const char* refused[] = {
        "/app/../secret.txt",
        "/app/sub/../../secret.txt",
        "/app/%2e%2e/secret.txt",
        "/app/..%2fsecret.txt",
        "/app/%2Fetc%2Fpasswd",
        "/app//etc/passwd",
        "/app/..\\secret.txt",
        "/app/%5c..%5csecret.txt",
        "/app/a%00b",
        "/app/%zz",
        "/app/%2",
        "/app/.hidden",
        "/app/./index.html",
        "/app/link-out",
        "/app/link-dir/secret.txt",
        "/app/sub",
        "/app/empty/",
        "/app/missing.js",
        "/app",
        "/secret.txt",
        "/index.html",
        "",
    };
    for (const char* path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(files.lookup(path));
    }
}

TEST_F(WebFilesTest, AFolderThatIsNotThereIsAClearErrorAtStart) {
    EXPECT_THROW(WebFiles(m_top / "missing"), std::invalid_argument);
    EXPECT_THROW(WebFiles(m_top / "secret.txt"), std::invalid_argument);
}

TEST(DecodeUrlPath, DecodesOnceAndRefusesWhatWouldSplitASegment) {
    EXPECT_EQ(decodeUrlPath("a%20b%2Ec"), "a b.c");
    EXPECT_EQ(decodeUrlPath("%252e"), "%2e"); // decoded once only
    EXPECT_EQ(decodeUrlPath("%D8%B3"), "\xD8\xB3");
    for (const char* bad : {"%2f", "%2F", "%5C", "%00", "%", "%4", "%g0", "a\\b"})
        EXPECT_FALSE(decodeUrlPath(bad)) << bad;
}

} // namespace
} // namespace sabora::server
