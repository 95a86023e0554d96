#pragma once
// The progress window of the web synonym crawl: heading, help line, progress
// bar, the word being looked up and a Stop button. A window of its own kept
// above its owner's, so that it stays usable while the owner is disabled.
#include <QDialog>
#include <QPointer>

#include "sheets/GridWeb.h"

class QLabel;
class QProgressBar;

class CGridCrawlDialog : public QDialog, public GridCrawlSink {
    Q_OBJECT
public:
    explicit CGridCrawlDialog(QWidget* owner);
    void ShowModeless();

    void SetRange(int count) override;
    void SetPosition(int index) override;
    void ShowCloudText(const QString& text, uint32_t color) override;
    bool TakeStopRequest() override;
    void ShowCell(int column, int row) override { emit showCell(column, row); }

    // Raises the stop request and tells the owner at once.
    void RequestStop()
    {
        m_stop = true;
        emit stopRequested();
    }
    QString CloudText() const;

signals:
    void showCell(int column, int row);
    void stopRequested();

protected:
    void reject() override { RequestStop(); }

private:
    QPointer<QWidget> m_owner;
    QLabel* m_cloud;
    QProgressBar* m_progress;
    bool m_stop = false;
};
