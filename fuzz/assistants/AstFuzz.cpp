// Reads a style assistant (".ast") from arbitrary bytes, as CCorpus::LoadFile
// does (as it goes, a block at a time, in blocks of a size the input picks)
// and from the bytes whole: every failure must be an ArchiveError, never a
// crash or a count allocated before its bytes. Both reads must hold and find
// what the whole load of the same bytes holds and finds, the sentences' texts
// after the rest of the file included. What was read is then stored and read
// back, and its words are looked up and continued, since a crafted file may
// point its index anywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "../../tests/assistants/WholeLoad.h"
#include "assistants/Corpus.h"
#include "FuzzSeeds.h"
#include "platform/Archive.h"
#include "platform/UiHooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        tw::ui::Hooks h;
        h.messageBox = [](const tw::ui::MessageBoxRequest&) { return tw::ui::IDOK; };   // the bad-block notice
        tw::ui::setHooks(h);
        return true;
    }();
    (void)quiet;
    const asttest::WholeLoad whole({reinterpret_cast<const char*>(data), size});
    CCorpus streamed;
    try {
        size_t at = 0;
        tw::ArchiveReader in(
            [&](char* dst, size_t max) {
                const size_t n = std::min({max, size - at, size_t(13)});   // a disk may give less than asked
                std::memcpy(dst, data + at, n);
                at += n;
                return n;
            },
            size, size_t(1) + (size > 0 ? data[size - 1] : 0));
        streamed.Serialize(in, QStringLiteral("fuzz.ast"));
    } catch (const tw::ArchiveError&) {
    }
    if (!whole.Compare(streamed).empty())
        __builtin_trap();
    CCorpus corpus;
    try {
        tw::ArchiveReader in(reinterpret_cast<const char*>(data), size);
        corpus.Serialize(in, QStringLiteral("fuzz.ast"));
    } catch (const tw::ArchiveError&) {
    }
    if (!whole.Compare(corpus).empty())
        __builtin_trap();
    // The sentences' texts read alike both ways, and every sentence has one
    // or none; a sentence without one is quoted from its words.
    for (int i = 0; i < corpus.GetSentenceCount(); ++i) {
        if (corpus.m_Sentences.Text(i) != streamed.m_Sentences.Text(i))
            __builtin_trap();
        const auto s = corpus.SentenceAt(i);
        if (!s || s->m_Text != corpus.m_Sentences.Text(i) || (s->m_Text.empty() && s->QuoteText() != s->RebuildText()))
            __builtin_trap();
    }
    tw::ArchiveWriter out;
    corpus.Serialize(out);
    if (out.data().size() != corpus.StoredSize())
        __builtin_trap();
    CCorpus back;
    tw::ArchiveReader again(out.data());
    back.Serialize(again, QStringLiteral("back.ast"));   // what was stored must read back
    if (back.m_bDamaged || back.GetSentenceCount() != corpus.GetSentenceCount())
        __builtin_trap();
    for (int i = 0; i < corpus.GetSentenceCount(); ++i)
        if (back.m_Sentences.Text(i) != corpus.m_Sentences.Text(i))
            __builtin_trap();

    // The first few indexed words, looked up with a context and continued.
    int probes = 0;
    for (int slot = 2; slot < 16 && probes < 4; ++slot) {
        for (int i = 0; i < back.m_WordIndex.BucketSize(slot) && probes < 4; ++i, ++probes) {
            const std::string word = back.m_WordIndex.Text(back.m_WordIndex.At(slot, i));
            back.FindSuggestions(word, "it was the " + word, nullptr);
            (void)back.PredictPhrase("the", word, nullptr, 2, 1, 0);
            (void)back.PredictPhrase("the", word, nullptr, 3, 0, 1);
        }
    }
    (void)back.PredictPhrase("", "", nullptr, 2, 1, 0);
    (void)back.PredictPhrase("nothing", "unknown", nullptr, 1, 1, 0);
    return 0;
}

// Assistants built by the program from two short books.
std::vector<std::string> twFuzzSeeds()
{
    std::vector<std::string> seeds;
    for (const char* book : {"The boat was late. The harbour was cold, and the gulls were loud.\n\n"
                             "\"Wait,\" she said. The boat came in at last.",
                             "It was a bright cold day in April. It was the best of times; it was the worst of "
                             "times. Mr. Brown walked 3 miles to the old mill and back again.",
                             "\xE2\x80\x9CLet us hear it,\xE2\x80\x9D cried Bingley; \xE2\x80\x98is it (truly) so?"
                             "\xE2\x80\x99 She smiled \xE2\x80\x94 and waited\xE2\x80\xA6"}) {
        CCorpus corpus;
        corpus.m_strName = QStringLiteral("Harbour");
        corpus.m_strDescription = QStringLiteral("A small assistant");
        corpus.m_CorpusText = DecodeBookText(book, &corpus.m_CorpusMarks);
        corpus.SplitSentences();
        tw::ArchiveWriter w;
        corpus.Serialize(w);
        seeds.push_back(w.take());
    }
    return seeds;
}
