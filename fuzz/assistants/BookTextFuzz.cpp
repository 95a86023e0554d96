// An e-book text file as the builder reads it: decoded (UTF-16, UTF-8 or
// Windows-1252), stripped of a Gutenberg frame, cut into sentences (each with
// its text as the book has it), tagged by a small lexicon and indexed, and counted into a vocabulary;
// the result must store and read back. The parse in pieces on several threads
// has a target of its own (BookTextPiecesFuzz.cpp): its threads, started for
// every input, cost many times what the rest of an input costs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "assistants/BlockWriter.h"
#include "assistants/Corpus.h"
#include "core/Disposal.h"
#include "FuzzSeeds.h"
#include "BookTextInputs.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"

// What the readers do with a book shows in a page of it: a longer input only
// takes longer, and is left out, so that the run goes deep in a few minutes.
constexpr size_t kMaxInputBytes = 1024;

// The file is written in blocks this small: a page's file spans several, so
// that records cross the ends of blocks (a save's blocks are of a megabyte,
// whose allocation alone cost more than the rest of an input here).
constexpr size_t kBlockBytes = 256;

// The quarantine that keeps freed memory from reuse, so that a use after
// free is caught: 32 MB hold what many inputs free (one frees well under a
// megabyte). The default 256 MB let the heap grow for minutes, every
// allocation touching fresh or long-cold memory, at two thirds of the speed.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=32";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInputBytes)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CCorpus corpus;
    corpus.m_pLexicon = &smallLexicon();
    corpus.m_ParseSharing.threads = 1;
    corpus.m_CorpusText = DecodeBookText(bytes, &corpus.m_CorpusMarks);
    corpus.StripGutenbergFrame();
    corpus.SplitSentences();
    // A sentence's text is the book's, blanks made single spaces, none at its ends.
    for (int i = 0; i < corpus.GetSentenceCount(); ++i) {
        const std::string_view text = corpus.m_Sentences.Text(i);
        if (text.empty() || text.front() == ' ' || text.back() == ' ' || text.find("  ") != text.npos)
            __builtin_trap();
        for (const char c : text)
            if (static_cast<unsigned char>(c) < ' ')
                __builtin_trap();
    }
    std::string stored;
    BlockWriter out(
        [&stored](std::string_view block) {
            stored.append(block);
            return true;
        },
        kBlockBytes);
    corpus.Serialize(out);
    if (!out.Finish() || out.Written() != stored.size())
        __builtin_trap();
    CCorpus back;
    tw::ArchiveReader in(stored);
    back.Serialize(in, QStringLiteral("book.ast"));
    if (back.GetSentenceCount() != corpus.GetSentenceCount() || back.GetIndexCount() != corpus.GetIndexCount())
        __builtin_trap();
    for (int i = 0; i < corpus.GetSentenceCount(); ++i)
        if (back.m_Sentences.Text(i) != corpus.m_Sentences.Text(i))
            __builtin_trap();
    corpus.m_CorpusText = DecodeBookText(bytes);
    corpus.BuildVocabulary();
    // What the count handed to the freeing worker is freed within the input,
    // so that its allocations and frees balance and a leak shows as one.
    tw::WaitForFreeing();
    return 0;
}

size_t twFuzzMaxLen()
{
    return kMaxInputBytes;
}

std::vector<std::string> twFuzzSeeds()
{
    return bookTextSeeds();
}
