#include "app/StandIns.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include "core/UserDiffData.h"
#include "navigation/TabColors.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"
#include "platform/Settings.h"
#include "platform/UiHooks.h"

TextViewStandIn::TextViewStandIn(QWidget* parent) : QPlainTextEdit(parent) {}

TextViewStandIn::~TextViewStandIn()
{
    SaveIfModified();
}

bool TextViewStandIn::LoadFile(const QString& path)
{
    std::string bytes;
    if (!tw::readWholeFile(path, bytes))
        return false;
    m_crlf = bytes.find("\r\n") != std::string::npos;
    setPlainText(tw::cp::decodeText(bytes));
    document()->setModified(false);
    m_path = path;
    return true;
}

bool TextViewStandIn::SaveIfModified()
{
    if (m_path.isEmpty() || !document()->isModified())
        return true;
    QString text = toPlainText();
    if (m_crlf)
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray utf8 = text.toUtf8();
    QString error;
    if (!tw::saveFileAtomic(m_path, std::string_view(utf8.constData(), size_t(utf8.size())), &error)) {
        tw::ui::messageBox(this, QStringLiteral("File could not be saved: ") + error, QString(),
                           tw::ui::MB_OK | tw::ui::MB_ICONERROR);
        return false;
    }
    document()->setModified(false);
    return true;
}

void TextViewStandIn::focusOutEvent(QFocusEvent* e)
{
    SaveIfModified();
    QPlainTextEdit::focusOutEvent(e);
}

void TextViewStandIn::InsertText(const QString& text, int mode)
{
    QTextCursor c = textCursor();
    switch (mode) {
    case 1: // after the current word
        c.movePosition(QTextCursor::EndOfWord);
        c.insertText(QLatin1Char(' ') + text);
        break;
    case 2: // before it
        c.movePosition(QTextCursor::StartOfWord);
        c.insertText(text + QLatin1Char(' '));
        break;
    case 3:
        setFocus();
        c.insertText(c.hasSelection() ? text : text + QLatin1Char(' '));
        break;
    default:
        if (!c.hasSelection())
            c.select(QTextCursor::WordUnderCursor);
        c.insertText(text);
        break;
    }
    setTextCursor(c);
}

QString TextViewStandIn::SelectedText() const
{
    return textCursor().selectedText().replace(QChar(0x2029), QLatin1Char('\n'));
}

QString TextViewStandIn::TextBeforeSelection() const
{
    return toPlainText().left(textCursor().selectionStart());
}

bool TextViewStandIn::ReopenDocument(const QString& path)
{
    if (!SaveIfModified())
        return false;
    std::string probe;
    if (!tw::readWholeFile(path, probe))
        return false;
    return LoadFile(path);
}

void TextViewStandIn::contextMenuEvent(QContextMenuEvent* e)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    menu->addSeparator();
    QAction* pin = menu->addAction(QStringLiteral("Pin Tab"));
    pin->setCheckable(true);
    pin->setChecked(m_pinned);
    connect(pin, &QAction::toggled, this, [this](bool on) { m_pinned = on; });
    menu->exec(e->globalPos());
}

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

} // namespace

DocumentViewStandIn::DocumentViewStandIn(int kind, const QString& path, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_family(ViewKindForDocumentKind(kind)), m_path(path), m_label(new QLabel(this)),
      m_pin(new QCheckBox(QStringLiteral("Pin"), this))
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
    std::string probe;
    if (!tw::readWholeFile(path, probe))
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
    if (kind == 2 || kind == 7 || kind == 14) {
        auto view = std::make_unique<TextViewStandIn>();
        if (!view->LoadFile(path))
            return nullptr;
        view->SetDocumentKind(documentKind);
        return view.release();
    }
    std::string probe;
    if (ViewKindForDocumentKind(kind) == DocumentView::Other || !tw::readWholeFile(path, probe))
        return nullptr;
    return new DocumentViewStandIn(kind, path);
}
