#pragma once
// What the book text targets share: the lexicon they tag with (a few words,
// among them those whose tags hang on the tag before them; made once, kept
// for the run) and their seeds.
#include <cstdint>
#include <string>
#include <vector>

#include "language/PosLexicon.h"

inline const CPosLexicon& smallLexicon()
{
    static const CPosLexicon* const lexicon = [] {
        auto* l = new CPosLexicon(false);
        const struct {
            const char* word;
            uint8_t tags[5];
            uint32_t count;
        } words[] = {{"the", {12}, 1}, {"a", {12}, 1},        {"to", {20}, 1},     {"boat", {21}, 1},
                     {"was", {38}, 1}, {"wait", {38, 21}, 2}, {"came", {38}, 1}, {"walked", {38}, 1},
                     {"sat", {38}, 1}, {",", {47}, 1}};
        for (const auto& w : words)
            l->m_Words.AddTaggedWord(w.word, 0, w.count, w.tags);
        return l;
    }();
    return *lexicon;
}

// E-book texts as they come: plain UTF-8, UTF-16 with its mark, and one in a
// Project Gutenberg frame.
inline std::vector<std::string> bookTextSeeds()
{
    const std::string plain = "Chapter One\n\nThe boat was late. \"Wait,\" she said.\n\nMr. Brown came at 9.30 p.m.\n";
    std::string utf16("\xFF\xFE", 2);
    for (char c : plain) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    // A paragraph a line, as e-book texts and manuscripts are written.
    const std::string lines = "Chapter One\nShe walked to the cafe at dusk and sat by the window while the lamps came on "
                              "along the harbour wall and the boats knocked together\nMorning came with rain and a "
                              "letter that nobody in the house had expected to arrive before the end of summer.\n";
    return {plain, utf16, lines,
            "The Project Gutenberg eBook of Harbour\n\n*** START OF THE PROJECT GUTENBERG EBOOK HARBOUR ***\n\n" + plain +
                "\n*** END OF THE PROJECT GUTENBERG EBOOK HARBOUR ***\n\nUpdated editions will replace the previous one.\n"};
}
