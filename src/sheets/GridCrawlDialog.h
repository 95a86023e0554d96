#pragma once
// The progress window of the web synonym crawl: heading, help line, progress
// bar, the word being looked up and a Stop button. It stands where the web
// look-ups' shared progress dialog will be used.
#include <QDialog>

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

    void RequestStop() { m_stop = true; }
    QString CloudText() const;

signals:
    void showCell(int column, int row);

protected:
    void reject() override { RequestStop(); }

private:
    QLabel* m_cloud;
    QProgressBar* m_progress;
    bool m_stop = false;
};
