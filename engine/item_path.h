#pragma once
// Paths of found items from the root: names joined by '/', no leading slash
// ("Docs/report.doc", "Lost/#1234/a.txt"). Every front end builds and looks
// up paths here, so listings, selections and Find agree.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/item_node.h"
#include "engine/name_escape.h"
#include "engine/utf8.h"

namespace rekovo {

inline void AppendName(std::u16string& path, std::u16string_view name) {
    path += name;
}
inline void AppendName(std::string& path, std::u16string_view name) {
    AppendUtf8(path, name);
}
// As the command line lists it (ParseListedPath reads it back).
template <class String>
void AppendListedName(String& path, std::u16string_view name) {
    AppendEscapedName(path, name, NameEscaping::Listed);
}

// The path of each item of a depth-first visit (ForEachItem), built from its
// parent's in place: call at() with every visited node and its depth. String
// is std::u16string, or std::string for UTF-8; Append writes one name, the
// names as they are by default.
template <class String, void (*Append)(String&, std::u16string_view) = AppendName>
class ItemPathBuilder {
public:
    const String& at(const ItemNode& node, size_t depth) {
        path_.resize(prefix_[depth]);
        if (depth > 0) path_.push_back('/');
        Append(path_, node.name);
        prefix_.resize(depth + 2);
        prefix_[depth + 1] = path_.size();
        return path_;
    }

private:
    String path_;
    std::vector<size_t> prefix_{0};  // prefix_[d]: length of the path above a depth-d name
};

// The item reached from the root by `names`, one per level. Where names
// repeat, an existing item wins over a deleted one, a file over a folder at
// the end of the path and a folder before it.
const ItemNode* FindItemByNames(const ItemNode* root, const std::vector<std::u16string>& names);
// The same for a '/'-separated UTF-8 path of the names as they are; empty
// parts are skipped.
const ItemNode* FindItemByPath(const ItemNode* root, const std::string& path);
// The same for a path as the command line lists it.
const ItemNode* FindItemByListedPath(const ItemNode* root, const std::string& listed);
// The item's path from the root as the command line lists it.
std::string ListedPathOf(const ItemNode& item);

}  // namespace rekovo
