#pragma once
// Finds resource files: a name is tried in each search path (relative ones under the
// resource root), then as given.
#include <optional>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils* getInstance();

    void setResourceRoot(const std::string& dir); // the Resources folder
    const std::string& getResourceRoot() const { return root_; }
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // Full path of an existing file, or empty.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& name) const;
    // When name is not found because something else stands where a file would be (a folder,
    // a pipe, a device), what and where: "PATH is a pipe, not a file"; "" otherwise.
    std::string notAFile(const std::string& name) const;
    // The folders fullPathForFilename tries for name, for a message about a missing file:
    // "A, B and C" ("no resource folder is set" when there is none).
    std::string whereLooked(const std::string& name) const;
    // The whole text of a resource (empty when missing; check with isFileExist).
    std::string getStringFromFile(const std::string& name) const;
    std::optional<std::string> readFile(const std::string& name) const;

private:
    std::string root_;
    std::vector<std::string> searchPaths_;
};

} // namespace engine
