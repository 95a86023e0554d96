#pragma once
// A wordsheet and the web: the address "Search Web" opens for a cell, and the
// synonym crawl that looks up the words of a column and writes what it finds
// beside them. No windows: the crawl reports through a sink that the grid
// control implements with its progress dialog. Window thread only.
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

#include "sheets/GridData.h"
#include "platform/Settings.h"
#include "sheets/GridWebFetcher.h"

// The search settings of the section "Search".
struct GridSearchSettings {
    QString url;
    QString suffix;
    QString replaceSpace = QStringLiteral("+");
    static QString DefaultUrl();
    // Read through shown; Save writes through it only what differs from
    // what it read, in one save: false with the reason in *error when given
    // (else said by the settings) when it could not, and then nothing is.
    static GridSearchSettings Load(tw::SettingsForm& shown);
    bool Save(tw::SettingsForm& shown, QString* error = nullptr) const;
};

namespace GridWebSearch {
// Whether a search address may be used: an absolute http or https address.
bool IsAcceptableUrl(const QString& url);
// "url" + the cell's words + "suffix": each word percent-encoded (UTF-8),
// the blanks between them replaced by the space replacement. Empty when the
// result is not an http or https address (nothing is opened then).
QString ComposeUrl(const GridSearchSettings& settings, const QString& cellText);
} // namespace GridWebSearch

// What the crawl shows while it runs (the progress dialog).
class GridCrawlSink {
public:
    virtual ~GridCrawlSink() = default;
    virtual void SetRange(int count) = 0;
    virtual void SetPosition(int index) = 0;
    // Replaces the cloud's only item.
    virtual void ShowCloudText(const QString& text, uint32_t color) = 0;
    // Reads and clears the stop request.
    virtual bool TakeStopRequest() = 0;
    // The cell (column, row) should be scrolled into view and the sheet repainted.
    virtual void ShowCell(int column, int row) = 0;
};

class GridWebCrawl : public QObject {
    Q_OBJECT
public:
    using FetcherFactory = std::function<std::unique_ptr<GridWebFetcher>()>;
    using LexiconTag = std::function<int(const std::string& word)>;

    static constexpr uint32_t kFoundColor = 0xE6FFE6;
    static constexpr uint32_t kNotFoundColor = 0xD1CCFF;
    static constexpr uint32_t kCheckColor = 0x36B20D;

    GridWebCrawl(CGridData& model, FetcherFactory factory, LexiconTag lexicon, GridCrawlSink& sink,
                 QObject* parent = nullptr);
    ~GridWebCrawl() override;

    // Collects the words and starts the first look-up; false when there is no word.
    bool Start();
    // Ends the crawl at once: the look-up still running is dropped and nothing
    // more is written. finished() follows.
    void Stop();
    bool IsRunning() const { return m_running; }

    // The word column and first row of the crawl.
    int WordColumn() const { return m_column; }
    int FirstRow() const { return m_firstRow; }
    int OutputRow() const { return m_outputRow; }
    // Why the crawl ended early or did not start: a look-up of a word failed
    // (that word keeps no mark), or the words stand too far right for their
    // lists to fit before the sheet's last column; empty otherwise.
    QString FailureText() const { return m_failure; }

    // The lists start this many columns right of the word column, with two
    // labels (the word and its part of speech).
    static constexpr int kListOffset = 2;
    static constexpr int kListLabels = 2;

signals:
    void finished();

private:
    void Next();
    void OnFetched(int index, const QString& word, GridFetchLists lists);
    void Finish();
    QString NoRoomMessage(int column) const;

    CGridData& m_model;
    FetcherFactory m_factory;
    LexiconTag m_lexicon;
    GridCrawlSink& m_sink;
    QStringList m_words;
    int m_column = 0, m_firstRow = 0, m_outputRow = 0;
    int m_index = -1;
    bool m_running = false;
    QString m_failure;
    std::unique_ptr<GridWebFetcher> m_fetcher;
    // The crawl's undo step, open while it runs.
    std::unique_ptr<CGridData::UndoStep> m_step;
};
