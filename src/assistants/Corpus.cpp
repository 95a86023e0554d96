#include "assistants/Corpus.h"

#include <algorithm>
#include <array>
#include <functional>

#include <QFile>
#include <QFileInfo>

#include "assistants/BlockWriter.h"
#include "core/RandMT.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"

namespace {

// Smallest stored sentence: start, end, token count, final byte.
constexpr uint64_t kMinSentenceBytes = 13;
// The header of an assistant is a few short texts; a header read looks at no more.
constexpr qint64 kHeaderBytes = 1 << 20;

QString fileNameOf(const QString& path)
{
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

} // namespace

CCorpus::CCorpus()
{
    m_Vocabulary.allowDuplicates = true;
}

CCorpus::~CCorpus()
{
    Clear();
}

void CCorpus::Clear()
{
    m_WordIndex.RemoveAll();
    // Readers of matched sentences hold the list's lock: empty it before any sentence goes.
    m_MatchList.Clear();
    m_Sentences.Clear();
    ForgetParsedWords();
    m_strFileName.clear();
    m_bDamaged = false;
}

namespace {

// The four texts and the sentence count that open an assistant's file.
std::string headerBytes(const CCorpus& c)
{
    tw::ArchiveWriter ar;
    ar.writeString(c.m_strName);
    ar.writeString(c.m_strDescription);
    ar.writeString(c.m_strUnknownWord);
    ar.writeString(c.m_strSuggestionPrompt);
    ar.writeI32(int32_t(c.m_Sentences.GetCount()));
    return ar.take();
}

} // namespace

void CCorpus::Serialize(tw::ArchiveWriter& ar) const
{
    WriteInBlocks(ar, [this](BlockWriter& out) { Serialize(out); });
}

void CCorpus::Serialize(BlockWriter& out) const
{
    out.Put(headerBytes(*this));
    m_Sentences.Write(out);
    m_WordIndex.Write(out);
    out.PutU8(0);
    // After the end of what the file always held: a reader that knows
    // nothing of the texts reads the assistant as it always did.
    m_Sentences.WriteTexts(out);
}

uint64_t CCorpus::StoredSize() const
{
    return headerBytes(*this).size() + m_Sentences.StoredSize() + m_WordIndex.StoredSize() + 1
           + m_Sentences.TextsStoredSize();
}

void CCorpus::Serialize(tw::ArchiveReader& ar, const QString& fileName, const std::function<void()>& tick)
{
    Clear();
    m_Preview.clear();
    m_strName = ar.readString();
    m_strDescription = ar.readString();
    m_strUnknownWord = ar.readString();
    m_strSuggestionPrompt = ar.readString();
    const int32_t n = ar.readI32();
    if (n < 0)
        throw tw::ArchiveError("negative sentence count");
    ar.checkCount(uint64_t(n), kMinSentenceBytes);
    m_Sentences.Read(ar, n, tick);
    // What only the reading of a part needs, and the room its arrays did not
    // fill, go before the next part takes its own.
    m_Sentences.Finish();
    // A block with a wrong magic number shows the word store's message and ends
    // the index; the rest is read as usual.
    if (!m_WordIndex.Read(ar, fileName, tick))
        m_bDamaged = true;
    m_WordIndex.Finish();
    ar.skip(1);
    // The sentences' texts, when the file keeps them; damaged ones are
    // dropped, and the sentences are quoted from their words.
    if (!ar.atEnd()) {
        try {
            m_Sentences.ReadTexts(ar, tick);
        } catch (const tw::ArchiveError&) {
            m_bDamaged = true;
        }
    }
    BuildPreview();
}

namespace {

// A heading line of the book ("Chapter One", "CHAPTER II", "Part Three: The
// Storm"): a capitalised word and no word that starts in lower case. Writing
// without capitals has no headings by this rule.
bool isHeadingLine(const SentenceView& sentence)
{
    bool capital = false;
    for (int i = 0; i < sentence.GetCount(); ++i) {
        const std::string& text = sentence.Token(i).text;
        if (text.empty())
            continue;
        const auto first = static_cast<unsigned char>(text[0]);
        if (first >= 'a' && first <= 'z')
            return false;
        capital = capital || (first >= 'A' && first <= 'Z');
    }
    return capital;
}

// A letter or digit of Windows-1252 text: a quotation mark between two of
// them is an apostrophe (it's, don't).
bool IsWordByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == 0x8A || c == 0x8C
           || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

// Whether a speech is open, read through the sentences of a paragraph. A
// book marks its speech with double quotation marks or with single ones
// (singleMarks); the other kind then quotes within a speech and is passed
// over. A straight double mark opens or closes, a curly one says which it
// does. A single mark between two letters is an apostrophe (it's); one
// after a blank opens ('Come', 'tis alike); a closing one after a letter
// closes only before a mark or the end (the boys' dog is still speech).
class SpeechMarks {
public:
    explicit SpeechMarks(bool singleMarks) : m_single(singleMarks) {}
    bool Open() const { return m_open; }
    // Reads one sentence: true when a speech opened in it and was still open
    // at any point afterwards (the last opener counts).
    bool Read(std::string_view text)
    {
        bool opened = false;
        for (size_t k = 0; k < text.size(); ++k) {
            const bool was = m_open;
            m_open = After(text, k);
            opened = opened || (m_open && !was);
        }
        return opened;
    }

private:
    bool After(std::string_view text, size_t k) const
    {
        const auto ch = static_cast<unsigned char>(text[k]);
        if (!m_single) {
            switch (ch) {
            case '"': return !m_open;
            case 0x93: return true;
            case 0x94: return false;
            default: return m_open;
            }
        }
        if (ch != '\'' && ch != 0x91 && ch != 0x92)
            return m_open;
        const bool letterBefore = k > 0 && IsWordByte(static_cast<unsigned char>(text[k - 1]));
        const unsigned char next = k + 1 < text.size() ? static_cast<unsigned char>(text[k + 1]) : 0;
        const bool letterAfter = IsWordByte(next);
        if (letterBefore && letterAfter)
            return m_open;   // an apostrophe
        if (!letterBefore && ch != 0x92 && next != 0 && next != ' ')
            return true;     // an opener
        if (ch == 0x91 || !m_open || letterAfter)
            return m_open;
        // A closer: after a mark of the sentence's end or a comma, or after a
        // letter right before a mark or the end.
        return letterBefore && next == ' ';
    }

