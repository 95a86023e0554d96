/*
 * Runs a dialog that hosts a thumbnail browser over a placeholder widget in its layout. The
 * browser is created with the dialog but scans its folder only on the first show, so the
 * sub-folder has to be set before that. Add copies the clicked path into the result. Accepting and
 * rejecting both end in done(), which stops the thumbnail loader.
 */
#include "controls/PresetImageDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/UserDiffData.h"
#include "controls/DrawHelpers.h"
#include "controls/ImageBrowser.h"

namespace tw {

CImageBrowserDlg::CImageBrowserDlg(QWidget* parent)
    : QDialog(parent), m_browser(new CMultipleSelectorBrowser), m_placeholder(new QWidget(this))
{
    setWindowTitle(QStringLiteral("Image Browser"));
    resize(700, 540);
    auto* lay = new QVBoxLayout(this);
    m_placeholder->setMinimumSize(400, 300);
    lay->addWidget(m_placeholder, 1);
    auto* row = new QHBoxLayout;
    auto* up = new QPushButton(QStringLiteral("<<"), this);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    add->setDefault(true);
    row->addWidget(up);
    row->addStretch(1);
    row->addWidget(add);
    row->addWidget(close);
    lay->addLayout(row);
    connect(up, &QPushButton::clicked, this, [this] { m_browser->GoToParentFolder(); });
    connect(add, &QPushButton::clicked, this, &QDialog::accept);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

CImageBrowserDlg::~CImageBrowserDlg()
{
    // The browser stops its loader as it goes, without handling events.
    if (!m_browser->parent())
        delete m_browser;
}

QString CImageBrowserDlg::rootFolder()
{
    return GetProgramFolderFilePath(QStringLiteral("Assets"));
}

QString CImageBrowserDlg::startFolder(const QString& sub)
{
    // "Assets" names the root itself, while another name lies below it: "Place" gives
    // "Assets/Place".
    return GetProgramFolderFilePath(sub == QStringLiteral("Assets") ? QStringLiteral("Assets")
                                                                     : QStringLiteral("Assets/") + sub);
}

void CImageBrowserDlg::initDialog()
{
    // The show event calls this again on a reopened dialog; the flag keeps the folder from being
    // scanned and the browser from being started twice.
    if (m_initialised)
        return;
    m_initialised = true;
    QString root = rootFolder();
    if (!root.endsWith(u'/'))
        root += u'/';
    m_browser->m_strRoot = root;
    m_browser->ScanFolder(startFolder(m_strSubfolder));
    CreateOverPlaceholder(m_browser, this, m_placeholder);
    m_browser->Init();
}

void CImageBrowserDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    initDialog();
    // A resize that came before the first show was skipped, so the browser gets its place here.
    m_browser->setGeometry(placeholderRect(this, m_placeholder));
}

void CImageBrowserDlg::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The grid follows its place in the layout when the user resizes the dialog.
    if (m_initialised)
        m_browser->setGeometry(placeholderRect(this, m_placeholder));
}

void CImageBrowserDlg::accept()
{
    // The path is taken before the base class closes the dialog. Close does not pass here, so
    // m_strResult then keeps what it held before.
    m_strResult = m_browser->m_strClickedPath;
    QDialog::accept();
}

void CImageBrowserDlg::wheelEvent(QWheelEvent* e)
{
    m_browser->HandleMouseWheel(e->angleDelta().y());
    QDialog::wheelEvent(e);
}

void CImageBrowserDlg::done(int r)
{
    m_browser->stopLoader(); // closing ends the thumbnail loader
    QDialog::done(r);
}

} // namespace tw
