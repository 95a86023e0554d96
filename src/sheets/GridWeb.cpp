/*
 * Builds web search addresses from cell text and runs a synonym crawl over a column of words. The
 * crawl is a chain of asynchronous steps: Start collects the words and calls Next, which starts
 * one look-up and returns; OnFetched writes the answer and queues Next again. m_index, m_outputRow
 * and the open undo step carry the state between steps, and m_running tells late calls to do
 * nothing. The chain ends in Finish or Stop, which both close the undo step and emit finished().
 */
#include "sheets/GridWeb.h"

#include <QTimer>
#include <QUrl>

#include "platform/CodePage.h"
#include "platform/Settings.h"
#include "sheets/GridData.h"
#include "thesaurus/WebSources.h"

namespace {
const QString kSection = QStringLiteral("Search");
} // namespace

// --- search settings and address -----------------------------------------------

QString GridSearchSettings::DefaultUrl()
{
    return QStringLiteral("https://duckduckgo.com/?q=");
}

GridSearchSettings GridSearchSettings::Load(tw::SettingsForm& shown)
{
    GridSearchSettings s;
    s.url = shown.getString(kSection, QStringLiteral("url"), DefaultUrl());
    s.suffix = shown.getString(kSection, QStringLiteral("suffix"), QString());
    s.replaceSpace = shown.getString(kSection, QStringLiteral("replacespace"), QStringLiteral("+"));
    return s;
}

bool GridSearchSettings::Save(tw::SettingsForm& shown, QString* error) const
{
    tw::SettingsGroup search;   // one web search: its address and its parts together
    shown.setString(kSection, QStringLiteral("url"), url);
    shown.setString(kSection, QStringLiteral("suffix"), suffix);
    shown.setString(kSection, QStringLiteral("replacespace"), replaceSpace);
    return search.store(error);
}

bool GridWebSearch::IsAcceptableUrl(const QString& url)
{
    // Strict parsing rejects malformed text instead of repairing it. The host test also turns away
    // forms such as "http:" with nothing after it.
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.isRelative() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == u"http" || scheme == u"https";
}

QString GridWebSearch::ComposeUrl(const GridSearchSettings& settings, const QString& cellText)
{
    // Splitting at single blanks keeps empty parts, so two blanks in a row give two replacements.
    // Encoding word by word protects characters with a meaning in addresses: "a&b cd" with "+"
    // becomes "a%26b+cd". The replacement and the suffix go in unencoded and may therefore hold
    // address syntax.
    QStringList words = cellText.split(u' ');
    for (QString& w : words)
        w = QString::fromLatin1(QUrl::toPercentEncoding(w));
    const QString address = settings.url + words.join(settings.replaceSpace) + settings.suffix;
    const QUrl u(address, QUrl::TolerantMode);
    if (!u.isValid() || u.isRelative() || u.host().isEmpty())
        return {};
    const QString scheme = u.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return {};
    return u.toString(QUrl::FullyEncoded);
}

// --- the crawl ---------------------------------------------------------------------

GridWebCrawl::GridWebCrawl(CGridData& model, FetcherFactory factory, LexiconTag lexicon, GridCrawlSink& sink,
                           QObject* parent)
    : QObject(parent), m_model(model), m_factory(std::move(factory)), m_lexicon(std::move(lexicon)), m_sink(sink)
{
}

GridWebCrawl::~GridWebCrawl()
{
    // Cleared first so that an answer arriving during the teardown is ignored by OnFetched. Unlike
    // Stop, the destructor does not emit finished().
    m_running = false;
    m_fetcher.reset();
    m_step.reset();
}

