// VersionsFile: the installed-versions file "config\versions.dat", an INI file with the version
// ([VERSIONS]) and the checksum ([CHECKSUM]) of every installed module by module key. Both the
// lobby and the updater write it, so every read and every write reads the file afresh, and every
// write saves it at once (a temporary file renamed over it). Both go as the Windows profile
// functions go, so that a line one of them cannot place hides or loses nothing.
// Not thread safe: one object belongs to one thread at a time; objects of different processes
// may share the file.
#pragma once

#include <string>

class VersionsFile {
  public:
    // Creates the file's folder when it does not exist. With lowerCase, keys are lower-cased
    // (ASCII letters) before every read and write.
    VersionsFile(std::string path, int lowerCase);
    virtual ~VersionsFile() = default;

    // The installed version and checksum of the module as the private-profile reader reads
    // them (at most 259 bytes each); empty texts for a module (or a file) that is not there, and
    // for an empty key. Returns 1.
    int Read(const std::string& key, std::string& version, std::string& checksum) const;
    // Writes [CHECKSUM] key=checksum and [VERSIONS] key=version as the private-profile writer
    // does, keeping every other line as it stands. 1 when the file was saved; 0, the file left
    // as it is, for an empty key, a key or text that cannot stand on its line, a text longer
    // than Read takes (259 bytes), a file that exists but cannot be read, or when saving fails.
    int Write(const std::string& key, const std::string& version, const std::string& checksum);
    // Whether Write would record the version and checksum in the file as it stands now so that
    // Read gives them back as they are: false for what Write refuses, and for a text that the
    // reader would give back otherwise (blanks at its ends, quotes around it, characters GBK
    // does not have). Nothing is written.
    bool CanRecord(const std::string& key, const std::string& version,
                   const std::string& checksum) const;

    const std::string& Path() const { return m_path; }
    int LowerCase() const { return m_lowerCase; }

    // The key with ASCII letters in lower case.
    static std::string LowerCaseKey(const std::string& key);

  private:
    std::string Key(const std::string& key) const;

    std::string m_path;
    int m_lowerCase;
};