    bool m_single;
    bool m_open = false;
};

// Whether the book marks its speech with single quotation marks: it opens
// more speeches with them than it has double quotation marks.
bool MarksSpeechWithSingleQuotes(const SentenceStore& sentences)
{
    size_t doubles = 0, singles = 0;
    for (int i = 0; i < sentences.GetCount(); ++i) {
        const std::string_view text = sentences.Text(i);
        for (size_t k = 0; k < text.size(); ++k) {
            const auto ch = static_cast<unsigned char>(text[k]);
            if (ch == '"' || ch == 0x93 || ch == 0x94)
                ++doubles;
            else if ((ch == '\'' || ch == 0x91) && (k == 0 || !IsWordByte(static_cast<unsigned char>(text[k - 1])))
                     && k + 1 < text.size() && text[k + 1] != ' ')
                ++singles;
        }
    }
    return singles > doubles;
}

// Whether a sentence ends with a speech that ends with "!" or "?" ("Hush!"):
// the mark that ends it closes a speech right after one of them.
bool EndsWithExclaimedSpeech(std::string_view text)
{
    const size_t end = text.find_last_not_of(" \t");
    if (end == std::string_view::npos || end == 0)
        return false;
    const auto close = static_cast<unsigned char>(text[end]);
    if (close != '"' && close != 0x94 && close != '\'' && close != 0x92)
        return false;
    return text[end - 1] == '!' || text[end - 1] == '?';
}

// The verbs of a speech tag ("Tom whispered"): of speaking, and of the
// sounds a voice makes ("Tom hissed").
constexpr std::string_view kSpeechVerbs[] = {
    "said",      "says",      "asked",     "asks",      "cried",     "cries",      "whispered", "replied",
    "answered",  "shouted",   "called",    "exclaimed", "muttered",  "murmured",   "added",     "yelled",
    "screamed",  "sobbed",    "sighed",    "groaned",   "snapped",   "demanded",   "inquired",  "enquired",
    "declared",  "insisted",  "pleaded",   "protested", "remarked",  "retorted",   "gasped",    "stammered",
    "hissed",    "roared",    "growled",   "snarled",   "barked",    "bellowed",   "breathed",  "chuckled",
    "laughed",   "whimpered", "grumbled",  "grunted",   "howled",    "mumbled",    "purred",    "scoffed",
    "sneered",   "squeaked",  "stuttered", "wailed",    "warned",    "whined",     "shrieked",  "squealed",
    "moaned",    "spluttered", "sputtered", "panted",   "hollered",  "boomed",     "croaked",   "drawled",
    "jeered",    "rasped",    "sang",      "snorted",   "thundered", "wheezed",    "begged",    "blurted",
    "commanded", "ordered",   "interrupted", "objected", "repeated", "urged",      "vowed",     "wept",
    "stated",    "observed",  "announced", "admitted",  "agreed",    "explained",  "responded", "taunted",
};

// The most words that name who speaks in a tag ("Captain Ahab", "Mr. Grant").
constexpr int kLongestSpeakerName = 3;

// The most words the narration between two parts of one speech may take
// ("The old woman whispered to him, "who is there?"").
constexpr int kLongestSpeechTag = 8;

// A word of a name: a capital, then letters, with apostrophes and hyphens
// within (O'Brien, Mary-Jane); or a title written short ("Mr.").
bool IsNameWord(std::string_view word)
{
    if (word.empty() || !tw::cp::isUpper8(static_cast<unsigned char>(word.front())))
        return false;
    if (word.back() == '.')
        return IsTitleAbbreviation(word.substr(0, word.size() - 1));
    const auto joins = [](unsigned char c) { return c == '\'' || c == 0x92 || c == '-'; };
    for (size_t k = 0; k < word.size(); ++k) {
        const auto c = static_cast<unsigned char>(word[k]);
        if (IsWordByte(c))
            continue;
        if (!joins(c) || k + 1 >= word.size() || !IsWordByte(static_cast<unsigned char>(word[k + 1])))
            return false;
    }
    return true;
}

// Whether a sentence that starts with a capital is the tag of the speech
// before it rather than a sentence of its own: who speaks (one or more
// names, "and" between them) and a speech verb, whatever follows ("Tom
// whispered", "Aunt Polly cried", "Mr. Grant whispered", "Tom and Huck cried
// together"), or a few words of narration and a comma before the speech
// goes on ("Tom whispered, "they come.""). "Then the door opened." is a
// sentence of its own.
bool StartsWithSpeechTag(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos || !tw::cp::isUpper8(static_cast<unsigned char>(text[first])))
        return false;
    text.remove_prefix(first);
    // The words before the first mark that opens a speech.
    size_t opener = 0;
    for (; opener < text.size(); ++opener) {
        const auto ch = static_cast<unsigned char>(text[opener]);
        if (ch == '"' || ch == 0x93 || ch == 0x91 || (ch == '\'' && opener > 0 && text[opener - 1] == ' '))
            break;
    }
    const std::string_view narration = text.substr(0, opener);
    std::vector<std::string_view> words;
    for (size_t k = 0; k < narration.size() && int(words.size()) <= kLongestSpeechTag;) {
        const size_t end = std::min(narration.find(' ', k), narration.size());
        if (end > k)
            words.push_back(narration.substr(k, end - k));
        k = end + 1;
    }
    const auto isSpeechVerb = [](std::string_view word) {
        while (!word.empty() && std::string_view(",.;:!?").find(word.back()) != std::string_view::npos)
            word.remove_suffix(1);
        return std::find(std::begin(kSpeechVerbs), std::end(kSpeechVerbs), word) != std::end(kSpeechVerbs);
    };
    // Who speaks: names, "and" between two of them.
    size_t at = 0;
    for (;;) {
        int names = 0;
        while (at < words.size() && names < kLongestSpeakerName && IsNameWord(words[at])) {
            ++at;
            ++names;
        }
        if (names == 0 || at + 1 >= words.size() || words[at] != "and")
            break;
        ++at;
    }
    if (at > 0 && at < words.size() && IsNameWord(words[at - 1]) && isSpeechVerb(words[at]))
        return true;
    // Narration that goes on to the next part of the speech after a comma.
    const size_t last = narration.find_last_not_of(' ');
    return opener < text.size() && last != std::string_view::npos && narration[last] == ','
           && int(words.size()) <= kLongestSpeechTag
           && narration.find_first_of(".;:!?") == std::string_view::npos;
}

// The most sentences a speech may take to be quoted whole.
constexpr int kLongestQuotedSpeech = 8;
// How far back the start of a paragraph is looked for.
constexpr int kLongestParagraph = 64;

} // namespace

