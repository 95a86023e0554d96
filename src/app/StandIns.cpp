#include "app/StandIns.h"

#include <QFileInfo>
#include <QVBoxLayout>

#include "navigation/TabColors.h"
#include "platform/FileIO.h"

namespace {

QString kindName(int kind)
{
    switch (kind) {
    case 3: return QStringLiteral("Image Board");
    case 6: return QStringLiteral("Character");
    case 8: return QStringLiteral("Timeline");
    case 12: return QStringLiteral("Setting");
    case 15: return QStringLiteral("Wordsheet");
    case 16: return QStringLiteral("Plot Board");
    case 17: return QStringLiteral("AI Chat");
    default: return QStringLiteral("Document");
    }
}

bool readable(const QString& path)
{
    std::string probe;
    return tw::readWholeFile(path, probe);
}

} // namespace

DocumentViewStandIn::DocumentViewStandIn(int kind, const QString& path, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_family(ViewKindForDocumentKind(kind)), m_path(path),
      m_label(new QLabel(this)), m_pin(new QCheckBox(QStringLiteral("Pin"), this))
{
    m_label->setObjectName(QStringLiteral("StandInFile"));
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pin->setObjectName(QStringLiteral("StandInPin"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pin, 0, Qt::AlignRight);
    layout->addWidget(m_label);
    layout->addStretch(1);
    ShowFile();
}

void DocumentViewStandIn::ShowFile()
{
    const QString title = m_title.isEmpty() ? QFileInfo(m_path).completeBaseName() : m_title;
    m_label->setText(QStringLiteral("<h3>%1: %2</h3><p>%3</p><p>This kind of document opens here until its own "
                                    "window is part of the program. Its file is kept as it is.</p>")
                         .arg(kindName(m_kind).toHtmlEscaped(), title.toHtmlEscaped(), m_path.toHtmlEscaped()));
}

bool DocumentViewStandIn::ReopenDocument(const QString& path)
{
    if (!readable(path))
        return false;
    m_path = path;
    m_title.clear();
    m_modified = false;
    ShowFile();
    return true;
}

void DocumentViewStandIn::SetTitleAndColorTag(const QString& title, int, int, const QString&)
{
    m_title = title;
    ShowFile();
}

QWidget* MakeDocumentStandIn(int kind, int documentKind, const QString& path)
{
    const DocumentView::Kind family = ViewKindForDocumentKind(kind);
    if (family == DocumentView::Other || family == DocumentView::Manuscript || !readable(path))
        return nullptr;
    (void)documentKind;   // these views carry the kind of their file
    return new DocumentViewStandIn(kind, path);
}
