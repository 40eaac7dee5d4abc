// The viewer's server through a real HTTP client on the loopback address:
// every endpoint on every sample kind, each answer compared with what the
// `radx` program gives for the same file and settings; requests that must
// be refused (bad values, unknown files, paths, foreign host names); and
// many clients at once against answers made one at a time.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>

#include "samples.h"
#include "test_support.h"
#include "view.h"

namespace radx::test {
namespace {

using nlohmann::json;

// Runs the radx command-line program, whose path is compiled into the test, with the given
// arguments. Its exit status, standard output and standard error come back in run_result.
run_result radx(const std::vector<std::string> &args) { return run(RADX_CLI_PROGRAM, args); }

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// A server over `files`, answering on its own thread until destroyed.
class live_server {
public:
    // bind(0) lets the system choose a free port, and the port is read back so clients know where
    // to connect. serve runs on its own thread so the test thread can send requests.
    explicit live_server(const std::vector<fs::path> &files) : server_(files) {
        port_ = server_.bind(0);
        thread_ = std::thread([this] { server_.serve(); });
    }
    ~live_server() {
        // stop() only acts once the server runs; the loop covers a server
        // still starting up.
        while (!stopped_) {
            server_.stop();
            if (thread_.joinable()) {
                thread_.join();
                stopped_ = true;
            }
        }
    }
    int port() const { return port_; }
    // Each call makes a fresh client for the loopback address, with a 60-second read timeout.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(60, 0);
        return c;
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    cli::view_server server_;
    int port_ = 0;
    std::thread thread_;
    bool stopped_ = false;
};

// Status, body and headers of one response. When no response arrived, the status is 0 and the body
// is empty.
struct answer {
    int status = 0;
    std::string body;
    httplib::Headers headers;
};

// A failed request records a non-fatal failure and returns the empty answer. The caller's status
// check then fails as well, and no missing response is dereferenced.
answer get(const live_server &s, const std::string &path, const httplib::Headers &headers = {}) {
    auto c = s.client();
    auto r = c.Get(path.c_str(), headers);
    if (!r) {
        ADD_FAILURE() << "no answer to " << path << ": " << httplib::to_string(r.error());
        return {};
    }
    return {r->status, r->body, r->headers};
}

// read_png reads from a path, so the response bytes pass through a file in a scratch folder that
// lasts only for this call.
png_picture decode_png(const std::string &bytes) {
    scratch_dir d;
    write_bytes(d / "p.png", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return read_png(d / "p.png");
}

// Formats like radx measure's text output, with two decimals, so the server's JSON numbers can be
// looked for in that text. For example, 21.456 becomes "21.46".
std::string two_decimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// ---- every kind of file ------------------------------------------------------

class ViewEveryKind : public ::testing::TestWithParam<std::string> {
protected:
    // Writes every sample of the kind under test into the scratch folder. The server gets the
    // files in this order, so position i in the API is files[i]. A kind without samples is skipped
    // before any server starts.
    void SetUp() override {
        for (auto &s : samples::all_samples({GetParam()})) {
            write_bytes(dir / s.name, s.data);
            files.push_back(dir / s.name);
        }
        if (files.empty()) GTEST_SKIP() << "no sample files of kind " << GetParam();
        server = std::make_unique<live_server>(files);
    }
    scratch_dir dir;
    std::vector<fs::path> files;
    std::unique_ptr<live_server> server;
};

// The list must give each file's position and path in order, plus ten palettes. Each file's info
// must hold every key that radx info prints, with an equal value; the server may add more keys.
TEST_P(ViewEveryKind, ListAndInfoAgreeWithRadxInfo) {
    const answer list = get(*server, "/api/files");
    ASSERT_EQ(list.status, 200) << list.body;
    const json l = json::parse(list.body);
    ASSERT_EQ(l["files"].size(), files.size());
    EXPECT_EQ(l["palettes"].size(), 10u);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].string());
        EXPECT_EQ(l["files"][i]["index"], i);
        EXPECT_EQ(l["files"][i]["name"], files[i].generic_string());
        const answer a = get(*server, "/api/files/" + std::to_string(i));
        ASSERT_EQ(a.status, 200) << a.body;
        const json info = json::parse(a.body);
        const run_result r = radx({"info", files[i].string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const json cli = json::parse(r.out);
        for (const auto &[key, value] : cli.items()) EXPECT_EQ(info[key], value) << key;
        ASSERT_EQ(info["palettes"].size(), 10u);
        // 256 entries of six characters each, so each palette string is 1536 characters long.
        for (const auto &p : info["palettes"]) EXPECT_EQ(p["colors"].get<std::string>().size(), 256u * 6);
    }
}

TEST_P(ViewEveryKind, TemperatureGridEqualsRadxMeasure) {
    // Twice on the same handle, with and without a measurement setting:
    // the second answer must not keep anything of the first.
    const struct {
        std::string query;
        std::vector<std::string> options;
    } cases[] = {
        {"?emissivity=0.9&distance=10", {"--emissivity", "0.9", "--distance", "10"}},
        {"", {}},
        {"?humidity=40&reflection=30", {"--humidity", "40", "--reflection", "30"}},
        {"?distance=1", {"--distance", "1"}},
        {"", {}},
    };
    for (size_t i = 0; i < files.size(); ++i) {
        for (const auto &c : cases) {
            SCOPED_TRACE(files[i].string() + c.query);
            const answer a = get(*server, "/api/files/" + std::to_string(i) + "/temperatures" + c.query);
            std::vector<std::string> args = {"measure", files[i].string(), "-o", (dir / "t.raw").string()};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const run_result r = radx(args);
            // A failing radx run marks a value the file's plug-in refuses. The server must refuse
            // the same request with 422 and the plug-in's message, and the following cases show
            // the handle still answers.
            if (r.status != 0) {
                // A value inside the reported range that the plug-in still
                // refuses: the same refusal, and the handle stays usable.
                EXPECT_EQ(a.status, 422) << a.body;
                EXPECT_TRUE(has(a.body, "this file's plug-in refused distance 1")) << r.err << a.body;
                continue;
            }
            ASSERT_EQ(a.status, 200) << a.body;
            const auto want = read_bytes(dir / "t.raw");
            // The body is the raw grid, compared byte for byte with the file radx wrote.
            EXPECT_TRUE(a.body == std::string(want.begin(), want.end())) << "grid differs from radx measure";
            const std::string w = a.headers.find("X-Radx-Width")->second, h = a.headers.find("X-Radx-Height")->second;
            // Four bytes per cell, so width times height times four must equal the body size.
            EXPECT_EQ(std::stoul(w) * std::stoul(h) * 4, a.body.size());
        }
    }
}

TEST_P(ViewEveryKind, RenderingEqualsRadxRender) {
    const struct {
        std::string query;
        std::vector<std::string> options;
    } cases[] = {
        {"?palette=rainbow&range=20:40", {"--palette", "rainbow", "--range", "20:40"}},
        {"", {}},
        {"?palette=white_hot&isotherm=60:170&legend=1", {"--palette", "white_hot", "--isotherm", "60:170", "--colorbar"}},
        {"?palette=2&brightness=80&emissivity=0.9", {"--palette", "2", "--brightness", "80", "--emissivity", "0.9"}},
        {"?legend=0", {}},
    };
    for (size_t i = 0; i < files.size(); ++i) {
        for (const auto &c : cases) {
            SCOPED_TRACE(files[i].string() + c.query);
            const answer a = get(*server, "/api/files/" + std::to_string(i) + "/render.png" + c.query);
            ASSERT_EQ(a.status, 200) << a.body;
            EXPECT_EQ(a.headers.find("Content-Type")->second, "image/png");
            std::vector<std::string> args = {"render", files[i].string(), "-o", (dir / "r.png").string()};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const run_result r = radx(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const png_picture want = read_png(dir / "r.png");
            const png_picture got = decode_png(a.body);
            EXPECT_EQ(got.width, want.width);
            EXPECT_EQ(got.height, want.height);
            // Both images are decoded and compared on pixels rather than on encoded PNG bytes.
            EXPECT_TRUE(got.rgb == want.rgb) << "pixels differ from radx render";
            EXPECT_TRUE(has(a.headers.find("X-Radx-Range")->second, ":"));
        }
    }
    // A fixed range is reported back as it was asked for.
    const answer fixed = get(*server, "/api/files/0/render.png?range=-5.5:42");
    // The range is echoed as written, not reformatted.
    EXPECT_EQ(fixed.headers.find("X-Radx-Range")->second, "-5.5:42");
}

TEST_P(ViewEveryKind, ReadingsEqualRadxMeasure) {
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].string());
        const json info = json::parse(get(*server, "/api/files/" + std::to_string(i)).body);
        const unsigned w = info["resolution"]["width"], h = info["resolution"]["height"];
        // The points are the top-left corner, the bottom-right corner and one inner pixel. The
        // rectangles, given as x, y, width, height, are the whole image and a 37 x 21 area at w/4,
        // h/5.
        const std::vector<std::string> points = {"0,0", std::to_string(w - 1) + "," + std::to_string(h - 1),
                                                 std::to_string(w / 2) + "," + std::to_string(h / 3)};
        const std::vector<std::string> rects = {"0,0," + std::to_string(w) + "," + std::to_string(h),
                                                std::to_string(w / 4) + "," + std::to_string(h / 5) + ",37,21"};
        std::string query = "?emissivity=0.95";
        std::vector<std::string> args = {"measure", files[i].string(), "--emissivity", "0.95"};
        // The comma operator builds the query and the command arguments side by side, so both name
        // the same points in the same order.
        for (const auto &p : points) query += "&point=" + p, args.push_back("--point"), args.push_back(p);
        for (const auto &r : rects) query += "&rect=" + r, args.push_back("--rect"), args.push_back(r);
        const answer a = get(*server, "/api/files/" + std::to_string(i) + "/readings" + query);
        ASSERT_EQ(a.status, 200) << a.body;
        const json j = json::parse(a.body);
        const run_result r = radx(args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (size_t k = 0; k < points.size(); ++k) {
            const auto &p = j["points"][k];
            // The server's value, rounded to two decimals, must appear in radx's line for the same
            // point, followed by radx's unit suffix.
            EXPECT_TRUE(has(r.out, "point " + points[k] + ": " + two_decimals(p["celsius"].get<double>()) + " \xC2\xB0""C"))
                << r.out << p;
        }
        for (size_t k = 0; k < rects.size(); ++k) {
            const auto &q = j["rects"][k];
            const std::string line = "rect " + rects[k] + ": min " + two_decimals(q["min"].get<double>()) + " max " +
                                     two_decimals(q["max"].get<double>()) + " mean " +
                                     two_decimals(q["mean"].get<double>()) + " \xC2\xB0""C";
            EXPECT_TRUE(has(r.out, line)) << r.out << "\nwanted: " << line;
        }
        // The whole-image rectangle is the summary info gives for the same
        // measurement parameters.
        const json corrected = json::parse(get(*server, "/api/files/" + std::to_string(i) + "?emissivity=0.95").body);
        EXPECT_EQ(j["rects"][0]["min"], corrected["temperature"]["min"]);
        EXPECT_EQ(j["rects"][0]["max"], corrected["temperature"]["max"]);
        EXPECT_EQ(j["rects"][0]["max_point"], corrected["temperature"]["max_point"]);
    }
}

TEST_P(ViewEveryKind, ThumbnailIsASmallRendering) {
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].string());
        const answer a = get(*server, "/api/files/" + std::to_string(i) + "/thumbnail.png");
        ASSERT_EQ(a.status, 200) << a.body;
        const png_picture p = decode_png(a.body);
        EXPECT_GT(p.width, 0u);
        EXPECT_LE(p.width, 160u);
        EXPECT_LE(p.height, 128u);
        // A second request for the thumbnail must return identical bytes.
        EXPECT_EQ(get(*server, "/api/files/" + std::to_string(i) + "/thumbnail.png").body, a.body);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ViewEveryKind, ::testing::ValuesIn(samples::sample_kinds()),
                         [](const auto &info) {
                             std::string n = info.param;
                             for (char &c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// ---- refusals ----------------------------------------------------------------

class ViewRefusals : public ::testing::Test {
protected:
    // Position 0 is a good vexa sample. Position 1 has a .jpg name but not image content, so the
    // server lists it but cannot open it.
    void SetUp() override {
        auto s = samples::all_samples({"vexa"});
        ASSERT_FALSE(s.empty());
        write_bytes(dir / s[0].name, s[0].data);
        write_bytes(dir / "broken.jpg", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'R', '-', 'J', 'P', 'E', 'G'});
        server = std::make_unique<live_server>(std::vector<fs::path>{dir / s[0].name, dir / "broken.jpg"});
    }
    scratch_dir dir;
    std::unique_ptr<live_server> server;
};

TEST_F(ViewRefusals, BadRequestsGetAStatusAndAMessage) {
    // 200 characters, past the length the server allows for one value.
    const std::string long_value(200, '1');
    const struct {
        std::string path;
        int status;
        // Notable cases: palette 10 is refused although palette 2 was accepted above and ten
        // palettes are listed. 4294967295 is the largest 32-bit unsigned value, so x plus width
        // would wrap in 32-bit arithmetic. Position 1 is the broken file, which gets 422.
        std::string message;
    } cases[] = {
        {"/api/files/0/render.png?palette=nope", 400, "palette: unknown palette 'nope'"},
        {"/api/files/0/render.png?palette=10", 400, "palette"},
        {"/api/files/0/render.png?range=40:20", 400, "range: LOW must be below HIGH"},
        {"/api/files/0/render.png?range=abc", 400, "range: expected LOW:HIGH"},
        {"/api/files/0/render.png?range=nan:40", 400, "is not a finite number"},
        {"/api/files/0/render.png?isotherm=10:inf", 400, "isotherm"},
        {"/api/files/0/render.png?brightness=101", 400, "brightness"},
        {"/api/files/0/render.png?brightness=-1", 400, "brightness"},
        {"/api/files/0/render.png?brightness=5.5", 400, "brightness"},
        {"/api/files/0/render.png?legend=yes", 400, "legend"},
        {"/api/files/0/render.png?palette=iron&palette=ember", 400, "more than once"},
        {"/api/files/0/render.png?emissivity=" + long_value, 400, "longer than"},
        {"/api/files/0/temperatures?emissivity=0.05", 400, "emissivity 0.05 is outside the range"},
        {"/api/files/0/temperatures?distance=1e39", 400, "distance"},
        {"/api/files/0/temperatures?humidity=", 400, "humidity"},
        {"/api/files/0/temperatures?palette=iron", 400, "unknown parameter 'palette'"},
        {"/api/files/0?colour=red", 400, "unknown parameter 'colour'"},
        {"/api/files/0/readings?point=640,0", 400, "is not inside"},
        {"/api/files/0/readings?point=1", 400, "point"},
        {"/api/files/0/readings?rect=0,0,0,5", 400, "is not inside"},
        {"/api/files/0/readings?rect=4294967295,0,2,2", 400, "rect"},
        {"/api/files/0/thumbnail.png?palette=iron", 400, "no parameters"},
        {"/api/files?x=1", 400, "no parameters"},
        {"/api/files/0/nothing", 404, "no such resource"},
        {"/api/files/2", 404, "no file at position 2"},
        {"/api/files/999999999", 404, "no file at position"},
        {"/api/files/1", 422, "radx_create_from_rjpeg failed"},
        {"/nothing.html", 404, "no such resource"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const answer a = get(*server, c.path);
        EXPECT_EQ(a.status, c.status) << a.body;
        // Every refusal, the 404s included, has a JSON body whose "error" string holds the
        // message.
        ASSERT_TRUE(json::accept(a.body)) << a.body;
        EXPECT_TRUE(has(json::parse(a.body)["error"], c.message)) << a.body;
    }
    // The file that failed did not harm the one that works.
    EXPECT_EQ(get(*server, "/api/files/0").status, 200);
}

// Only a plain decimal position inside the list selects a file. Traversal, encoded slashes, file
// names, a sign, hex, a fraction, a leading space, a NUL and a twenty-digit number all get 400 or
// 404.
TEST_F(ViewRefusals, PathsAndOddIndexesNeverReachTheFileSystem) {
    const char *paths[] = {
        "/api/files/..",
        "/api/files/../../etc/passwd",
        "/api/files/%2e%2e%2f%2e%2e%2fetc%2fpasswd",
        "/api/files/..%2fbroken.jpg",
        "/api/files/%2Fetc%2Fpasswd/render.png",
        "/api/files/broken.jpg",
        "/api/files/-1",
        "/api/files/+1",
        "/api/files/0x1",
        "/api/files/1.0",
        "/api/files/%200",
        "/api/files/0%00",
        "/api/files/99999999999999999999",
    };
    for (const char *p : paths) {
        SCOPED_TRACE(p);
        const answer a = get(*server, p);
        EXPECT_TRUE(a.status == 400 || a.status == 404) << a.status << " " << a.body;
        // A usual /etc/passwd begins with "root:", so finding it would mean a file outside the
        // list was read.
        EXPECT_FALSE(has(a.body, "root:")) << a.body;
    }
    // Outside the API only the page's own files are served.
    for (const char *p : {"/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/etc/passwd", "/broken.jpg"}) {
        SCOPED_TRACE(p);
        const answer a = get(*server, p);
        EXPECT_TRUE(a.status == 400 || a.status == 404) << a.status;
        EXPECT_FALSE(has(a.body, "root:"));
    }
}

// Accepted hosts are the loopback address or localhost with the server's own port. A missing port,
// another port, a foreign name, a name that only begins with the loopback address and an empty
// Host are all refused with 403.
TEST_F(ViewRefusals, OnlyTheLoopbackAddressAndPortAreAcceptedAsHost) {
    const std::string port = std::to_string(server->port());
    const struct {
        std::string host;
        int status;
    } cases[] = {
        {"127.0.0.1:" + port, 200},
        {"localhost:" + port, 200},
        {"evil.example:" + port, 403},
        {"evil.example", 403},
        {"127.0.0.1", 403},
        {"127.0.0.1:" + std::to_string(server->port() + 1), 403},
        {"127.0.0.1.evil.example:" + port, 403},
        {"", 403},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        // The page, the list and a data endpoint each get the same host check.
        for (const char *path : {"/", "/api/files", "/api/files/0/temperatures"}) {
            // The explicit Host header replaces the one the client would send.
            const answer a = get(*server, path, {{"Host", c.host}});
            EXPECT_EQ(a.status, c.status) << path << " " << a.body.substr(0, 200);
            if (c.status == 403) {
                EXPECT_TRUE(has(a.body, "refused")) << a.body;
            }
        }
    }
}

TEST_F(ViewRefusals, PageIsServedWithItsFilesAndSafeHeaders) {
    const answer page = get(*server, "/");
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(has(page.body, "<title>radx view</title>"));
    EXPECT_TRUE(has(page.headers.find("Content-Type")->second, "text/html"));
    // The page must restrict content to its own origin and forbid type sniffing.
    EXPECT_TRUE(has(page.headers.find("Content-Security-Policy")->second, "default-src 'self'"));
    EXPECT_EQ(page.headers.find("X-Content-Type-Options")->second, "nosniff");
    // The page's script and style are served from the same server and are not empty.
    for (const char *asset : {"/viewer.js", "/viewer.css"}) {
        const answer a = get(*server, asset);
        EXPECT_EQ(a.status, 200) << asset;
        EXPECT_GT(a.body.size(), 100u) << asset;
    }
    // No request of the viewer writes: other methods find no route.
    auto c = server->client();
    // A large POST to a file resource must get an answer of 400 or above, since no route takes it.
    auto r = c.Post("/api/files/0", std::string(10000, 'x'), "text/plain");
    ASSERT_TRUE(r);
    EXPECT_GE(r->status, 400);
}

// ---- many clients ------------------------------------------------------------

TEST(ViewConcurrency, ManyClientsGetWhatOneClientGets) {
    scratch_dir dir;
    std::vector<fs::path> files;
    // Up to two files of every sample kind.
    for (const auto &kind : samples::sample_kinds()) {
        auto s = samples::all_samples({kind});
        for (size_t i = 0; i < s.size() && i < 2; ++i) {
            write_bytes(dir / s[i].name, s[i].data);
            files.push_back(dir / s[i].name);
        }
    }
    live_server server(files);
    const std::vector<std::string> queries = {"/render.png?palette=iron", "/render.png?palette=rainbow&range=0:50",
                                              "/temperatures", "/temperatures?emissivity=0.8",
                                              "/readings?rect=10,10,50,40&point=5,5"};
    // Reference answers are fetched one request at a time, before any thread starts.
    std::map<std::string, std::string> expected;
    for (size_t i = 0; i < files.size(); ++i)
        for (const auto &q : queries) {
            const std::string path = "/api/files/" + std::to_string(i) + q;
            const answer a = get(server, path);
            ASSERT_EQ(a.status, 200) << path << a.body;
            expected[path] = a.body;
        }
    std::vector<std::string> paths;
    // The paths come out of the map in sorted order, the same for every thread.
    for (const auto &[p, _] : expected) paths.push_back(p);

    constexpr int threads = 6, rounds = 12;
    std::atomic<int> wrong{0}, done{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Each thread uses its own client.
            auto c = server.client();
            for (int k = 0; k < rounds; ++k) {
                // Each thread walks the list in its own order, so the same
                // file is asked for different settings at the same time.
                const std::string &p = paths[(size_t(t) * 7 + size_t(k) * (t + 1)) % paths.size()];
                auto r = c.Get(p.c_str());
                // A missing answer, a status other than 200 or a differing body each count as one
                // wrong answer. The counters are atomic because all the threads update them.
                if (!r || r->status != 200 || r->body != expected[p]) ++wrong;
                ++done;
            }
        });
    for (auto &t : pool) t.join();
    // done confirms that every request of every round ran.
    EXPECT_EQ(done.load(), threads * rounds);
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ViewConcurrency, MoreFilesThanOpenHandles) {
    // Handles beyond the first sixteen are closed when idle and opened
    // again when asked for: the answers stay the same.
    scratch_dir dir;
    auto s = samples::all_samples({"vexa"});
    ASSERT_FALSE(s.empty());
    const auto &smallest = *std::min_element(s.begin(), s.end(), [](const auto &a, const auto &b) {
        return a.data.size() < b.data.size();
    });
    std::vector<fs::path> files;
    // The three-digit suffixes 100 to 119 make the names sort in the same order as the numbers.
    for (int i = 0; i < 20; ++i) {
        files.push_back(dir / ("copy_" + std::to_string(100 + i) + ".jpg"));
        write_bytes(files.back(), smallest.data);
    }
    live_server server(files);
    // File 0's answer with a setting, taken before the other nineteen files are opened.
    const std::string first = get(server, "/api/files/0/temperatures?emissivity=0.9").body;
    ASSERT_FALSE(first.empty());
    for (size_t i = 1; i < files.size(); ++i)
        EXPECT_EQ(get(server, "/api/files/" + std::to_string(i) + "/temperatures").status, 200);
    // After the nineteen other files have been opened, file 0 with the same setting must give the
    // same bytes. File 19 holds the same content, so it must give them too.
    EXPECT_EQ(get(server, "/api/files/0/temperatures?emissivity=0.9").body, first);
    EXPECT_EQ(get(server, "/api/files/19/temperatures?emissivity=0.9").body, first);
}

// ---- the command ---------------------------------------------------------------

TEST(ViewCommand, UsageErrorsAndABusyPort) {
    scratch_dir dir;
    // Usage errors exit with status 2. Ports outside 0 to 65535, here 70000 and -1, are refused.
    // The folder is still empty here, which is what the "no *.jpg" case needs.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"view"}, 2, "INPUT"},
        {{"view", (dir / "missing").string()}, 2, "no such file or folder"},
        {{"view", dir.path().string()}, 2, "no *.jpg or *.jpeg files"},
        {{"view", dir.path().string(), "--port", "70000"}, 2, "--port"},
        {{"view", dir.path().string(), "--port", "-1"}, 2, "--port"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "view");
        const run_result r = radx(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
    }
    // The sample is written only after the usage cases, so the folder case above saw an empty
    // folder.
    auto s = samples::all_samples({"lumo"});
    write_bytes(dir / s[0].name, s[0].data);
    // A running server holds a port. view on that same port must exit with status 1 and name the
    // address it could not listen on.
    live_server busy({dir / s[0].name});
    const run_result r = radx({"view", dir.path().string(), "--port", std::to_string(busy.port())});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "cannot listen on 127.0.0.1:" + std::to_string(busy.port()))) << r.err;
}

}  // namespace
}  // namespace radx::test
