// Numbers are written in their shortest exact form and read back with the
// same precision, so merged shards give the very bytes of an unsharded run.
#include "survey_index.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>

#include "byte_file.h"
#include "commands.h"
#include "failure.h"
#include "info.h"

namespace radx::cli {

namespace fs = std::filesystem;

namespace {

// Header names and field order of the CSV index. parse_index_csv refuses any file whose first
// record differs, so renaming or moving a column also stops files written with the old layout from
// merging.
const std::vector<std::string> &columns() {
    static const std::vector<std::string> c = {"file",  "status", "latitude", "longitude", "altitude", "capture_time",
                                               "min",   "max",    "mean",     "max_x",     "max_y",    "alarm",
                                               "png",   "tiff",   "json",     "error"};
    return c;
}

// Gives the shortest round-trip form from to_chars; an empty optional becomes an empty cell.
template <class T>
std::string text(const std::optional<T> &v) {
    if (!v) return {};
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, *v);
    return std::string(buf, r.ptr);
}

// Quotes only cells that hold a comma, a quote, a CR or an LF, doubling any inner quotes: a"b
// becomes "a""b".
std::string quoted(const std::string &s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// The inverse of text: from_chars must consume the whole cell, so values read back exactly as they
// were written. An empty cell means absent; trailing characters or an out-of-range value throw,
// naming the file and the column.
template <class T>
std::optional<T> number(const std::string &s, const std::string &column, const std::string &name) {
    if (s.empty()) return std::nullopt;
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw failure(name + ": '" + s + "' in column " + column + " is not a number");
    return v;
}

// Splits text into records of cells, handling quoted cells with doubled quotes and accepting LF,
// CR or CRLF as a record end.
std::vector<std::vector<std::string>> csv_records(const std::string &t) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted_cell = false, in_quotes = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (in_quotes) {
            if (c == '"' && i + 1 < t.size() && t[i + 1] == '"') cell += '"', ++i;
            else if (c == '"') in_quotes = false;
            else cell += c;
        } else if (c == '"' && cell.empty() && !quoted_cell) {
            in_quotes = quoted_cell = true;
        } else if (c == ',') {
            row.push_back(cell), cell.clear(), quoted_cell = false;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
            row.push_back(cell), cell.clear(), quoted_cell = false;
            rows.push_back(std::move(row));
            row.clear();
        } else {
            cell += c;
        }
    }
    // Keeps a final record that has no newline after it, including one whose last cell is a quoted
    // empty string; text that ends in a newline adds no extra record.
    if (!cell.empty() || !row.empty() || quoted_cell) row.push_back(cell), rows.push_back(std::move(row));
    return rows;
}

std::string read_text_file(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) throw failure("cannot read " + p.string());
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

// One shard or none gives plain "index"; otherwise shard 2 of 4 gives "index-2-of-4", the pattern
// cmd_index searches for.
std::string index_base_name(size_t shard_index, size_t shard_count) {
    if (shard_count <= 1) return "index";
    return "index-" + std::to_string(shard_index) + "-of-" + std::to_string(shard_count);
}

// Rows that have a max come first, hottest first, followed by rows without one. Ties are ordered
// by file name, and stable_sort keeps the input order of rows with equal names.
void sort_hottest_first(std::vector<index_row> &rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const index_row &a, const index_row &b) {
        if (a.max.has_value() != b.max.has_value()) return a.max.has_value();
        if (a.max && *a.max != *b.max) return *a.max > *b.max;
        return a.file < b.file;
    });
}

// Writes the header, then one line per row with each cell quoted as needed; alarm is written as 1,
// 0 or an empty cell.
std::string index_csv(const std::vector<index_row> &rows) {
    std::string out;
    for (const auto &c : columns()) out += (out.empty() ? "" : ",") + c;
    out += "\n";
    for (const auto &r : rows) {
        const std::vector<std::string> cells = {
            r.file, r.status, text(r.latitude), text(r.longitude), text(r.altitude), r.capture_time, text(r.min),
            text(r.max), text(r.mean), text(r.max_x), text(r.max_y),
            r.alarm ? (*r.alarm ? "1" : "0") : "", r.png, r.tiff, r.json, r.error};
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + quoted(cells[i]);
        out += line + "\n";
    }
    return out;
}

// Only rows with both latitude and longitude become features. Coordinates are written as longitude
// then latitude, the GeoJSON order, and absent values are left out rather than written as null.
std::string index_geojson(const std::vector<index_row> &rows) {
    using json = nlohmann::ordered_json;
    json features = json::array();
    for (const auto &r : rows) {
        if (!r.latitude || !r.longitude) continue;
        json p;
        p["file"] = r.file;
        p["status"] = r.status;
        if (r.min) p["min"] = json_float(*r.min);
        if (r.max) p["max"] = json_float(*r.max);
        if (r.mean) p["mean"] = *r.mean;
        if (r.max_x && r.max_y) p["max_x"] = *r.max_x, p["max_y"] = *r.max_y;
        if (r.alarm) p["alarm"] = *r.alarm;
        if (r.altitude) p["altitude"] = *r.altitude;
        if (!r.capture_time.empty()) p["capture_time"] = r.capture_time;
        if (!r.png.empty()) p["png"] = r.png;
        if (!r.tiff.empty()) p["tiff"] = r.tiff;
        if (!r.json.empty()) p["json"] = r.json;
        if (!r.error.empty()) p["error"] = r.error;
        features.push_back({{"type", "Feature"},
                            {"geometry", {{"type", "Point"}, {"coordinates", {*r.longitude, *r.latitude}}}},
                            {"properties", p}});
    }
    const json j = {{"type", "FeatureCollection"}, {"features", features}};
    return j.dump(1) + "\n";
}

