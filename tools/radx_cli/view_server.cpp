// The viewer's HTTP server. Each file of the list has one handle, opened on
// first use and guarded by the file's own lock; every request sets all of
// its settings on that handle before measuring or rendering, so what one
// tab asked for never leaks into another's answer, and an answer equals
// what the tool's other commands give on a freshly opened file.
#include "view.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <charconv>
#include <mutex>
#include <optional>

#include "commands.h"
#include "failure.h"
#include "image.h"
#include "info.h"
#include "listen_socket.h"
#include "little_endian.h"
#include "metadata.h"
#include "options.h"
#include "summary.h"
#include "view_assets.h"
#include "view_png.h"
#include "view_request.h"
#include "writers.h"

namespace radx::cli {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// Handles kept open at once: a folder of a thousand files must not hold a
// thousand decoded frames. The least recently used idle ones are closed.
constexpr size_t max_open_files = 16;
// Bounds handed to shrink_to_fit for the thumbnail, which is rendered at the file's own settings.
constexpr uint32_t thumbnail_width = 160, thumbnail_height = 128;

// Settings read from the image right after it is opened, before any request has changed them;
// configure starts from these, so a parameter a request leaves out gets the file's own value and
// not whatever the previous request set on the shared handle.
struct file_defaults {
    RADX_MEASUREMENT_PARAMS_t measure{};
    RADX_PSEUDO_COLOR_t palette = 0;
    RADX_COLOR_BAR_t bar{};
    RADX_ISOTHERM_t isotherm{};
    RADX_ENHANCEMENT_PARAMS_t enhancement{};
};

// One per listed file, created by the constructor and never removed, so an index checked against
// files.size() stays valid. img is null while the handle is closed; the thumbnail outlives a
// close, and the defaults are read again on each reopen.
struct view_file {
    fs::path path;
    std::mutex lock;   // guards everything below
    std::unique_ptr<image> img;
    file_defaults defaults;
    std::string thumbnail;   // PNG at the file's own settings, made once
    // Tick of the server's clock at the last use; close_idle closes the idle handle with the
    // smallest tick first.
    uint64_t last_used = 0;
};

// std::to_chars gives the shortest text that reads back to the same float, so 0.95f prints as
// "0.95" and not "0.949999988"; 32 bytes hold any float.
std::string number(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The bounds are inclusive, and a NaN fails both comparisons, so it is refused as out of range
// too.
void within(const char *name, float value, const RADX_FLOAT_RANGE_t &range) {
    if (value >= range.min && value <= range.max) return;
    throw http_error(400, std::string(name) + " " + number(value) + " is outside the range " + number(range.min) +
                              " to " + number(range.max) + " of this file's plug-in");
}

// Palette p's 256 entries as six lower-case hex digits each, red then green then blue: 1536
// characters in all, and (255,128,0) becomes "ff8000".
std::string hex_colors(const RADX_PSEUDO_COLOR_LUT_t &lut, int p) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(256 * 6);
    for (int i = 0; i < 256; ++i)
        for (const uint8_t c : {lut.red[p][i], lut.green[p][i], lut.blue[p][i]}) {
            s.push_back(digits[c >> 4]);
            s.push_back(digits[c & 15]);
        }
    return s;
}


void send_json(httplib::Response &res, const json &j) { res.set_content(j.dump(), "application/json"); }

// The body is {"error": message} whatever the status, so the page can read every failure the same
// way.
void send_error(httplib::Response &res, int status, const std::string &message) {
    res.status = status;
    res.set_content(json{{"error", message}}.dump(), "application/json");
}

}  // namespace

// clock is atomic because handlers on different files run at the same time; open_lock lets only
// one close_idle pass run at a time.
struct view_server::impl {
    std::vector<std::unique_ptr<view_file>> files;
    httplib::Server http;
    int port = -1;
    std::atomic<uint64_t> clock{0};
    std::mutex open_lock;   // guards the count of open handles

