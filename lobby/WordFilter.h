// CWordFilter: the filtered words of chat lines, nicknames and sign-up names. Each occurrence of
// a word becomes one '*' per character. Texts and words are UTF-8, so a match never starts or
// ends inside a character. The list starts empty. User-interface thread.
#pragma once

#include <string>
#include <vector>

class CWordFilter {
  public:
    // Empty words are left out: they would match everywhere.
    void SetWords(std::vector<std::string> words);
    const std::vector<std::string>& Words() const { return m_words; }
    // Masks every word in text; true when anything was masked.
    bool Filter(std::string& text) const;

  private:
    std::vector<std::string> m_words;
};
