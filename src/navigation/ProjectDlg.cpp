/*
 * Turns a typed name and a parent folder into m_ProjectFolder and m_ProjectFileName, which the
 * caller reads after DoModal returns IDOK. m_Location is the base: it ends with "/" unless empty,
 * so paths are built by plain concatenation, and both a changed name and a newly picked folder
 * rebuild the shown path from it. OnOK checks the input before it closes the dialog with
 * acceptance; Cancel goes through reject(), which may ask first.
 */
#include "navigation/ProjectDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/DrawHelpers.h"
#include "controls/PNGImageWnd.h"
#include "controls/SmallControls.h"
#include "core/UserDiffData.h"
#include "platform/TypedText.h"
#include "platform/UiHooks.h"

namespace {

// Shared by all instances; while it is empty, DoModal shows the real dialog.
std::function<int(CProjectDlg&)> s_hook;

} // namespace

QString CProjectDlg::CleanName(const QString& name)
{
    return SanitizeFileName(name, QStringLiteral("_"));
}

CProjectDlg::CProjectDlg(const QString& location, QWidget* parent)
    : QDialog(parent), m_path(new QLineEdit(this)), m_name(new QLineEdit(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)), m_picture(new CPNGImageWnd(this))
{
    setWindowTitle(QString::fromLatin1(kCommandText));
    m_ShownPath = location;
    m_Location = location.isEmpty() ? QString() : RemoveTrailingBackslash(location) + u'/';

    m_path->setObjectName(QStringLiteral("ProjectPath"));
    tw::showReadOnly(m_path, QStringLiteral("Choose the folder with \"...\"."));
    m_path->setText(m_ShownPath);
    m_name->setObjectName(QStringLiteral("ProjectName"));
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    // Stays off until OnChangeName sees a cleaned name that is not empty.
    m_ok->setEnabled(false);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    browse->setFixedWidth(32);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));

    m_picture->setFixedSize(150, 100);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_picture, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("Projects Location"), this), 0, 1, 1, 3);
    grid->addWidget(m_path, 1, 1, 1, 2);
    grid->addWidget(browse, 1, 3);
    auto* nameRow = new QHBoxLayout;
    nameRow->addStretch(1);
    nameRow->addWidget(new QLabel(QStringLiteral("Project Name"), this));
    nameRow->addWidget(m_name, 3);
    grid->addLayout(nameRow, 2, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    resize(640, 170);
    m_picture->LoadImageToFit(QStringLiteral("newproject.png"), tw::fromQColor(palette().color(QPalette::Window)));

    // The name is what the writer types first; the location is only shown.
    setTabOrder(m_name, m_ok);
    setTabOrder(m_ok, cancel);
    setTabOrder(cancel, browse);
    setTabOrder(browse, m_path);
    m_name->setFocus(Qt::OtherFocusReason);

    connect(m_name, &QLineEdit::textChanged, this, &CProjectDlg::OnChangeName);
    connect(browse, &QPushButton::clicked, this, &CProjectDlg::OnBrowseLocation);
    connect(m_ok, &QPushButton::clicked, this, &CProjectDlg::OnOK);
    // reject() is virtual, so naming the base slot still runs the override below with its
    // question.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CProjectDlg::OnChangeName()
{
    const QString clean = CleanName(m_name->text());
    // Separators in the name are replaced before joining, so it cannot add a folder level: "A/B"
    // under "/home/u/Projects/" shows "/home/u/Projects/A_B".
    m_ShownPath = m_Location + clean;
    m_path->setText(m_ShownPath);
    m_ok->setEnabled(!clean.isEmpty());
}

QString CProjectDlg::BrowseStart() const
{
    // The location itself, or the nearest folder above it that exists (the
    // "Projects" folder is made with the first project); never the working
    // directory.
    QString folder = m_Location;
    // Climbs one level per turn: if "/home/u/Projects" is missing, its path() is "/home/u", and
    // the loop ends there if that exists. The trailing separator must go first, because path() of
    // "/a/b/" is "/a/b" and not "/a".
    while (!folder.isEmpty() && QDir::isAbsolutePath(folder) && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(RemoveTrailingBackslash(folder)).path();
        // path() of a root such as "/" is the root itself, so without this break an unavailable
        // root would keep the loop running for ever.
        if (up == folder || up == RemoveTrailingBackslash(folder))
            break;
        folder = up;
    }
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
        return QDir::homePath();
    return QDir::cleanPath(folder);
}

void CProjectDlg::OnBrowseLocation()
{
    m_ShownPath = m_path->text();
    const QString chosen = tw::ui::getExistingDirectory(this, QStringLiteral("Location for Projects"), BrowseStart());
    // A cancelled picker gives an empty string; the earlier location stays in force.
    if (chosen.isEmpty())
        return;
    m_Location = RemoveTrailingBackslash(chosen) + u'/';
    m_ShownPath = m_Location + CleanName(m_name->text());
    m_path->setText(m_ShownPath);
}

void CProjectDlg::OnOK()
{
    const QString typed = m_name->text();
    // accept() leads here too, so the disabled button alone does not keep an empty name out.
    if (typed.isEmpty())
        return;
    if (m_Location.isEmpty() || !QDir::isAbsolutePath(m_Location)) {
        tw::ui::messageBox(this,
                           QStringLiteral("Choose the folder the project goes in first: click \"...\" beside "
                                          "\"Projects Location\"."),
                           QString(), tw::ui::MB_OK);
        return;
    }
    const QString clean = CleanName(typed);
    // Both results are set before the last check, so they count only after IDOK. "Part:One" gives
    // the file "Part_One.korrin" in the folder "Part_One".
    m_ProjectFileName = clean + QStringLiteral(".korrin");
    m_ProjectFolder = m_Location + clean;
    if (FileExists(m_ProjectFolder)) {
        tw::ui::messageBox(this, QStringLiteral("The project with that name already exist.\r\nYou need to use a new name."),
                           QString(), tw::ui::MB_OK);
        return;
    }
    // Must name the base class: the override of accept() calls OnOK, so a plain accept() would
    // recurse.
    QDialog::accept();
}

void CProjectDlg::reject()
{
    // Only OK creates the project: a close path either drops the name or
    // goes back to it, the default.
    const tw::ui::TypedTextQuestion question{
        QStringLiteral("You typed a name for the project, which is not created yet.\r\n\r\nClose without it?"),
        QString(), QStringLiteral("Close without it")};
    // A name of blanks alone counts as nothing typed.
    if (tw::ui::mayDropTypedText(this, !m_name->text().trimmed().isEmpty(), question, [] { return false; }))
        QDialog::reject();
}

int CProjectDlg::DoModal()
{
    // The hook replaces exec(), and its return value reaches the caller unchecked.
    if (s_hook)
        return s_hook(*this);
    return exec() == QDialog::Accepted ? tw::ui::IDOK : tw::ui::IDCANCEL;
}

void CProjectDlg::SetRunHook(std::function<int(CProjectDlg&)> hook)
{
    s_hook = std::move(hook);
}
