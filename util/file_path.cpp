/*
 * Makes a path absolute from the current folder and lexically normal, without following links;
 * when that fails, the path comes back unchanged.
 */
#include "util/file_path.h"

#include <filesystem>
#include <system_error>

namespace dp {

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    // lexically_normal keeps a trailing separator ("/a/b/." becomes "/a/b/"), which the loop below
    // strips; the size check leaves "/" alone.
    std::string clean = absolute.lexically_normal().string();
    // "folder/" names the folder itself.
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean;
}

} // namespace dp
