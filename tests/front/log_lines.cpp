// Strips the variable parts of log lines so tests can compare them whole.
#include <regex>
#include <sstream>

#include "temp_dir.h"

namespace front_test {

std::vector<std::string> log_lines(const std::string &text) {
    static const std::regex prefix(
        R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \[([FEWIDVN])\]\[\d+\]\[([^\]]*)\]\[\d+\] (.*)$)");
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Standard output in text mode ends Windows lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::smatch m;
        if (std::regex_match(line, m, prefix)) out.push_back("[" + m[1].str() + "][" + m[2].str() + "] " + m[3].str());
        else out.push_back(line);
    }
    return out;
}

}  // namespace front_test
