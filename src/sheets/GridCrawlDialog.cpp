#include "sheets/GridCrawlDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "controls/DrawHelpers.h"

CGridCrawlDialog::CGridCrawlDialog(QWidget* owner) : QDialog(nullptr), m_owner(owner)
{
    // Not a child of the owner: the owner is disabled while the crawl runs, and
    // a child window would be disabled with it (and its Stop with it).
    setModal(false);
    setWindowTitle(QStringLiteral("Web crawler"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Looking for Synonyms on the Web"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* help = new QLabel(
        QStringLiteral("Because each word can have multiple entries the result will obvioulsy not align with the "
                       "search words.\r\nIf you want to export the table as CSV file, you then need to remove the "
                       "first two columns: the colums with the search words and the column with the check marks."),
        this);
    help->setWordWrap(true);
    m_progress = new QProgressBar(this);
    m_cloud = new QLabel(this);
    m_cloud->setAlignment(Qt::AlignCenter);
    m_cloud->setAutoFillBackground(true);
    m_cloud->setMinimumHeight(32);
    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    stop->setObjectName(QStringLiteral("stop"));
    connect(stop, &QPushButton::clicked, this, &CGridCrawlDialog::RequestStop);
    layout->addWidget(heading);
    layout->addWidget(help);
    layout->addWidget(m_progress);
    layout->addWidget(m_cloud);
    layout->addWidget(stop, 0, Qt::AlignRight);
    resize(420, sizeHint().height());
}

void CGridCrawlDialog::ShowModeless()
{
    setWindowFlag(Qt::Dialog, true);
    if (QWidget* window = m_owner ? m_owner->window() : nullptr) {
        winId();
        if (windowHandle() && window->windowHandle())
            windowHandle()->setTransientParent(window->windowHandle());
        move(window->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

void CGridCrawlDialog::SetRange(int count)
{
    m_progress->setRange(0, std::max(1, count));
}

void CGridCrawlDialog::SetPosition(int index)
{
    m_progress->setValue(index);
}

void CGridCrawlDialog::ShowCloudText(const QString& text, uint32_t color)
{
    m_cloud->setText(text);
    QPalette p = m_cloud->palette();
    p.setColor(QPalette::Window, tw::toQColor(color));
    m_cloud->setPalette(p);
}

bool CGridCrawlDialog::TakeStopRequest()
{
    const bool stop = m_stop;
    m_stop = false;
    return stop;
}

QString CGridCrawlDialog::CloudText() const
{
    return m_cloud->text();
}