bool CCorpus::GoesOnSentenceBefore(int a) const
{
    if (a <= 0 || a >= GetSentenceCount() || m_Sentences.End(a - 1) != m_Sentences.Start(a))
        return false;
    const std::string_view text = m_Sentences.Text(a);
    const size_t letter = text.find_first_not_of(" \t");
    if (letter == std::string_view::npos)
        return false;
    if (tw::cp::isLower8(static_cast<unsigned char>(text[letter])))
        return true;
    return EndsWithExclaimedSpeech(m_Sentences.Text(a - 1)) && StartsWithSpeechTag(text);
}

std::pair<int, int> CCorpus::SpeechAround(int i, bool singleMarks) const
{
    // Two sentences are of one paragraph when the parse went on from the end
    // of the first to the second: a blank line, a skipped heading or another
    // book between them leaves a gap.
    const auto joined = [this](int a) { return m_Sentences.End(a) == m_Sentences.Start(a + 1); };
    const auto goesOn = [this](int a) { return GoesOnSentenceBefore(a); };
    int first = i;
    while (first > 0 && i - first < kLongestParagraph && joined(first - 1))
        --first;
    // Where the speech that sentence k begins in was opened, if one is open there.
    const auto openerOf = [this, first, singleMarks](int k) {
        SpeechMarks before(singleMarks);
        int opener = k;
        for (int j = first; j < k; ++j)
            if (before.Read(m_Sentences.Text(j)))
                opener = j;
        return before.Open() ? opener : k;
    };
    // Back to the start of the book's sentence and of the speech it stands
    // in, until neither goes back further.
    int from = i;
    for (int start = from;; from = start) {
        while (start > first && goesOn(start))
            --start;
        start = openerOf(start);
        if (start == from)
            break;
    }
    // On to the sentence that closes it, within the paragraph, and to the
    // end of the book's sentence.
    SpeechMarks speech(singleMarks);
    for (int j = from; j < from + kLongestQuotedSpeech && j < GetSentenceCount(); ++j) {
        if (j > from && !joined(j - 1))
            break;
        speech.Read(m_Sentences.Text(j));
        if (j >= i && !speech.Open() && !goesOn(j + 1))
            return {from, j};
    }
    return {-1, -1};
}

