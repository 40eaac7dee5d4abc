/*
 * Turns command-line paths into the list of files a batch works on. find_inputs keeps named files
 * as they are, expands folders recursively to their .jpg and .jpeg files, then sorts by generic
 * path string and drops repeats, so every run and every shard sees one order. collect_inputs adds
 * the check that no two files map to one output name. parse_shard reads "I/N", and select_shard
 * takes every N-th file of the sorted list starting at I.
 */
#include "batch_inputs.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <system_error>

#include "failure.h"

namespace radx::cli {

namespace fs = std::filesystem;

bool is_rjpeg_name(const fs::path &p) {
    std::string ext = p.extension().string();
    // Lowercases ASCII letters only, so ".JPG" and ".Jpeg" match without depending on the locale.
    for (char &c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".jpg" || ext == ".jpeg";
}

std::vector<batch_input> find_inputs(const std::vector<std::string> &inputs) {
    std::vector<batch_input> found;
    for (const auto &in : inputs) {
        const fs::path p(in);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            // skip_permission_denied passes over unreadable subfolders; any other error lands in
            // ec and ends the command.
            fs::recursive_directory_iterator it(p, fs::directory_options::skip_permission_denied, ec), end;
            if (ec) throw usage_error("cannot read the folder " + in + ": " + ec.message());
            for (; it != end; it.increment(ec)) {
                if (ec) throw usage_error("cannot read below " + in + ": " + ec.message());
                std::error_code fec;
                // A failing is_regular_file counts as not a file. Folder "in" with "in/a/b.JPG"
                // gives relative "a/b".
                if (!it->is_regular_file(fec) || !is_rjpeg_name(it->path())) continue;
                found.push_back({it->path(), it->path().lexically_relative(p).replace_extension()});
            }
        } else if (fs::exists(p, ec)) {
            // A named file is taken whatever its extension, and its output name is only its stem.
            found.push_back({p, p.filename().replace_extension()});
        } else {
            throw usage_error("no such file or folder: " + in);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const batch_input &a, const batch_input &b) { return a.source.generic_string() < b.source.generic_string(); });
    // std::unique removes only adjacent equals, which works because the sort put equal sources
    // side by side.
    found.erase(std::unique(found.begin(), found.end(),
                            [](const batch_input &a, const batch_input &b) { return a.source == b.source; }),
                found.end());
    return found;
}

std::vector<batch_input> collect_inputs(const std::vector<std::string> &inputs) {
    std::vector<batch_input> found = find_inputs(inputs);
    std::map<std::string, const batch_input *> names;
    for (const auto &f : found) {
        // The pointers into found stay valid because found is not resized during this loop.
        const auto [it, fresh] = names.emplace(f.relative.generic_string(), &f);
        if (!fresh)
            throw usage_error("outputs of " + it->second->source.string() + " and " + f.source.string() +
                              " would share the name " + f.relative.string() + ".*");
    }
    return found;
}

shard parse_shard(const std::string &text) {
    shard s;
    const auto slash = text.find('/');
    bool ok = slash != std::string::npos;
    if (ok) {
        const char *b = text.data(), *m = b + slash, *e = b + text.size();
        const auto r1 = std::from_chars(b, m, s.index);
        const auto r2 = std::from_chars(m + 1, e, s.count);
        // Each number must fill its side exactly: "1/4" passes, while "1/", "1/4x", "-1/4" and
        // "4/4" fail.
        ok = r1.ec == std::errc() && r1.ptr == m && m != b && r2.ec == std::errc() && r2.ptr == e && s.count >= 1 &&
             s.index < s.count;
    }
    if (!ok) throw usage_error("--shard: expected I/N with 0 <= I < N, got '" + text + "'");
    return s;
}

std::vector<batch_input> select_shard(const std::vector<batch_input> &all, const shard &s) {
    std::vector<batch_input> out;
    // Seven files with shard 1/3 give positions 1 and 4; an index at or past the list size gives
    // an empty slice.
    for (size_t i = s.index; i < all.size(); i += s.count) out.push_back(all[i]);
    return out;
}

}  // namespace radx::cli