    // Runs `work` on the file's open handle under the file's lock.
    template <class F>
    void with_file(size_t index, F work) {
        // index has already passed parse_file_index against files.size(), so this access is in
        // range.
        view_file &f = *files[index];
        {
            std::lock_guard<std::mutex> g(f.lock);
            // If the image constructor throws, img stays null and the lock_guard releases the
            // lock, so the next request simply tries to open the file again.
            if (!f.img) {
                f.img = std::make_unique<image>(f.path);
                image &img = *f.img;
                f.defaults = {img.measurement_params(), img.pseudo_color(), img.color_bar(), img.isotherm(),
                              img.enhancement_params()};
            }
            // Each use gets a distinct, increasing tick, even when requests on different files run
            // concurrently.
            f.last_used = ++clock;
            // work runs with the file's lock held, so requests on one file run one after another,
            // while requests on different files run in parallel.
            work(f);
        }
        // Called only after the file's lock is released, because close_idle try-locks every file
        // including this one, and try-locking a std::mutex the same thread already holds is
        // undefined.
        close_idle();
    }

    // Each pass counts the open handles and closes the least recently used idle one, repeating
    // until at most max_open_files remain. With 17 idle open handles, the first pass closes the
    // oldest and the second counts 16 and returns.
    void close_idle() {
        std::lock_guard<std::mutex> g(open_lock);
        for (;;) {
            size_t open = 0;
            view_file *oldest = nullptr;
            for (auto &f : files) {
                // try_to_lock keeps clean-up from waiting on a request in progress; a busy file
                // counts as open even if its handle is closed.
                std::unique_lock<std::mutex> l(f->lock, std::try_to_lock);
                if (!l.owns_lock() || !f->img) {
                    if (!l.owns_lock()) ++open;   // busy: counts, cannot close
                    continue;
                }
                ++open;
                if (oldest == nullptr || f->last_used < oldest->last_used) oldest = f.get();
            }
            // oldest is null when every handle over the limit is busy; nothing can be closed now,
            // and a later request's pass tries again.
            if (open <= max_open_files || oldest == nullptr) return;
            // Taken meanwhile: it is no longer the idlest, and waiting here
            // would hold every other request's clean-up.
            std::unique_lock<std::mutex> l(oldest->lock, std::try_to_lock);
            if (!l.owns_lock()) return;
            oldest->img.reset();
        }
    }

    // Every setting of the request, the file's own value where it is silent.
    static void configure(view_file &f, const view_settings &s) {
        // Every setter is called on every request, with either the request's value or the file's
        // default, because the shared handle keeps whatever the last request set.
        image &img = *f.img;
        RADX_MEASUREMENT_PARAMS_t p = f.defaults.measure;
        const measure_options &m = s.measure;
        std::string asked;
        // The plug-in's ranges are fetched only when the request gives at least one measurement
        // value.
        if (m.distance || m.humidity || m.emissivity || m.reflection) {
            const RADX_MEASUREMENT_PARAMS_RANGE_t r = img.measurement_params_range();
            // Checks the value against its range, stores it and adds it to the text handed to
            // set_or_name; distance 5 and emissivity 0.95 give "distance 5 emissivity 0.95".
            const auto take = [&](const char *name, const std::optional<float> &v, const RADX_FLOAT_RANGE_t &range,
                                  float &field) {
                if (!v) return;
                within(name, *v, range);
                field = *v;
                asked += (asked.empty() ? "" : " ") + std::string(name) + " " + number(*v);
            };
            take("distance", m.distance, r.distance, p.distance);
            take("humidity", m.humidity, r.humidity, p.humidity);
            take("emissivity", m.emissivity, r.emissivity, p.emissivity);
            take("reflection", m.reflection, r.reflection, p.reflection);
        }
        // Called even when nothing was asked, so that values a previous request set are put back
        // to the file's own.
        set_or_name(img, asked.empty() ? "its own measurement parameters" : asked,
                    [&] { img.set_measurement_params(p); });
        const render_options &r = s.render;
        const RADX_PSEUDO_COLOR_t palette = r.palette.value_or(f.defaults.palette);
        set_or_name(img, "palette " + std::to_string(palette), [&] { img.set_pseudo_color(palette); });
        RADX_COLOR_BAR_t bar = f.defaults.bar;
        // A requested range turns the bar to manual with those bounds; without one, the bar is
        // exactly as the file was opened, manual or not.
        if (r.range) bar.manual_enable = 1, bar.low = r.range->low, bar.high = r.range->high;
        set_or_name(img, "range " + number(bar.low) + ":" + number(bar.high), [&] { img.set_color_bar(bar); });
        RADX_ISOTHERM_t iso = f.defaults.isotherm;
        // A requested isotherm is switched on with its bounds; otherwise the file's own isotherm,
        // enabled or not, is restored.
        if (r.isotherm) iso.enable = 1, iso.low = r.isotherm->low, iso.high = r.isotherm->high;
        set_or_name(img, "isotherm " + number(iso.low) + ":" + number(iso.high), [&] { img.set_isotherm(iso); });
        const int32_t brightness = r.brightness.value_or(f.defaults.enhancement.brightness);
        set_or_name(img, "brightness " + std::to_string(brightness),
                    [&] { img.set_enhancement_params(RADX_ENHANCEMENT_PARAMS_t{brightness}); });
    }

