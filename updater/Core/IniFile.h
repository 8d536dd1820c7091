// CIniFile: a whole INI file in memory, sections in file order with their keys, values and
// comments, plus the comments before the first section. Files are GBK on disk, except one that
// starts with a UTF-8 byte-order mark, which is read and saved again as UTF-8 so that no text is
// lost; names, values and comments are UTF-8 in memory. Names compare without regard to ASCII
// letter case.
// Not thread safe: one object belongs to one thread at a time.
#pragma once

#include <string>
#include <vector>

class CIniFile {
  public:
    explicit CIniFile(std::string path = {});
    virtual ~CIniFile() = default;

    void SetPath(std::string path) { m_path = std::move(path); }
    const std::string& Path() const { return m_path; }

    // Reads the file in place of what the object held. False when the file cannot be read (the
    // object is then unchanged), when a line starts with a control character (what came before
    // stays), or when the file holds no section header.
    bool Load();
    // Writes everything to a temporary file beside the path and renames it over the path.
    bool Save() const;

    int FindSection(const std::string& name) const;
    // -1 also for a section position out of range.
    int FindKey(int section, const std::string& key) const;
    // Appends a section, also when one of that name exists.
    int AddSection(const std::string& name);
    int SectionCount() const { return static_cast<int>(m_names.size()); }

    bool SetValue(const std::string& section, const std::string& key, const std::string& value,
                  bool create = true);
    // The value formatted with "%d"; always creates (the flag is kept for callers).
    bool SetValueI(const std::string& section, const std::string& key, int value,
                   bool create = true);
    std::string GetValue(const std::string& section, const std::string& key,
                         const std::string& defValue = {}) const;
    int GetValueI(const std::string& section, const std::string& key, int defValue = 0) const;

    void AddHeaderComment(const std::string& text) { m_headerComments.push_back(text); }
    bool AddSectionComment(int section, const std::string& text);
    bool AddSectionComment(const std::string& section, const std::string& text);

    const std::vector<std::string>& HeaderComments() const { return m_headerComments; }
    // The comments of a section; empty for a position out of range.
    std::vector<std::string> SectionComments(int section) const;

  private:
    struct Section {
        std::vector<std::string> keys;
        std::vector<std::string> values;  // same positions as keys
        std::vector<std::string> comments;
    };

    bool SameName(const std::string& a, const std::string& b) const;
    void Clear();

    std::string m_path;
    bool m_caseInsensitive = true;
    bool m_utf8 = false;  // loaded from a file with a UTF-8 byte-order mark
    std::vector<Section> m_sections;
    std::vector<std::string> m_names;  // parallel to m_sections
    std::vector<std::string> m_headerComments;
};