QString GridWebCrawl::NoRoomMessage(int column) const
{
    // Uses the text in row 0 if there is any, else a letter for columns 1 to 26 and the number
    // beyond: 3 gives "C", 27 gives "27".
    const auto name = [this](int c) {
        const CGridCell* header = m_model.FindCell(c, 0);
        if (header && !header->m_strText.isEmpty())
            return header->m_strText;
        return c >= 1 && c <= 26 ? QString(QChar(u'A' + (c - 1))) : QString::number(c);
    };
    // Walks left to the nearest word column whose lists would fit. For column 10 it tests a list
    // start at 12, then 11, and so on; below 1 there is no such column and the advice is left out.
    int last = column;
    while (last >= 1 && !m_model.LabelledListFits(last + kListOffset, kListLabels))
        --last;
    const QString head = QStringLiteral("The synonyms are written to the right of the words, and beside column %1 "
                                        "there is no room for them before the last column.")
                             .arg(name(column));
    if (last < 1)
        return head;
    return head + QStringLiteral(" Choose words in column %1 or further left.").arg(name(last));
}

bool GridWebCrawl::Start()
{
    m_words.clear();
    m_failure.clear();
    const auto [column, row] = m_model.GetSelectionColumnTexts(m_words);
    // m_failure stays empty here, which lets the caller tell "nothing to look up" from the lack of
    // room reported below.
    if (m_words.isEmpty() || !m_factory)
        return false;
    if (!m_model.LabelledListFits(column + kListOffset, kListLabels)) {
        // The lists go to the right of the words; they are never written past
        // the sheet's last column.
        m_failure = NoRoomMessage(column);
        m_words.clear();
        return false;
    }
    // The sheet has not been changed up to this point, so a refused start leaves no undo step
    // behind.
    m_column = column;
    m_firstRow = row;
    // The whole crawl is one undo step: the lists go over whatever is to the
    // right of the words. It stays open while the crawl runs, so that what is
    // written into the sheet meanwhile joins it rather than replacing it.
    m_step = std::make_unique<CGridData::UndoStep>(m_model);
    m_sink.SetRange(int(m_words.size()));
    m_model.SetColumnWidth(m_column + 1, 30);
    m_model.SetColumnWidth(m_column + 3, 40);
    // The output row runs on its own, apart from the word rows: lists of all words are stacked
    // downwards from the first word's row.
    m_outputRow = m_firstRow;
    // Next increments before it reads, so -1 makes it begin with word 0.
    m_index = -1;
    m_running = true;
    // If no word qualifies for a look-up, this reaches Finish at once, and finished() is emitted
    // before Start returns true.
    Next();
    return true;
}

void GridWebCrawl::Stop()
{
    if (!m_running)
        return;
    m_fetcher.reset();   // stops the look-up; its answer never arrives
    m_running = false;
    m_step.reset();
    emit finished();
}

void GridWebCrawl::Finish()
{
    // The state is settled before the signal goes out, so a receiver of finished() finds the crawl
    // stopped and its undo step closed.
    m_running = false;
    m_step.reset();
    // The look-up that just answered may still be on the stack: it goes later.
    if (GridWebFetcher* done = m_fetcher.release())
        QTimer::singleShot(0, [done] { delete done; });
    emit finished();
}

void GridWebCrawl::Next()
{
    if (!m_running)
        return;
    // Deleting the previous fetcher is possible here because OnFetched queues this call; the
    // fetcher's callback has returned by then.
    m_fetcher.reset();
    const bool several = m_words.size() > 1;
    while (++m_index < m_words.size()) {
        const QString word = m_words[m_index].trimmed();
        // Words under three characters are passed over without a mark. With "at" and "house",
        // index 0 is skipped and the look-up starts for index 1.
        if (word.size() < 3)
            continue;
        const std::string ansi = tw::cp::toCp1252(word);
        const int tag = m_lexicon ? m_lexicon(ansi) : 0;
        // In a list, a word with tag 0 is struck out and never looked up; a single word is looked
        // up whatever its tag. Without a lexicon each tag counts as 0.
        if (several && tag == 0) {
            if (CGridCell* c = m_model.FindCell(m_column, m_firstRow + m_index)) {
                c->m_nBorders |= kBorderStrike;
                m_model.SetModified();
            }
            continue;
        }
        const QString lower = word.toLower();
        m_fetcher = m_factory();
        if (!m_fetcher)
            break;
        // The index is copied into the callback, as it locates the word's row when the answer
        // comes.
        const int index = m_index;
        m_fetcher->Start(tw::cp::toCp1252(lower),
                         [this, index, lower](GridFetchLists lists) { OnFetched(index, lower, std::move(lists)); });
        return;
    }
    Finish();
}

