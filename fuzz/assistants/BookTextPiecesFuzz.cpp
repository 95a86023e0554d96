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
#include "SmallLexicon.h"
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

// E-book texts as they come: plain UTF-8, UTF-16 with its mark, and one in a
// Project Gutenberg frame.
std::vector<std::string> twFuzzSeeds()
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