    // Each file's position and its path with forward slashes, together with the palette names that
    // render requests may use.
    void list(httplib::Response &res) {
        json items = json::array();
        for (size_t i = 0; i < files.size(); ++i)
            items.push_back({{"index", i}, {"name", files[i]->path.generic_string()}});
        send_json(res, {{"files", std::move(items)}, {"palettes", palette_names()}});
    }

    void info(size_t index, const httplib::Request &req, httplib::Response &res) {
        // Parameters are parsed before with_file, so a bad request fails with 400 without opening
        // or locking the file.
        const view_settings s = parse_settings(req.params, request_kind::info);
        with_file(index, [&](view_file &f) {
            configure(f, s);
            image &img = *f.img;
            const auto temps = img.temperatures();
            const auto bytes = read_file(f.path);
            json j = describe(img, bytes, temps);
            add_survey_json(j, read_metadata(bytes));
            j["index"] = index;
            const auto lut = img.pseudo_color_lut();
            json palettes = json::array();
            // One object per palette, in palette order, with every palette's colors;
            // palette_names() is indexed by the same number.
            for (int p = 0; p < RADX_PSEUDO_COLOR_NUM; ++p)
                palettes.push_back({{"value", p}, {"name", palette_names()[p]}, {"colors", hex_colors(lut, p)}});
            j["palettes"] = std::move(palettes);
            send_json(res, j);
        });
    }

    // The body holds width × height little-endian 4-byte floats in the order of temps.pixels, with
    // the size in two headers; 640×512 gives 1,310,720 bytes.
    void temperatures(size_t index, const httplib::Request &req, httplib::Response &res) {
        const view_settings s = parse_settings(req.params, request_kind::temperatures);
        with_file(index, [&](view_file &f) {
            configure(f, s);
            const auto temps = f.img->temperatures();
            std::string body;
            body.reserve(temps.pixels.size() * 4);
            for (const float v : temps.pixels) append_le(body, v);
            res.set_header("X-Radx-Width", std::to_string(temps.width));
            res.set_header("X-Radx-Height", std::to_string(temps.height));
            res.set_content(std::move(body), "application/octet-stream");
        });
    }

