// Every output goes to a temporary name beside its final one and is renamed
// only once it is whole, so a failed or interrupted command never leaves a
// partial file under the name the user asked for (and never destroys an
// older good file of that name before the new one is complete).
#pragma once

#include <filesystem>

namespace radx::cli {

class staged_file {
public:
    explicit staged_file(std::filesystem::path final_path);
    ~staged_file();   // removes the temporary file unless committed
    staged_file(const staged_file &) = delete;
    staged_file &operator=(const staged_file &) = delete;

    const std::filesystem::path &temp_path() const { return temp_; }
    const std::filesystem::path &final_path() const { return final_; }

    // Renames the temporary file to the final name; throws failure.
    void commit();

private:
    std::filesystem::path final_;
    std::filesystem::path temp_;
    bool committed_ = false;
};

// True for the names staged_file gives its temporary files.
bool is_staging_name(const std::filesystem::path &p);

}  // namespace radx::cli
