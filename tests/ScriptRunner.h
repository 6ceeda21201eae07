#pragma once
// Runs the real tovrin executable headless with a script on standard input and
// collects its exit code, the JSON `state` lines and what it wrote to stderr.
#include <nlohmann/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

struct ScriptRun {
    int exitCode = -1;
    std::vector<nlohmann::json> states;
    std::string errors;
};

// folder names a scratch folder (inside the test's data folder) for the script,
// stderr and the run's own data folder.
inline ScriptRun RunTovrinScript(const std::string& folder, const std::string& args, const std::string& script) {
    namespace fs = std::filesystem;
    const char* base = std::getenv("TOVRIN_DATA_DIR");
    fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / folder;
    fs::create_directories(dir);
    fs::path in = dir / "script.txt", err = dir / "stderr.txt";
    std::ofstream(in) << script;
    std::string cmd = std::string("'") + TOVRIN_EXE + "' --headless --data-dir '" + (dir / "data").string() + "' " +
                      args + " --script - < '" + in.string() + "' 2> '" + err.string() + "'";
    ScriptRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty() && line[0] == '{') r.states.push_back(nlohmann::json::parse(line, nullptr, false));
    std::ifstream e(err);
    r.errors.assign(std::istreambuf_iterator<char>(e), {});
    return r;
}