void CCorpus::BuildPreview()
{
    // Up to five pieces drawn at random, none twice and no heading line,
    // until the quote is longer than 50 characters. A piece is a sentence,
    // or the whole speech it stands in: a quote starts where a speech starts
    // and ends where it ends.
    constexpr int kPieces = 5, kDraws = 40;
    const int n = GetSentenceCount();
    const bool singleMarks = MarksSpeechWithSingleQuotes(m_Sentences);
    std::vector<int> taken;
    for (int draw = 0, pieces = 0; draw < kDraws && n > 0 && pieces < kPieces && m_Preview.size() <= 50; ++draw) {
        int i = CRandMT::Choose(CRandMT::NextUInt32(), n);
        if (i >= n)
            i = n - 1;
        if (i < 0 || std::find(taken.begin(), taken.end(), i) != taken.end())
            continue;
        const auto [from, to] = SpeechAround(i, singleMarks);
        if (from < 0)
            continue;   // a speech longer than a quote
        bool free = true;
        for (int j = from; j <= to && free; ++j)
            // A line of capitals is a heading unless the book's sentence goes
            // on after it ("Heyday!" said Edmund).
            free = std::find(taken.begin(), taken.end(), j) == taken.end() &&
                   (!isHeadingLine(ViewAt(j)) || GoesOnSentenceBefore(j + 1));
        if (!free)
            continue;
        ++pieces;
        for (int j = from; j <= to; ++j) {
            taken.push_back(j);
            // A sentence as the book has it ends with its own marks; one kept
            // only as words has none, and the quote gives it a full stop, so
            // that it never runs two sentences together.
            const std::string_view bookText = m_Sentences.Text(j);
            const std::string text = bookText.empty() ? ViewAt(j).RebuildText() : std::string(bookText);
            if (!m_Preview.empty() && !EndsLikeASentence(m_Preview))
                m_Preview += '.';
            if (!m_Preview.empty() && !text.starts_with(' '))
                m_Preview += ' ';
            m_Preview += text;
        }
    }
}

namespace {
// Thrown by a load's tick when its progress asks it to stop.
struct LoadStopped {};
} // namespace

