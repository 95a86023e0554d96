#pragma once
// The reference an assistant's packed store is checked against: the file read
// into one sentence object per sentence and the language engine's word store
// for the index, as the program held an assistant before it packed it. Used by
// the tests and the ".ast" fuzz target: Compare names the first thing in which
// a loaded corpus differs from the whole load of the same bytes.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "assistants/Corpus.h"
#include "language/WordStore.h"
#include "platform/Archive.h"

namespace asttest {

struct WholeLoad {
    std::vector<CCorpusSentence> sentences;
    CWordStore index;

    explicit WholeLoad(std::string_view bytes)
    {
        index.SetAllowDuplicates(true);
        tw::ArchiveReader ar(bytes);
        try {
            for (int i = 0; i < 4; ++i)
                ar.readString();
            const int32_t n = ar.readI32();
            if (n < 0)
                return;
            ar.checkCount(uint64_t(n), 13);
            for (int32_t i = 0; i < n; ++i) {
                sentences.emplace_back();
                sentences.back().Serialize(ar);
            }
            index.Read(ar, QStringLiteral("reference"));
        } catch (const tw::ArchiveError&) {
        }
    }

    // "" when the corpus holds the same sentences and index and finds the same
    // entries for every indexed word and for the extra words given.
    std::string Compare(const CCorpus& corpus, const std::vector<std::string>& extraWords = {}) const
    {
        if (corpus.GetSentenceCount() != int(sentences.size()))
            return "sentence count " + std::to_string(corpus.GetSentenceCount()) + " for "
                   + std::to_string(sentences.size());
        for (size_t i = 0; i < sentences.size(); ++i) {
            const CCorpusSentence& want = sentences[i];
            const SentenceView got = corpus.ViewAt(int64_t(i));
            const auto copy = corpus.SentenceAt(int64_t(i));
            if (copy->m_nStart != want.m_nStart || copy->m_nEnd != want.m_nEnd || got.GetCount() != want.GetCount()
                || copy->GetCount() != want.GetCount())
                return "sentence " + std::to_string(i);
            for (int k = 0; k < want.GetCount(); ++k) {
                const CCorpusToken& a = want.m_Tokens[size_t(k)];
                for (const CCorpusToken* b : {&got.Token(k), &copy->m_Tokens[size_t(k)]})
                    if (a.text != b->text || a.tagCount != b->tagCount
                        || !std::equal(a.tags, a.tags + 5, b->tags))
                        return "sentence " + std::to_string(i) + " token " + std::to_string(k);
            }
        }
        std::vector<std::string> words = extraWords;
        for (int slot = 2; slot < 16; ++slot) {
            const CWordBucket* want = index.GetBucket(slot);
            if (corpus.m_WordIndex.BucketSize(slot) != want->GetSize())
                return "bucket " + std::to_string(slot) + " size";
            for (int i = 0; i < want->GetSize(); ++i) {
                const DictionaryEntry* a = want->GetAt(i);
                const CorpusIndex::Entry& b = corpus.m_WordIndex.At(slot, i);
                if (a->hash != corpus.m_WordIndex.Hash(b) || a->value != b.value || a->flags != corpus.m_WordIndex.Token(b)
                    || a->GetText() != corpus.m_WordIndex.Text(b)
                    || !std::equal(a->tags, a->tags + 5, corpus.m_WordIndex.Tags(b)))
                    return "bucket " + std::to_string(slot) + " entry " + std::to_string(i);
                if (i == 0 || a->hash != want->GetAt(i - 1)->hash)
                    words.push_back(a->GetText());
            }
        }
        for (const std::string& w : words) {
            WordCursor wc;
            CorpusIndex::Cursor cc;
            const DictionaryEntry* a = index.FindFirst(w, wc);
            const CorpusIndex::Entry* b = corpus.m_WordIndex.FindFirst(w, cc);
            if ((index.Lookup(w) != nullptr) != (corpus.m_WordIndex.Lookup(w) != nullptr))
                return "look-up of \"" + w + "\"";
            for (; a || b; a = index.FindNext(wc), b = corpus.m_WordIndex.FindNext(cc))
                if (!a || !b || a->value != b->value || a->flags != corpus.m_WordIndex.Token(*b)
                    || a->tags[0] != corpus.m_WordIndex.MainTag(*b))
                    return "entries of \"" + w + "\"";
        }
        return {};
    }
};

} // namespace asttest
