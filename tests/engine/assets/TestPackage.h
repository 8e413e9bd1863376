// TestPackage: a temporary folder for asset tests, with helpers that write
// files into it and pack them into a zip the way the content build does.
// Removed with everything in it when it goes out of scope.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace testing_assets {

namespace fs = std::filesystem;

class TempFolder {
  public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("muster-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Writes `bytes` (any bytes, NULs included) to `relative`, making folders.
    fs::path Write(const fs::path& relative, const std::string& bytes) const {
        const fs::path file = path / relative;
        fs::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write test file " + file.string());
        return file;
    }

    // Packs `entries` (path inside the zip -> bytes) into the zip `zipName`
    // in this folder, with `cmake -E tar`, as the content build does.
    fs::path Zip(const std::string& zipName, const std::map<std::string, std::string>& entries) const {
        const fs::path stage = path / ("stage-" + zipName);
        std::set<std::string> topLevel;
        for (const auto& [entry, bytes] : entries) {
            Write(fs::path("stage-" + zipName) / entry, bytes);
            topLevel.insert(fs::path(entry).begin()->string());
        }
        const fs::path zip = path / zipName;
        std::string command =
            "cd '" + stage.string() + "' && cmake -E tar cf '" + zip.string() + "' --format=zip";
        for (const std::string& name : topLevel) command += " '" + name + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot pack test zip: " + command);
        return zip;
    }

    fs::path path;
};

}  // namespace testing_assets
