// Output formats are chosen by the file name's extension, in any case.
#include <string>

#include "writers.h"

namespace radx::cli {

std::string output_extension(const path &out) {
    std::string ext = out.extension().string();
    for (char &c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return ext == ".tif" ? ".tiff" : ext;
}

}  // namespace radx::cli
