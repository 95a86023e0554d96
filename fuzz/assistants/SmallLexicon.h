#pragma once
// The lexicon the book text targets tag with: a few words, among them those
// whose tags hang on the tag before them. Made once, kept for the run.
#include <cstdint>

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
