/*
 * Runs the converter as a child process and reports each run's end once. start() clears m_done and
 * launches the process; process signals, the time-out or cancel() then lead to finish(), where the
 * first outcome wins and later ones are dropped through m_done. The path helpers above the class
 * prepare the arguments for start().
 */
#include "assistants/EpubConversion.h"

#include <algorithm>

#include "core/UserDiffData.h"

FolderAndName SplitFolderAndName(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so the maximum is the later of the two kinds:
    // "a/b\c.epub" splits into "a/b" and "c.epub".
    const int slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (slash < 0)
        return {QString(), path};
    return {path.left(slash), path.mid(slash + 1)};
}

QString EpubConverterPath()
{
    return GetProgramFolderFilePath(QStringLiteral("bin/tvq"));
}

QStringList EpubConverterArguments(const QString& epubPath, const QString& textPath)
{
    const FolderAndName in = SplitFolderAndName(epubPath);
    const FolderAndName out = SplitFolderAndName(textPath);
    return {QStringLiteral("-f"), in.name, QStringLiteral("-s"), in.folder,
            QStringLiteral("-d"), out.folder, QStringLiteral("-o"), out.name};
}

QString WithTxtExtension(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".txt");
}

EpubConversion::EpubConversion(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // A converter that reads its input meets end of file instead of waiting.
    m_process.setStandardInputFile(QProcess::nullDevice());
    connect(&m_timer, &QTimer::timeout, this, [this] {
        finish(TimedOut, QStringLiteral("The converter did not finish in time and was stopped."));
        stopProcess();
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Other errors are left alone here: a crash also raises QProcess::finished, which reports
        // it with the converter's error text.
        if (error == QProcess::FailedToStart)
            finish(NotStarted, m_process.errorString());
    });
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (m_done)
            return;
        QString text = QString::fromUtf8(m_process.readAllStandardError()).trimmed();
        // Only the first line is kept, so that message() stays a single line.
        text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (status == QProcess::NormalExit && code == 0)
            finish(Converted, QString());
        else if (status != QProcess::NormalExit)
            finish(Failed, text.isEmpty() ? QStringLiteral("The converter ended abnormally.") : text);
        else
            finish(Failed, text.isEmpty() ? QStringLiteral("The converter failed (exit code %1).").arg(code) : text);
    });
}

EpubConversion::~EpubConversion()
{
    // Set before the kill, whose wait can deliver the process's end: finish() then emits nothing
    // from a half-destroyed object.
    m_done = true;
    stopProcess();
}

void EpubConversion::start(const QString& converter, const QStringList& arguments, int timeoutMs)
{
    m_done = false;
    m_outcome = NotStarted;
    m_message.clear();
    m_process.start(converter, arguments, QIODevice::ReadOnly);
    // A failed start may already have been reported from inside start(); m_done prevents a second
    // report and keeps the timer from being armed.
    if (!m_done && m_process.state() == QProcess::NotRunning)
        finish(NotStarted, m_process.errorString());
    if (!m_done)
        m_timer.start(timeoutMs);
}

void EpubConversion::cancel()
{
    if (m_done)
        return;
    // Reported first, so that the end of the killed process is not taken for a failure.
    finish(Cancelled, QStringLiteral("The conversion was cancelled."));
    stopProcess();
}

void EpubConversion::stopProcess()
{
    m_timer.stop();
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    // Blocks the calling thread for up to three seconds.
    m_process.waitForFinished(3000);
}

void EpubConversion::finish(Outcome outcome, const QString& message)
{
    if (m_done)
        return;
    // Outcome and message are stored before the signal, so that slots can read them.
    m_done = true;
    m_timer.stop();
    m_outcome = outcome;
    m_message = message;
    emit finished(outcome);
}
