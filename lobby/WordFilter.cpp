#include "lobby/WordFilter.h"

#include <algorithm>

namespace {

// Code points of a UTF-8 text: every byte that does not continue a character.
std::size_t CharacterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

void CWordFilter::SetWords(std::vector<std::string> words) {
    std::erase_if(words, [](const std::string& word) { return word.empty(); });
    m_words = std::move(words);
}

bool CWordFilter::Filter(std::string& text) const {
    bool masked = false;
    for (const std::string& word : m_words) {
        const std::string stars(CharacterCount(word), '*');
        // The search goes on behind each mask, so a word that holds '*' cannot match again.
        std::size_t at = text.find(word);
        while (at != std::string::npos) {
            text.replace(at, word.size(), stars);
            masked = true;
            at = text.find(word, at + stars.size());
        }
    }
    return masked;
}
