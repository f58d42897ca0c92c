#pragma once

#include <filesystem>
#include <string>

namespace orvane::test {

// A folder of its own in the temporary folder, removed with everything in it when the
// object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    // Path() / name, as text.
    std::string File(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// A path for a test's own file in the temporary folder, unique to this process, so test
// processes running side by side never share (or remove) each other's files.
std::string TempPath(const std::string& name);

// The shipped model list (data/ModelList.xml of the source tree).
std::string ModelListPath();

}  // namespace orvane::test
