/*
 * Reads disc images back by running xorriso as a shell command, and digests folders so that their
 * contents can be compared. ExtractDisc returns a folder that FolderMd5s can take.
 */
#include "support/disc_image.h"

#include <filesystem>

#include "support/test_paths.h"

namespace rekovo::test {

std::string DiscToc(const std::string& image) {
    std::string out;
    std::string err;
    if (RunCommand("xorriso -indev " + ShellQuote(image) + " -toc", &out, &err) != 0) return "";
    return out + err;
}

std::string DiscVolumeId(const std::string& image) {
    std::string out;
    std::string err;
    RunCommand("xorriso -indev " + ShellQuote(image) + " -pvd_info", &out, &err);
    const std::string marker = "Volume Id    : ";
    const size_t at = out.find(marker);
    if (at == std::string::npos) return "";
    // The id runs to the end of its line; if no newline follows, the count is huge and substr
    // stops at the end of the text.
    return out.substr(at + marker.size(), out.find('\n', at) - at - marker.size());
}

std::string ExtractDisc(const std::string& image, const std::string& into,
                        const std::string& tree) {
    // Counts calls within the process, so that repeated extractions into one place get separate
    // folders.
    static int count = 0;
    const std::string folder = into + "/extracted-" + std::to_string(++count);
    const std::string names = tree == "joliet" ? " -rockridge off -joliet on" : " -rockridge on";
    std::string out;
    std::string err;
    // The exit status is not used: the folder's name is returned even if nothing was extracted.
    RunCommand("xorriso" + names + " -osirrox on -indev " + ShellQuote(image) + " -extract / " +
                   ShellQuote(folder),
               &out, &err);
    return folder;
}

std::map<std::string, std::string> FolderMd5s(const std::string& folder) {
    std::map<std::string, std::string> sums;
    // A missing folder gives an empty map, where the iterator below would throw.
    if (!std::filesystem::is_directory(folder)) return sums;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            sums[std::filesystem::relative(entry.path(), folder).string()] =
                FileMd5(entry.path().string());
    return sums;
}

}  // namespace rekovo::test
