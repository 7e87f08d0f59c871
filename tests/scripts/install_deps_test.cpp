// scripts/install-deps against a stand-in dpkg-query and apt-get on the PATH: it asks dpkg
// once for all the packages, and a package dpkg does not know, or knows but has not
// installed, is missing and installed.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace zimbrel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// dpkg-query -W as dpkg answers it: the format's fields and escapes for each package it
// knows, and for one it does not know a line on standard error and exit status 1. Every
// package is installed but those named in FAKE_DPKG_UNKNOWN and FAKE_DPKG_REMOVED
// (removed, its configuration files left). Each call is written to FAKE_LOG.
constexpr const char* kFakeDpkgQuery = R"(#!/usr/bin/env python3
import os, sys
args = sys.argv[1:]
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("dpkg-query " + " ".join(args) + "\n")
fmt, names = "${binary:Package}\t${Version}\n", []
while args:
    a = args.pop(0)
    if a.startswith("--showformat="):
        fmt = a.split("=", 1)[1]
    elif a.startswith("-f") and a != "-f":
        fmt = a[2:].lstrip("=")
    elif a == "-f":
        fmt = args.pop(0)
    elif not a.startswith("-"):
        names.append(a)
unknown = os.environ.get("FAKE_DPKG_UNKNOWN", "").split()
removed = os.environ.get("FAKE_DPKG_REMOVED", "").split()
fmt = fmt.encode().decode("unicode_escape")
status = 0
for name in names:
    if name in unknown:
        sys.stderr.write(f"dpkg-query: no packages found matching {name}\n")
        status = 1
        continue
    state = "deinstall ok config-files" if name in removed else "install ok installed"
    sys.stdout.write(fmt.replace("${Package}", name).replace("${binary:Package}", name + ":amd64")
                     .replace("${Status}", state).replace("${Version}", "1.0"))
sys.exit(status)
)";

// apt-get and sudo: each call written to FAKE_LOG. id -u answers FAKE_UID.
constexpr const char* kFakeAptGet = "#!/bin/sh\necho \"apt-get $*\" >>\"$FAKE_LOG\"\n";
constexpr const char* kFakeSudo = "#!/bin/sh\necho \"sudo $*\" >>\"$FAKE_LOG\"\nexec \"$@\"\n";
constexpr const char* kFakeId = "#!/bin/sh\necho \"$FAKE_UID\"\n";

struct InstallDepsCase {
    const char* name;
    std::string arguments;           // to scripts/install-deps
    std::string unknown, removed;    // packages dpkg does not know, and has not installed
    std::string expectedOutput;      // install-deps' own
    std::vector<std::string> calls;  // of dpkg-query's, sudo's and apt-get's, in order; dpkg-query's by its first word
    std::string uid = "0";           // the user running it
};

class InstallDeps : public testing::TestWithParam<InstallDepsCase> {};

TEST_P(InstallDeps, AsksDpkgOnceAndInstallsWhatIsMissing) {
    const InstallDepsCase& c = GetParam();
    TempDir dir;
    const std::filesystem::path bin = dir / "bin";
    writeFile(bin / "dpkg-query", kFakeDpkgQuery);
    writeFile(bin / "apt-get", kFakeAptGet);
    writeFile(bin / "sudo", kFakeSudo);
    writeFile(bin / "id", kFakeId);
    for (const char* tool : {"dpkg-query", "apt-get", "sudo", "id"})
        std::filesystem::permissions(bin / tool, std::filesystem::perms::owner_all);
    const std::filesystem::path log = dir / "log.txt", out = dir / "out.txt";
    writeFile(log, "");
    const std::string command = "env -u LD_PRELOAD PATH='" + bin.string() + "':\"$PATH\" FAKE_LOG='" + log.string() +
                                "' FAKE_DPKG_UNKNOWN='" + c.unknown + "' FAKE_DPKG_REMOVED='" + c.removed +
                                "' FAKE_UID='" + c.uid + "' '" + ZIMBREL_SOURCE_DIR + "/scripts/install-deps' " +
                                c.arguments + " >'" + out.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = readFile(out);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << output;
    EXPECT_EQ(output, c.expectedOutput);
    std::vector<std::string> calls;
    const std::string text = readFile(log);
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        calls.push_back(line.rfind("dpkg-query ", 0) == 0 ? "dpkg-query" : line);
    }
    EXPECT_EQ(calls, c.calls) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Packages, InstallDeps,
    testing::Values(InstallDepsCase{"all_of_the_projects_list_there", "", "", "", "", {"dpkg-query"}},
                    InstallDepsCase{"missing_from_the_projects_list",
                                    "",
                                    "xorriso",
                                    "ccache",
                                    "install-deps: installing ccache xorriso\n",
                                    {"dpkg-query", "apt-get update -qq",
                                     "apt-get install -y -qq --no-install-recommends ccache xorriso"}},
                    InstallDepsCase{"named_packages",
                                    "mingw-w64 wine wine64 xauth",
                                    "wine64",
                                    "mingw-w64",
                                    "install-deps: installing mingw-w64 wine64\n",
                                    {"dpkg-query", "apt-get update -qq",
                                     "apt-get install -y -qq --no-install-recommends mingw-w64 wine64"}},
                    InstallDepsCase{"only_the_missing_ones_told",
                                    "--missing cmake nonesuch git wine",
                                    "nonesuch",
                                    "wine",
                                    "nonesuch\nwine\n",
                                    {"dpkg-query"}},
                    // Another user than root installs through sudo.
                    InstallDepsCase{"not_root_through_sudo",
                                    "cmake xorriso",
                                    "xorriso",
                                    "",
                                    "install-deps: installing xorriso\n",
                                    {"dpkg-query", "sudo apt-get update -qq", "apt-get update -qq",
                                     "sudo apt-get install -y -qq --no-install-recommends xorriso",
                                     "apt-get install -y -qq --no-install-recommends xorriso"},
                                    "1000"}),
    [](const testing::TestParamInfo<InstallDepsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zimbrel