int CCorpus::LoadFile(const QString& path, CorpusProgress* progress, tw::ReadFailure failure)
{
    // Read as it goes: an assistant file is tens of megabytes, and what is
    // made of it is smaller than the file.
    QFile file(path);
    if (path.isEmpty())
        return 0;
    if (!file.open(QIODevice::ReadOnly)) {
        tw::noteFileRead(path, false, file.errorString(), failure);
        return 0;
    }
    const auto fileSize = size_t(std::max<qint64>(file.size(), 0));
    bool readFailed = false;
    tw::ArchiveReader ar(
        [&file, &readFailed](char* dst, size_t max) {
            const qint64 got = file.read(dst, qint64(max));
            readFailed = readFailed || got < 0;
            return size_t(std::max<qint64>(got, 0));
        },
        fileSize);
    const QString name = fileNameOf(path);
    std::function<void()> tick;
    if (progress && (progress->percent || progress->stop)) {
        tick = [&ar, progress, size = double(std::max<size_t>(fileSize, 1)), shown = -1]() mutable {
            if (progress->stop && progress->stop())
                throw LoadStopped{};
            const int p = int(double(ar.position()) / size * 100.0);
            if (p != shown && progress->percent)
                progress->percent(shown = p);
        };
    }
    try {
        Serialize(ar, name, tick);
    } catch (const tw::ArchiveError&) {
        // A damaged or cut file: the corpus keeps what was read before the damage.
        m_bDamaged = true;
    } catch (const LoadStopped&) {
        Clear();
        m_Preview.clear();
        return -1;
    }
    if (readFailed) {
        // Not the file's fault: nothing of it is taken, as for a file that
        // could not be opened, and nothing is written over it.
        tw::noteFileRead(path, false, file.errorString(), failure);
        Clear();
        m_Preview.clear();
        return 0;
    }
    tw::noteFileRead(path, true);
    // What only the reading needed goes.
    m_Sentences.Finish();
    m_WordIndex.Finish();
    m_strFileName = name;
    return 1;
}

int CCorpus::ReadHeader(const QString& path, QString* readError)
{
    QFile file(path);
    if (path.isEmpty())
        return 0;
    const auto failed = [&] {
        // Only the head is read: a whole read alone ends a claim on the file.
        tw::noteFileRead(path, false, file.errorString(),
                         readError ? tw::ReadFailure::CallerSays : tw::ReadFailure::Notice);
        if (readError)
            *readError = file.errorString();
        return 0;
    };
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo(path).isFile() ? failed() : 0;
    const QByteArray head = file.read(kHeaderBytes);
    if (file.error() != QFileDevice::NoError)
        return failed();
    int count = 0;
    try {
        tw::ArchiveReader ar(head.constData(), size_t(head.size()));
        m_strName = ar.readString();
        m_strDescription = ar.readString();
        m_strUnknownWord = ar.readString();
        m_strSuggestionPrompt = ar.readString();
        count = ar.readI32();
    } catch (const tw::ArchiveError&) {
    }
    return count;
}

int CCorpus::SaveFile(const QString& path, QString* error, CorpusProgress* progress) const
{
    const auto stopAsked = [progress] { return progress && progress->stop && progress->stop(); };
    if (stopAsked())
        return -1;
    const bool percent = progress && progress->percent;
    const double total = percent ? double(std::max<uint64_t>(StoredSize(), 1)) : 1.0;
    bool stopped = false;
    // Written as it is made, a block at a time: a stop between two blocks
    // leaves the old file as it was.
    const bool saved = tw::saveFileAtomicInBlocks(
        path,
        [&](const tw::SaveBlockWriter& write) {
            uint64_t written = 0;
            BlockWriter out([&](std::string_view block) {
                if (stopAsked()) {
                    stopped = true;
                    return false;
                }
                if (!write(block))
                    return false;
                written += block.size();
                if (percent)
                    progress->percent(std::min(99, int(double(written) / total * 100.0)));
                return true;
            });
            Serialize(out);
            return out.Finish();
        },
        error);
    if (stopped)
        return -1;
    return saved ? 1 : 0;
}

CorpusProgress ProgressOf(JobProgress& job)
{
    CorpusProgress p;
    p.percent = [&job](int percent) { job.SetPercent(percent); };
    p.stop = [&job] { return job.StopRequested(); };
    return p;
}

void CCorpus::AdoptAssistant(CCorpus& loaded)
{
    loaded.m_WordIndex.FlushPending();
    m_MatchList.m_ready = 0;
    std::lock_guard g(m_MatchList.m_lock);
    m_MatchList.m_matches.clear();
    m_MatchList.m_words.RemoveAll();
    m_Sentences.Swap(loaded.m_Sentences);
    m_WordIndex.Swap(loaded.m_WordIndex);
    loaded.m_WordIndex.DropPending();
    ForgetParsedWords();
    loaded.ForgetParsedWords();
    std::swap(m_strName, loaded.m_strName);
    std::swap(m_strDescription, loaded.m_strDescription);
    std::swap(m_strUnknownWord, loaded.m_strUnknownWord);
    std::swap(m_strSuggestionPrompt, loaded.m_strSuggestionPrompt);
    std::swap(m_strFileName, loaded.m_strFileName);
    std::swap(m_bDamaged, loaded.m_bDamaged);
    std::swap(m_Preview, loaded.m_Preview);
    m_MatchList.m_ready = 1;
}