std::vector<index_row> parse_index_csv(const std::string &t, const std::string &name) {
    const auto records = csv_records(t);
    // An empty text, or one with any other header, is refused.
    if (records.empty() || records[0] != columns()) throw failure(name + ": not a survey index (unexpected header)");
    std::vector<index_row> rows;
    for (size_t i = 1; i < records.size(); ++i) {
        const auto &c = records[i];
        // A record made of one empty cell is a blank line and is skipped.
        if (c.size() == 1 && c[0].empty()) continue;
        if (c.size() != columns().size())
            throw failure(name + ": line " + std::to_string(i + 1) + " has " + std::to_string(c.size()) + " fields, not " +
                          std::to_string(columns().size()));
        index_row r;
        r.file = c[0];
        r.status = c[1];
        r.latitude = number<double>(c[2], "latitude", name);
        r.longitude = number<double>(c[3], "longitude", name);
        r.altitude = number<double>(c[4], "altitude", name);
        r.capture_time = c[5];
        r.min = number<float>(c[6], "min", name);
        r.max = number<float>(c[7], "max", name);
        r.mean = number<double>(c[8], "mean", name);
        r.max_x = number<uint32_t>(c[9], "max_x", name);
        r.max_y = number<uint32_t>(c[10], "max_y", name);
        // Only 1, 0 or an empty cell are accepted for alarm.
        if (c[11] == "1" || c[11] == "0") r.alarm = c[11] == "1";
        else if (!c[11].empty()) throw failure(name + ": '" + c[11] + "' in column alarm is not 0 or 1");
        r.png = c[12];
        r.tiff = c[13];
        r.json = c[14];
        r.error = c[15];
        rows.push_back(std::move(r));
    }
    return rows;
}

// Takes rows by value because it sorts them before writing.
void write_index(const fs::path &dir, const std::string &base, std::vector<index_row> rows) {
    sort_hottest_first(rows);
    write_bytes(dir / (base + ".csv"), index_csv(rows));
    write_bytes(dir / (base + ".geojson"), index_geojson(rows));
}

int cmd_index(const index_args &a) {
    const fs::path dir(a.dir);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw usage_error("DIR: '" + a.dir + "' is not a folder");
    // regex_match must cover the whole name, and six digits at most keep stoul within range.
    static const std::regex shard_name(R"(index-(\d{1,6})-of-(\d{1,6})\.csv)");
    std::map<size_t, std::map<size_t, fs::path>> by_count;   // N -> I -> file
    for (const auto &entry : fs::directory_iterator(dir, ec)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (!std::regex_match(name, m, shard_name)) continue;
        by_count[std::stoul(m[2])][std::stoul(m[1])] = entry.path();
    }
    // Only an error from opening the folder is caught here; in that case the loop saw no entries.
    if (ec) throw failure("cannot list " + a.dir + ": " + ec.message());
    if (by_count.empty()) throw failure("no shard index files (index-I-of-N.csv) in " + a.dir);
    // Files with mixed shard counts, such as -of-3 and -of-4, are refused rather than merged.
    if (by_count.size() > 1) throw failure("shard index files of different shard counts in " + a.dir);
    const size_t count = by_count.begin()->first;
    const auto &shards = by_count.begin()->second;
    std::string missing;
    // For N = 3 with only shards 0 and 2 present, this lists index-1-of-3.csv.
    for (size_t i = 0; i < count; ++i)
        if (shards.count(i) == 0) missing += (missing.empty() ? "" : ", ") + index_base_name(i, count) + ".csv";
    for (const auto &[i, p] : shards)
        if (i >= count) throw failure(p.string() + ": shard " + std::to_string(i) + " of " + std::to_string(count) + " does not exist");
    if (!missing.empty()) throw failure("missing shard index files in " + a.dir + ": " + missing);

    std::vector<index_row> rows;
    // The map yields the shards in order of I, so rows arrive shard by shard before write_index
    // sorts them.
    for (const auto &[i, p] : shards) {
        const auto part = parse_index_csv(read_text_file(p), p.string());
        rows.insert(rows.end(), part.begin(), part.end());
    }
    // Uses the same test that index_geojson applies when choosing which rows become features.
    const auto placed = std::count_if(rows.begin(), rows.end(), [](const index_row &r) { return r.latitude && r.longitude; });
    write_index(dir, "index", rows);
    std::cerr << "index: " << count << " shards, " << rows.size() << " files (" << placed
              << " with a GPS position) in " << (dir / "index.csv").string() << " and "
              << (dir / "index.geojson").string() << "\n";
    return 0;
}

}  // namespace radx::cli
