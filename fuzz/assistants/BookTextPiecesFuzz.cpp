// An e-book text parsed in pieces on several threads, as the builder parses
// a long book: the pieces must meet where they should, and the file they
// make must be the one a parse in one piece makes. Its helper threads are
// started for every input, so this target runs slower than the reader's own
// (BookTextFuzz.cpp).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assistants/Corpus.h"
#include "FuzzSeeds.h"
#include "BookTextInputs.h"
#include "language/PosLexicon.h"
#include "platform/Archive.h"

// A page shows how pieces meet; a longer input only takes longer.
constexpr size_t kMaxInputBytes = 1024;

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
    CCorpus inPieces;
    inPieces.m_pLexicon = &smallLexicon();
    inPieces.m_ParseSharing = {4, 1};
    inPieces.m_CorpusText = corpus.m_CorpusText;
    inPieces.m_CorpusMarks = corpus.m_CorpusMarks;
    corpus.SplitSentences();
    tw::ArchiveWriter out;
    corpus.Serialize(out);
    if (inPieces.SplitSentences()) {
        tw::ArchiveWriter outOfPieces;
        inPieces.Serialize(outOfPieces);
        if (inPieces.m_ParseSharing.lastPieces < 1 || outOfPieces.data() != out.data())
            __builtin_trap();
    }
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