    void readings(size_t index, const httplib::Request &req, httplib::Response &res) {
        const view_settings s = parse_settings(req.params, request_kind::readings);
        // Areas are parsed before the file is opened, so malformed values fail without touching
        // it.
        const auto points = parse_areas(req.params, "point");
        const auto rects = parse_areas(req.params, "rect");
        with_file(index, [&](view_file &f) {
            configure(f, s);
            const auto temps = f.img->temperatures();
            const auto read = [&](const pixel_area &a, const char *name) {
                // Each area is checked against this file's size; one area outside the image fails
                // the whole request with 400. Only a rect (name starting with 'r') shows its width
                // and height in the message.
                if (!area_inside(temps, a.x, a.y, a.w, a.h))
                    throw http_error(400, std::string(name) + " " + std::to_string(a.x) + "," + std::to_string(a.y) +
                                              (name[0] == 'r' ? "," + std::to_string(a.w) + "," + std::to_string(a.h) : "") +
                                              " is not inside the " + std::to_string(temps.width) + "x" +
                                              std::to_string(temps.height) + " image");
                return read_area(temps, a.x, a.y, a.w, a.h);
            };
            json jp = json::array(), jr = json::array();
            for (const auto &p : points) {
                const area_reading r = read(p, "point");
                // A point reports its area's minimum; when the area read no value (count 0),
                // celsius is null.
                jp.push_back({{"x", p.x}, {"y", p.y}, {"celsius", r.count ? json_float(r.min) : json(nullptr)}});
            }
            for (const auto &a : rects) {
                const area_reading r = read(a, "rect");
                json o = {{"x", a.x}, {"y", a.y}, {"width", a.w}, {"height", a.h}, {"count", r.count}};
                // An area with no readings gets only its coordinates, size and count.
                if (r.count != 0) {
                    o["min"] = json_float(r.min);
                    o["max"] = json_float(r.max);
                    o["mean"] = r.mean;
                    o["min_point"] = {{"x", r.min_at.x}, {"y", r.min_at.y}};
                    o["max_point"] = {{"x", r.max_at.x}, {"y", r.max_at.y}};
                }
                jr.push_back(std::move(o));
            }
            send_json(res, {{"index", index}, {"unit", "degC"}, {"points", std::move(jp)}, {"rects", std::move(jr)}});
        });
    }

    void render(size_t index, const httplib::Request &req, httplib::Response &res) {
        const view_settings s = parse_settings(req.params, request_kind::render);
        with_file(index, [&](view_file &f) {
            configure(f, s);
            image &img = *f.img;
            // As `radx render`: measured first, so that bands, bar and
            // legend are in the temperatures the grid holds.
            img.temperatures();
            const rgb_image picture = render_picture(img, s.render);
            const RADX_COLOR_BAR_t bar = img.color_bar();
            // The header gives the bounds the picture was colored with: the manual bar's own, or
            // else the adaptive ones the library chose.
            const RADX_COLOR_BAR_t used = bar.manual_enable != 0 ? bar : img.color_bar_adaptive();
            res.set_header("X-Radx-Range", number(used.low) + ":" + number(used.high));
            // The page asks again on every change of setting: the batch's
            // fast settings.
            res.set_content(encode_png(picture), "image/png");
        });
    }

    // Made on first request at the file's own settings (empty view_settings) and cached; the cache
    // survives when close_idle closes the handle, and the next request reconfigures the handle
    // anyway.
    void thumbnail(size_t index, httplib::Response &res) {
        with_file(index, [&](view_file &f) {
            if (f.thumbnail.empty()) {
                configure(f, {});
                f.img->temperatures();
                f.thumbnail = encode_png(shrink_to_fit(f.img->render(), thumbnail_width, thumbnail_height));
            }
            res.set_content(f.thumbnail, "image/png");
        });
    }

    // For /api/files/3/render.png, rest is "3/render.png", the index is parsed from "3" and what
    // is "render.png"; for /api/files/3 there is no slash, the whole rest is the index and what is
    // empty, so info answers.
    void file_route(const httplib::Request &req, httplib::Response &res) {
        const std::string rest = req.matches[1];
        const auto slash = rest.find('/');
        const size_t index = parse_file_index(std::string_view(rest).substr(0, slash), files.size());
        const std::string what = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (what.empty()) return info(index, req, res);
        if (what == "temperatures") return temperatures(index, req, res);
        if (what == "readings") return readings(index, req, res);
        if (what == "render.png") return render(index, req, res);
        if (what == "thumbnail.png") {
            if (!req.params.empty()) throw http_error(400, "thumbnail.png takes no parameters");
            return thumbnail(index, res);
        }
        // The path is cut to 200 characters so a long request cannot make a long answer.
        throw http_error(404, "no such resource: " + std::string(req.path).substr(0, 200));
    }

    // Every handler's failures become an answer with a message.
    template <class F>
    static httplib::Server::Handler guarded(F f) {
        // The catch order matters: http_error derives from std::runtime_error and bad_alloc from
        // std::exception, so each must come before the std::exception catch-all.
        return [f](const httplib::Request &req, httplib::Response &res) {
            try {
                f(req, res);
            } catch (const http_error &e) {
                send_error(res, e.status, e.what());
            } catch (const failure &e) {
                // The file is not one the library can read, or a call on it
                // failed: the request was fine, the file is not.
                send_error(res, e.status == RADX_ERROR_INVALID_PARAM ? 400 : 422, e.what());
            } catch (const std::bad_alloc &) {
                send_error(res, 503, "out of memory");
            } catch (const std::exception &e) {
                send_error(res, 500, e.what());
            }
        };
    }

