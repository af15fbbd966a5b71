#pragma once

#include <string>
#include <vector>

// One root of the folder tree: the file-system root, the home folder or a mounted volume.
struct TreeRoot {
    std::string path;  // without a trailing separator, except the file-system root "/"
    std::string label; // shown after the path: "(/media/ann/USB) USB"
    int image = 0;     // the tree image pair
    bool isHome = false;
};

// The roots of this computer, in tree order: "/", the home folder, then the mounted
// volumes of removable, optical and network drives.
std::vector<TreeRoot> TreeRoots();
// The tree text of a root: its path in parentheses, a space and its label.
std::string TreeRootText(const TreeRoot& root);
