/*
 * Writes a byte string into a staged_file's temporary path and commits only after close()
 * succeeded; any throw skips commit().
 */
#include "byte_file.h"

#include <fstream>

#include "failure.h"
#include "staged_file.h"

namespace radx::cli {

void write_bytes(const std::filesystem::path &out, const std::string &bytes) {
    staged_file staged(out);
    {
        std::ofstream f(staged.temp_path(), std::ios::binary | std::ios::trunc);
        if (!f) throw failure("cannot create " + out.string());
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        f.close();
        if (!f) throw failure("cannot write " + out.string());
    }
    staged.commit();
}

}  // namespace radx::cli
