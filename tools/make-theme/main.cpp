// Packs a folder into a theme archive: every file under the folder becomes a
// member named by its path inside it ("/" separated), in name order, with a
// fixed time stamp, so the same folder always gives the same archive.

#include "ToolExit.h"

#include <minizip/zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    constexpr const char* Usage = "usage: make-theme FOLDER ARCHIVE.zip\n  packs every file under FOLDER into a theme archive\n";
    if (argc == 2 && nimbrel::tool::AsksForHelp(argv[1])) {
        std::cout << Usage;
        return nimbrel::tool::ExitDone;
    }
    if (argc != 3) {
        std::cerr << "make-theme: " << (argc < 3 ? "a folder and an archive are needed" : "only a folder and an archive are taken") << "\n" << Usage;
        return nimbrel::tool::ExitUsage;
    }
    fs::path folder = argv[1];
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::cerr << "make-theme: " << folder << " is not a folder\n";
        return 1;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
        if (entry.is_regular_file())
            files.push_back(entry.path());
    }
    if (error) {
        std::cerr << "make-theme: cannot list " << folder << ": " << error.message() << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end());

    // Written beside the target and renamed over it, so a failed run leaves the old archive.
    std::string target = argv[2];
    std::string temporary = target + ".tmp";
    zipFile zip = zipOpen(temporary.c_str(), APPEND_STATUS_CREATE);
    if (!zip) {
        std::cerr << "make-theme: cannot create " << temporary << "\n";
        return 1;
    }
    bool failed = false;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            failed = true;
            break;
        }
        std::string name = fs::relative(file, folder).generic_string();
        zip_fileinfo info {};
        info.dosDate = (46u << 25) | (1u << 21) | (1u << 16); // 1 January 2026, midnight
        info.external_fa = 0x20;
        if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) != ZIP_OK
            || zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) != ZIP_OK
            || zipCloseFileInZip(zip) != ZIP_OK) {
            failed = true;
            break;
        }
    }
    if (zipClose(zip, nullptr) != ZIP_OK)
        failed = true;
    if (failed || std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::cerr << "make-theme: cannot write " << target << "\n";
        return 1;
    }
    std::cout << target << ": " << files.size() << " members\n";
    return 0;
}