    void routes() {
        // Answers are for this page only and are never stored.
        http.set_default_headers({{"Cache-Control", "no-store"},
                                  {"X-Content-Type-Options", "nosniff"},
                                  {"Referrer-Policy", "no-referrer"},
                                  {"X-Frame-Options", "DENY"},
                                  {"Content-Security-Policy",
                                   "default-src 'self'; img-src 'self' blob: data:; frame-ancestors 'none'; "
                                   "form-action 'none'; base-uri 'none'"}});
        // httplib's default also sets port sharing, which would let a
        // second server on the same port take half of our requests.
        http.set_socket_options([](socket_t s) { platform::set_listen_socket_options(s); });
        // No request of the viewer has a body.
        http.set_payload_max_length(4096);
        // In seconds: a slow client loses its connection instead of holding a worker.
        http.set_read_timeout(10, 0);
        http.set_write_timeout(30, 0);
        // A page served under another name (DNS rebinding) would be a
        // different origin reading our answers: only the loopback address
        // and our port are our names.
        http.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
            const std::string p = std::to_string(port);
            const size_t hosts = req.get_header_value_count("Host");
            const std::string host = req.get_header_value("Host");
            if (hosts == 1 && (host == "127.0.0.1:" + p || host == "localhost:" + p))
                return httplib::Server::HandlerResponse::Unhandled;
            send_error(res, 403,
                       "refused: requests must be addressed to 127.0.0.1:" + p + ", not '" + host.substr(0, 100) + "'");
            return httplib::Server::HandlerResponse::Handled;
        });
        // Fills only answers without a body, such as httplib's own 404 for an unmatched path, so
        // handlers' JSON errors are left as they are.
        http.set_error_handler([](const httplib::Request &req, httplib::Response &res) {
            if (!res.body.empty()) return;
            send_error(res, res.status, res.status == 404 ? "no such resource: " + req.path.substr(0, 200)
                                                          : "request refused (HTTP " + std::to_string(res.status) + ")");
        });
        http.Get("/api/files", guarded([this](const httplib::Request &req, httplib::Response &res) {
                     if (!req.params.empty()) throw http_error(400, "the list takes no parameters");
                     list(res);
                 }));
        // Any path below /api/files/ goes to file_route, which parses the index and resource
        // itself.
        http.Get(R"(/api/files/(.+))",
                 guarded([this](const httplib::Request &req, httplib::Response &res) { file_route(req, res); }));
        // Matches only single-segment paths; a deeper path that is not an API path gets httplib's
        // 404, which the error handler turns into JSON.
        http.Get(R"(/[^/]*)", guarded([](const httplib::Request &req, httplib::Response &res) {
                     const web_asset *a = find_web_asset(req.path);
                     if (a == nullptr) throw http_error(404, "no such resource: " + req.path.substr(0, 200));
                     res.set_content(std::string(a->body), std::string(a->type).c_str());
                 }));
    }
};

// Only paths are stored here; no file is opened until its first request.
view_server::view_server(const std::vector<fs::path> &files) : impl_(std::make_unique<impl>()) {
    for (const auto &f : files) {
        impl_->files.push_back(std::make_unique<view_file>());
        impl_->files.back()->path = f;
    }
    impl_->routes();
}

view_server::~view_server() = default;

// Port 0 asks for any free loopback port and the one chosen is returned. The bound port is stored
// for the Host check, so bind must come before serve.
int view_server::bind(int port) {
    const int bound = port == 0 ? impl_->http.bind_to_any_port("127.0.0.1")
                                : (impl_->http.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw failure("cannot listen on 127.0.0.1:" + std::to_string(port));
    impl_->port = bound;
    return bound;
}

// Runs httplib's accept loop on the socket bind opened; returns once stop is called.
void view_server::serve() { impl_->http.listen_after_bind(); }

void view_server::stop() { impl_->http.stop(); }

}  // namespace radx::cli
