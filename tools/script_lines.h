// The scripts of the headless runners (level_runner, campaign_runner): one
// command per line, "#" starts a comment, each command echoed before its
// output.
//
//     std::vector<std::string> lines;
//     if (!script_lines::read(path, lines)) ...   // "-" reads standard input
//     std::istringstream in(line);
//     const std::string cmd = script_lines::command(in, line);
#pragma once

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace script_lines {

// Appends the script's lines (a final carriage return dropped); "-" reads
// standard input. False when the file cannot be opened.
inline bool read(const std::string& script, std::vector<std::string>& lines) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (script != "-") {
        file.open(script);
        if (!file) return false;
        in = &file;
    }
    for (std::string line; std::getline(*in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// The line's command word, read from `in` (the line's stream), with the
// line echoed as "> LINE"; empty for a blank line or a comment.
inline std::string command(std::istringstream& in, const std::string& line) {
    std::string cmd;
    in >> cmd;
    if (cmd.empty() || cmd[0] == '#') return {};
    std::cout << "> " << line << "\n";
    return cmd;
}

}  // namespace script_lines
