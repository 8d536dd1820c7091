// The records of an update list that its parser, downloader and installer share: one listed file
// or one needed package archive (UpdateFileEntry), and one package that delivers several listed
// files (UpdatePackage). Texts in UTF-8; folders use '\'.
#pragma once

#include <set>
#include <string>

struct UpdateFileEntry {
    std::string folder;  // "" or the enclosing Directory names, each followed by '\'
    std::string md5;     // of the installed file, 32 lower-case hexadecimal digits
    std::string zipMd5;  // of the archive to download
    std::string name;    // file name, or package name
    int size = 0;        // of the installed file
    int zipSize = 0;     // of the archive
    int needsUpdate = 1;
    int downloaded = 0;  // 1: the archive need not be fetched
    int inPackage = 0;   // 1: a package delivers this file
    std::string packageName;
    int isPackage = 0;  // 1: this entry stands for a package archive
};

struct UpdatePackage {
    std::string name;  // the archive is "<name>.zip" in the module's net folder
    std::string md5;
    int size = 0;
    std::set<std::string> fileDigests;  // MD5 of each file it delivers, compared byte for byte
};