void GridWebCrawl::OnFetched(int index, const QString& word, GridFetchLists lists)
{
    if (!m_running)
        return;
    m_sink.SetPosition(index);
    if (lists.failed) {
        // A failed look-up says nothing about the word: it keeps no mark, and the crawl ends.
        m_failure = WebLookupFailedMessage(lists.failure);
        Finish();
        return;
    }
    std::string joined[5];
    for (int i = 0; i < 5; ++i) {
        CWordList& l = lists.lists[size_t(i)];
        l.RemoveShortWords();
        l.TrimAll();
        if (l.GetSize() >= 2)
            l.SortNoCase();
        joined[i] = l.JoinComma();
    }
    // The row order is the order of writing, and list is the index into the fetched lists:
    // lists[2] is written first, under "(VB)".
    static const struct { int list; const char* label; } order[] = {
        {2, "(VB)"}, {0, "(NN)"}, {1, "(JJ)"}, {3, "(RB)"}, {4, "(AN)"},
    };
    int written = 0;
    for (const auto& o : order) {
        const std::string& raw = joined[o.list];
        if (!raw.empty()) {
            // A mis-decoded "e acute" of a web page becomes the letter itself.
            std::string text;
            text.reserve(raw.size());
            for (size_t i = 0; i < raw.size(); ++i) {
                // The bytes C3 A9 are the UTF-8 form of the letter, E9 its code in CP1252. The
                // length test prevents a read past the end, and the extra step skips the second
                // byte; other bytes pass unchanged.
                if (raw[i] == '\xC3' && i + 1 < raw.size() && raw[i + 1] == '\xA9') {
                    text += '\xE9';
                    ++i;
                } else {
                    text += raw[i];
                }
            }
            // The first argument pair is the place, the label reads like "house,(NN)", and the
            // returned row is where the next list begins.
            m_outputRow = m_model.WriteLabelledList(m_column + kListOffset, m_outputRow, word + u',' + QLatin1String(o.label),
                                                    tw::cp::fromCp1252(text));
            ++written;
        }
        m_sink.ShowCell(m_column + 2, m_outputRow);
        // Asked after each list, even an empty one. Stopping here keeps the lists already written
        // but leaves the word itself without a colour or mark.
        if (m_sink.TakeStopRequest()) {
            Finish();
            return;
        }
    }
    const int row = m_firstRow + index;
    if (written > 0) {
        m_model.SetCellColor(m_column, row, kFoundColor);
        // The checkbox goes into the column between the word and its lists, which start two
        // columns to the right.
        m_model.SetCheckbox(m_column + 1, row, kCheckColor);
        m_sink.ShowCloudText(word, 0xF7F7F7);
        m_sink.ShowCloudText(QStringLiteral("Match"), 0xB0FF9D);
    } else {
        m_model.SetCellColor(m_column, row, kNotFoundColor);
        if (CGridCell* c = m_model.FindCell(m_column, row))
            c->m_nBorders |= kBorderStrike;
        m_sink.ShowCloudText(word, 0xF7F7F7);
        m_sink.ShowCloudText(QStringLiteral("No Match"), 0x9D9DFF);
    }
    m_sink.ShowCell(m_column, row);
    if (m_sink.TakeStopRequest()) {
        Finish();
        return;
    }
    // Queued rather than called directly: Next destroys the fetcher whose callback is still on the
    // stack here. It also lets the event loop run between words.
    QMetaObject::invokeMethod(this, &GridWebCrawl::Next, Qt::QueuedConnection);
}
