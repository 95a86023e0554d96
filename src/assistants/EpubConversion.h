#pragma once
// Turning an EPUB book into a text file with the converter program "tvq" that
// sits in the "bin" folder beside the program. The converter is started with an
// argument list (never through a shell) and runs while the window thread goes
// on; it can be cancelled and is stopped after a time-out. No windows.
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

struct FolderAndName {
    QString folder;   // before the last "/" or "\"; "" when there is none
    QString name;     // after it; the whole path when there is none
};
FolderAndName SplitFolderAndName(const QString& path);

// The converter's fixed place: "bin/tvq" in the program's folder.
QString EpubConverterPath();
// -f <book name> -s <book folder> -d <text folder> -o <text name>
QStringList EpubConverterArguments(const QString& epubPath, const QString& textPath);
// The text path with ".txt" added when it does not end in it (any letter case).
QString WithTxtExtension(const QString& path);

class EpubConversion : public QObject {
    Q_OBJECT
public:
    enum Outcome { Converted, Failed, NotStarted, Cancelled, TimedOut };
    static constexpr int kDefaultTimeoutMs = 10 * 60 * 1000;

    explicit EpubConversion(QObject* parent = nullptr);
    ~EpubConversion() override;

    // Starts the converter; finished() follows (also at once when it cannot start).
    void start(const QString& converter, const QStringList& arguments, int timeoutMs = kDefaultTimeoutMs);
    // Ends a running converter; finished(Cancelled) follows.
    void cancel();
    bool isRunning() const { return !m_done; }

    Outcome outcome() const { return m_outcome; }
    // The converter's own one-line message, or the reason it did not start.
    QString message() const { return m_message; }

signals:
    void finished(int outcome);

private:
    void finish(Outcome outcome, const QString& message);
    void stopProcess();

    QProcess m_process;
    QTimer m_timer;
    Outcome m_outcome = NotStarted;
    QString m_message;
    bool m_done = true;
};
