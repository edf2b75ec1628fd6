#include "server/http/WebFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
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
        write("app/manifest.webmanifest", "{}");
        write("app/big.js", bigScript());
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

    // Text that compresses well, as the app's script does.
    static std::string bigScript() {
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += "function widget" + std::to_string(i) + "() { return elements[" +
                    std::to_string(i) + "]; }\n";
        return text;
    }

    fs::path m_top;
};

std::string header(const HttpReply& reply, const std::string& name) {
    for (const auto& [n, v] : reply.headers)
        if (n == name)
            return v;
    return {};
}

HttpRequest get(const std::string& path, const std::string& acceptEncoding = {},
                const std::string& ifNoneMatch = {}) {
    HttpRequest request;
    request.method = "GET";
    request.path = path;
    request.acceptEncoding = acceptEncoding;
    request.ifNoneMatch = ifNoneMatch;
    return request;
}

// zlib's own reading of a gzip stream, independent of how it was written.
std::string gunzip(const std::string& packed) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::string out;
    std::array<char, 16384> chunk{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = chunk.size();
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk.data(), chunk.size() - stream.avail_out);
    }
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u); // nothing after the stream's end
    inflateEnd(&stream);
    return out;
}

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
        {"/app/manifest.webmanifest", "{}", "application/manifest+json"},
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
    EXPECT_EQ(header("Cache-Control"), "no-cache"); // always revalidated, never used unasked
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

TEST_F(WebFilesTest, ASecondRequestWithTheETagGetsNotModifiedWithoutABody) {
    const WebFiles files(m_top / "app");
    for (const char* encoding : {"", "gzip"}) {
        SCOPED_TRACE(encoding);
        const auto first = files.answer(get("/app/big.js", encoding));
        ASSERT_TRUE(first);
        const auto etag = header(*first, "ETag");
        ASSERT_EQ(etag.size(), 34u + (*encoding ? 5 : 0)) << etag; // 128 bits in hex, quoted
        // The tag as sent, among others, weak, or "*": the copy the client holds is current.
        for (const std::string& tags :
             {etag, "\"other\", " + etag, "W/" + etag, std::string("*")}) {
            SCOPED_TRACE(tags);
            const auto again = files.answer(get("/app/big.js", encoding, tags));
            ASSERT_TRUE(again);
            EXPECT_EQ(again->status, 304);
            EXPECT_EQ(again->body, "");
            EXPECT_EQ(header(*again, "Content-Length"), std::to_string(first->body.size()));
            EXPECT_EQ(header(*again, "ETag"), etag);
            EXPECT_EQ(header(*again, "Content-Encoding"), "");
        }
        const auto stale = files.answer(get("/app/big.js", encoding, "\"other\""));
        ASSERT_TRUE(stale);
        EXPECT_EQ(stale->status, 200);
        EXPECT_EQ(stale->body, first->body);
    }
    // The two forms of one file are told apart: the plain one's tag does not stand for gzip.
    const auto plainTag = header(*files.answer(get("/app/big.js")), "ETag");
    EXPECT_EQ(files.answer(get("/app/big.js", "gzip", plainTag))->status, 200);
    EXPECT_NE(header(*files.answer(get("/app/sabora.js")), "ETag"), plainTag);
}

TEST_F(WebFilesTest, AChangedFileGetsANewETagAndItsNewBytes) {
    const WebFiles files(m_top / "app");
    const auto before = files.answer(get("/app/big.js", "gzip"));
    ASSERT_TRUE(before);
    write("app/big.js", bigScript() + "// rebuilt\n");
    const auto after = files.answer(get("/app/big.js", "gzip", header(*before, "ETag")));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
    EXPECT_NE(header(*after, "ETag"), header(*before, "ETag"));
    EXPECT_EQ(gunzip(after->body), bigScript() + "// rebuilt\n");
    EXPECT_EQ(files.lookup("/app/big.js")->body, bigScript() + "// rebuilt\n");
}

TEST_F(WebFilesTest, GzipIsSentOnlyWhereTheRequestAcceptsIt) {
    const WebFiles files(m_top / "app");
    const struct {
        const char* acceptEncoding;
        bool gzip;
    } cases[] = {
        {"gzip", true},
        {"gzip;q=0", false},
        {"br, gzip", true},
        {"identity", false},
        {"", false},
        {"GZIP ; q=0.5", true},
        {"gzip;q=0.000", false},
        {"*", true},
        {"*;q=0, gzip", true},
        {"gzip;q=0, *", false},
        {"x-gzip", true},
        {"deflate, br", false},
        {"gzipped", false},
        {"br;q=1.0, gzip;q=0.8", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.acceptEncoding);
        EXPECT_EQ(acceptsGzip(c.acceptEncoding), c.gzip);
        const auto reply = files.answer(get("/app/big.js", c.acceptEncoding));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->contentType, "text/javascript; charset=utf-8");
        EXPECT_EQ(header(*reply, "Vary"), "Accept-Encoding");
        EXPECT_EQ(header(*reply, "Content-Encoding"), c.gzip ? "gzip" : "");
        if (c.gzip) {
            EXPECT_LT(reply->body.size(), bigScript().size() / 4);
            EXPECT_EQ(gunzip(reply->body), bigScript());
        } else {
            EXPECT_EQ(reply->body, bigScript());
        }
    }
    // A file that compressing would not make smaller goes as it is, and says no Vary.
    const auto tiny = files.answer(get("/app/sabora.wasm", "gzip"));
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->body, std::string("\0asm", 4));
    EXPECT_EQ(header(*tiny, "Content-Encoding"), "");
    EXPECT_EQ(header(*tiny, "Vary"), "");
}

TEST_F(WebFilesTest, AnswersNothingWhereLookupFindsNothing) {
    const WebFiles files(m_top / "app");
    for (const char* path : {"/app/../secret.txt", "/app/missing.js", "/app/sub", "/secret.txt"})
        EXPECT_FALSE(files.answer(get(path, "gzip", "*"))) << path;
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
